#pragma once
// "Set Key": the song's key and mode, with proposals from the melody. After IDOK the caller
// applies m_nMode and m_nKey; m_nKey is -1 when no key was selected.

#include <QtWidgets/QDialog>

class CKeyCombo;
class CSong;
class QButtonGroup;

class CSetKeyDlg : public QDialog {
public:
    static constexpr int IDD = 506;
    static constexpr int IDC_KEY = 2365;
    static constexpr int IDC_FIRST_CHOICE = 2366;
    static constexpr int IDC_SECOND_CHOICE = 2367;
    static constexpr int IDC_THIRD_CHOICE = 2368;
    static constexpr int IDC_DISPLAY_ALL = 2369;
    static constexpr int IDC_MAJOR = 2370;
    static constexpr int IDC_MINOR = 2371;
    static constexpr int IDC_AUTO_DETECT = 2372;

    // song is not owned and must outlive the dialog.
    explicit CSetKeyDlg(const CSong& song, QWidget* parent = nullptr);

    // IDOK or IDCANCEL.
    int DoModal();
    // Builds the controls (once); DoModal calls it.
    void OnInitDialog();

    int m_nKey;   // 0..11, -1 when nothing is selected
    int m_nMode;  // 0 major, 1 minor

protected:
    void accept() override;

private:
    void OnChoice(int id);
    void OnAutoDetect();
    void TakeValues();

    const CSong& m_song;
    CKeyCombo* m_pCombo = nullptr;
    QButtonGroup* m_pModes = nullptr;
};
