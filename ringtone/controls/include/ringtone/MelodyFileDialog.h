#pragma once
// The open dialog for song files: Qt's own (non-native) file dialog with a panel below the
// standard controls that shows the selected song's title and artist and plays it before it is
// opened. Browsing never shows a message box: a file that does not load leaves the texts empty
// and the song loaded before stays the one Play plays.

#include <QtWidgets/QFileDialog>

#include <memory>
#include <string>

class CScoreEditor;
class CSpecCharEdit;
class QLabel;
class QPushButton;

class CMelodyFileDialog : public QFileDialog {
public:
    static constexpr int IDD = 502;
    static constexpr int IDC_PLAYSTOP = 2010;
    static constexpr int IDC_TITLE = 2009;
    static constexpr int IDC_ARTIST = 2008;

    // filter in the "Text (*.a)|*.a||" form; with bSamples the dialog starts in the program
    // folder's "Ringtone/Samples"; nSpecCharType is the title's pictograph set. Play is off for
    // the filters of the text and older formats.
    CMelodyFileDialog(const std::string& filter, bool bSamples, int nSpecCharType, QWidget* parent = nullptr);
    ~CMelodyFileDialog() override;

    // IDOK or IDCANCEL.
    int DoModal();
    // The chosen file (local file-name bytes); empty before OK.
    std::string GetPathName() const;

    bool IsPlayAllowed() const { return m_bPlayAllowed; }
    // The song the preview plays.
    CScoreEditor& PreviewEditor() { return *m_pPreview; }
    // ProgramFolder()/Ringtone/Samples, without a trailing slash.
    static std::string SamplesFolder();

    // Notifications: the selected file changed (path as Qt gives it) and the folder changed.
    void OnFileNameChange(const QString& path);
    void OnFolderChange();
    // Play/Stop (2010).
    void OnPlayStop();

protected:
    void done(int result) override;

private:
    void LoadPreview(const QString& path);

    std::unique_ptr<CScoreEditor> m_pPreview;
    CSpecCharEdit* m_pTitle = nullptr;
    QLabel* m_pArtist = nullptr;
    QPushButton* m_pPlayStop = nullptr;
    bool m_bSamples;
    bool m_bPlayAllowed = true;
};
