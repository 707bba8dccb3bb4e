#pragma once
// The class library's communication progress box: a message, a second message, a
// progress bar and Cancel. Modeless while a transfer runs; IsCancelled pumps pending
// events so Cancel is seen. The ids are the template's; a program may assign its own
// before the first box is made.

#include <memory>
#include <string>

class QWidget;
class QDialog;

class CCommProgressDlg {
public:
    static inline int c_nIdDialog = 521;
    static inline int c_nIdProgress = 2001;
    static inline int c_nIdSeparator = 2002;
    static inline int c_nIdMessage = 2003;
    static inline int c_nIdMessageSub = 2004;
    static inline int c_nIdCancel = 2;  // the framework's Cancel

    explicit CCommProgressDlg(QWidget* parent = nullptr);
    ~CCommProgressDlg();
    CCommProgressDlg(const CCommProgressDlg&) = delete;
    CCommProgressDlg& operator=(const CCommProgressDlg&) = delete;

    // Shows the box; an empty caption leaves the application name.
    void Create(const std::string& caption = {});
    // Texts are CP932 bytes.
    void SetMessage(const std::string& text);
    void SetMessageSub(const std::string& text);
    void SetRange(int lower, int upper);
    void SetPos(int pos);
    // True once the user pressed Cancel (or closed the box).
    bool IsCancelled();
    void Close();

    QDialog* GetDialog() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};
