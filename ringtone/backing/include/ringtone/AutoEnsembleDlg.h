#pragma once
// "Auto Ensemble": pick a backing style, hear it alone or under the melody, accept it. After
// IDOK the caller takes GetBacking().Read() (the melody with its backing) before the dialog
// is destroyed.

#include <QtWidgets/QDialog>

#include <memory>
#include <string>

class CBackingSong;
class CImageListBox;
class CProfile;
class CScoreEditor;
class QAbstractButton;
class QCheckBox;
class QListWidget;
class QPushButton;
struct CBackingPattern;

class CAutoEnsembleDlg : public QDialog {
public:
    static constexpr int IDD = 500;
    static constexpr int IDC_GENRES = 2355;
    static constexpr int IDC_PATTERNS = 2356;
    static constexpr int IDC_PLAY_MELODY = 2357;
    static constexpr int IDC_PLAY_PATTERN = 2359;
    static constexpr int IDC_OBBLIGATO = 2360;
    static constexpr int IDC_ADVANCED = 2361;
    static constexpr unsigned kMissingFiles = 10077;
    static constexpr unsigned kCannotCancel = 10078;

    // Works on copies of editor's song; profile keeps the two play choices ("MakeBacking").
    // Both must outlive the dialog.
    CAutoEnsembleDlg(const CScoreEditor& editor, CProfile& profile, QWidget* parent = nullptr);
    ~CAutoEnsembleDlg() override;

    int DoModal();
    void OnInitDialog();

    CBackingSong& GetBacking() { return *m_pBacking; }
    // The editor that plays the previews: the pattern alone, or the melody with its backing.
    const CScoreEditor& PreviewEditor() const { return *m_pEditor; }
    // The row of the selected genre and pattern; the first pattern of the first genre when none.
    const CBackingPattern& SelectedPattern() const;

    int m_nGenre = -1;     // genre id of the selection
    int m_nPattern = -1;   // pattern index (within the genre) of the selection
    int m_nObbligato = 0;  // "Obbligato / Riff"
    bool m_bPlayMelody = false;
    bool m_bPlayPattern = false;

protected:
    void accept() override;
    void reject() override;

private:
    void OnGenreChanged();
    void OnPlayClicked(QPushButton* clicked, QPushButton* other);
    void OnAdvancedSetting();
    bool Preview();
    void TakeValues();
    bool LoadSelectedPattern();

    CProfile& m_profile;
    std::unique_ptr<CScoreEditor> m_pEditor;
    std::unique_ptr<CBackingSong> m_pBacking;
    CImageListBox* m_pGenres = nullptr;
    QListWidget* m_pPatterns = nullptr;
    QPushButton* m_pPlayMelody = nullptr;   // push-like check boxes
    QPushButton* m_pPlayPattern = nullptr;
    QCheckBox* m_pObbligato = nullptr;
};
