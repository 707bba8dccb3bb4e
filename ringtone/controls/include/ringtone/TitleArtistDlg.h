#pragma once
// "Title and Artist": edits the song's title (which may hold carrier pictographs) and its
// artist, each at most 300 CP932 bytes. The caller fills m_strTitle and m_strArtist first
// and, after IDOK, applies them with CScoreEditor::SetTitleArtist.

#include <QtWidgets/QDialog>
#include <string>

class CSpecCharEdit;
class QLineEdit;

class CTitleArtistDlg : public QDialog {
public:
    static constexpr int IDD = 501;
    static constexpr int IDC_TITLE = 2131;
    static constexpr int IDC_ARTIST = 2130;
    static constexpr int kMaxLength = 300;

    // nSpecCharType: the pictograph set of the phone.
    explicit CTitleArtistDlg(int nSpecCharType, QWidget* parent = nullptr);

    // IDOK or IDCANCEL.
    int DoModal();

    std::string m_strTitle;
    std::string m_strArtist;

protected:
    void accept() override;

private:
    void OnInitDialog();

    int m_nSpecCharType;
    CSpecCharEdit* m_pTitleEdit = nullptr;
    QLineEdit* m_pArtistEdit = nullptr;
};
