#pragma once
// Dialog 271 "Send Ringtone File": picks a MIDI, MP3 or MMF file and the title it is sent
// under. The caller sets which kinds the phone takes before showing it and reads the
// path, title and kind after OK.

#include <QtWidgets/QDialog>

#include <functional>
#include <optional>
#include <string>

class QLineEdit;
class QPushButton;

class CSendRingtoneFileDlg : public QDialog {
public:
    static constexpr int IDD = 271;
    static constexpr int IDC_TITLE = 2420;
    static constexpr int IDC_BROWSE = 2421;
    static constexpr int IDC_PATH = 2422;
    static constexpr int IDC_SEND = 2425;
    static constexpr int IDC_EXIT = 2428;

    enum Kind { kindMidi = 0, kindMp3 = 1, kindMmf = 2 };

    // Shows a file-open dialog with a filter "Text (*.a)|*.a||"; the chosen path (local
    // file-name bytes), or nothing when the user cancelled.
    using OpenFileFn = std::function<std::optional<std::string>(QWidget* parent, const std::string& filter)>;

    explicit CSendRingtoneFileDlg(QWidget* parent = nullptr);

    // Set before showing.
    bool m_bMP3Allowed = false;
    bool m_bMMFAllowed = false;

    // After OK: the file, its title as shown (CP932 bytes) and its kind.
    const std::string& GetPath() const { return m_strPath; }
    const std::string& GetTitle() const { return m_strTitle; }
    int GetKind() const { return m_nKind; }

    // The browse filter for the allowed kinds.
    std::string BrowseFilter() const;
    // Kind of a file by its extension, without case: "mp3" 1, "mmf" 2, else 0.
    static int KindOfPath(const std::string& path);

    // Replaces the file-open dialog (tests).
    void SetOpenFileFunction(OpenFileFn fn) { m_openFile = std::move(fn); }

    void OnBrowse();
    void OnSend();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateControls();

    QLineEdit* m_pTitleEdit = nullptr;
    QLineEdit* m_pPathEdit = nullptr;
    QPushButton* m_pSend = nullptr;
    std::string m_strPath;
    std::string m_strTitle;
    int m_nKind = kindMidi;
    OpenFileFn m_openFile;
};
