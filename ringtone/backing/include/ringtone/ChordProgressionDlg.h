#pragma once
// "Set Chord Progression" and "Edit Codes": the chord of every bar, chosen by hand.
// Chords chosen here are user-set; after IDOK the caller stores GetProgression() in the song.

#include "ringtone/ChordProgression.h"

#include <QtWidgets/QDialog>

#include <string>
#include <vector>

class CSong;
class QComboBox;
class QLabel;
class QTreeWidget;

struct CChordName {
    int32_t m_nCode;
    std::string m_strText;  // CP932
};

// The chord names a song can choose from: codes 0..11 for mode 0, 12..23 otherwise.
using CChordNameTable = std::vector<CChordName>;
CChordNameTable MakeChordNameTable(int32_t mode);

class CEditCodesDlg : public QDialog {
public:
    static constexpr int IDD = 508;
    static constexpr int IDC_CODES = 2373;

    // table is not owned and must outlive the dialog.
    CEditCodesDlg(const CChordNameTable& table, int32_t code, QWidget* parent = nullptr);

    int DoModal();
    void OnInitDialog();

    int32_t m_nCode;  // after IDOK: the code of the selected entry

protected:
    void accept() override;

private:
    const CChordNameTable& m_table;
    QComboBox* m_pCombo = nullptr;
};

class CChordProgressionDlg : public QDialog {
public:
    static constexpr int IDD = 507;
    static constexpr int IDC_LIST = 2364;
    static constexpr int IDC_KEY = 2365;
    static constexpr int IDC_EDIT_CHORD = 2374;
    static constexpr int IDC_AUTO_DETECT = 2375;

    // song is not owned and must outlive the dialog.
    explicit CChordProgressionDlg(const CSong& song, QWidget* parent = nullptr);

    int DoModal();
    void OnInitDialog();

    // Only codes of the name table, 0..23, are ever set here.
    const CChordProgression& GetProgression() const { return m_chords; }
    const CChordNameTable& GetNameTable() const { return m_names; }

private:
    void EditSelectedRows();
    void OnAutoDetect();
    std::string NameOf(int32_t code) const;

    const CSong& m_song;
    CChordProgression m_chords;
    CChordNameTable m_names;
    QTreeWidget* m_pList = nullptr;
    QLabel* m_pKey = nullptr;
};
