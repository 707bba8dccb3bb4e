#pragma once
// A modeless progress window for a long operation on the user-interface thread: disables
// its parent while it exists, pumps pending events on request and records Cancel, which
// leaves the window open until the operation reads the flag and destroys it.

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

class QLabel;
class QProgressBar;

class CProgressDlg : public QDialog {
public:
    static constexpr int IDD = 544;
    static constexpr int IDC_PROGRESS = 2149;
    static constexpr int IDC_STATUS = 2150;

    explicit CProgressDlg(QWidget* parent = nullptr);
    ~CProgressDlg() override;

    // Disables parent, shows the window above the parent's window (bar range 0..range when
    // range > 0) and activates it.
    bool Create(int range, QWidget* parent);
    // Sets the bar; a non-null text (UTF-8) replaces the status text. Returns the previous position.
    int SetPos(int pos, const char* utf8Text = nullptr);
    // Processes pending events unless Cancel was pressed; returns the cancel flag (false
    // when the window does not exist).
    bool PumpMessages();
    // Re-enables and activates the parent, then closes the window; true when it did not exist.
    bool DestroyWindow();

    bool IsWindowCreated() const { return m_bCreated; }
    bool IsCancelled() const { return m_bCancel; }
    QString GetStatusText() const;

    // Enter does nothing; Cancel (and the window's close box) only set the flag.
    void accept() override {}
    void reject() override { m_bCancel = true; }

private:
    QProgressBar* m_pBar = nullptr;
    QLabel* m_pStatus = nullptr;
    QPointer<QWidget> m_parent;
    bool m_bCancel = false;
    bool m_bCreated = false;
};
