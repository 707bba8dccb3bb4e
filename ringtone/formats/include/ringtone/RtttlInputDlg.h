#pragma once
// Dialog 264 "RTTTL INPUT": edits an RTTTL text. OK asks whether to go on (the song will be
// replaced) and closes only on that answer's OK. The caller fills m_strText first and reads
// it after IDOK.

#include <QtWidgets/QDialog>
#include <string>

class QPlainTextEdit;

class CRtttlInputDlg : public QDialog {
public:
    static constexpr int IDD = 264;
    static constexpr int IDC_TEXT = 2408;
    static constexpr int IDC_NOTE = 2409;

    explicit CRtttlInputDlg(QWidget* parent = nullptr);

    // IDOK or IDCANCEL.
    int DoModal();

    // CP932 bytes.
    std::string m_strText;

protected:
    void accept() override;

private:
    void OnInitDialog();

    QPlainTextEdit* m_pEdit = nullptr;
};
