#pragma once
// Face marks: a library folder with one sub-folder per genre and one ".fmk" file per face
// mark (its bytes are the CP932 text, up to the first NUL). The tree, the Face Mark dialog
// and its genre and face-mark dialogs. Names are file-system names (UTF-8); texts CP932.
// Every change is made in the folder at once.

#include <QtWidgets/QDialog>
#include <QtWidgets/QTreeWidget>

#include <optional>
#include <string>

class CDropMenuButton;
class CProfile;
class CSpecCharEdit;
class CSpecCharMultiEdit;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace mailtools {
// Largest face-mark text and text file, exclusive.
inline constexpr size_t kFaceMarkFileLimit = 8192;
// True for a name without \ / : , ; * ? " < > |, not empty and not "." or "..".
bool IsValidFaceMarkName(const std::string& name);
// The name without the part from its last dot.
std::string FaceMarkTitle(const std::string& name);
} // namespace mailtools

class CFaceMarkTreeCtrl : public QTreeWidget {
public:
    static constexpr int IDC = 2187;
    enum ItemKind { kGenre = 0, kFaceMark = 1 };
    // Role of a face mark's extension as found on disk (".fmk" in any case).
    static constexpr int kExtensionRole = Qt::UserRole + 1;

    explicit CFaceMarkTreeCtrl(QWidget* parent = nullptr);

    void SetFolder(const std::string& folder) { m_strFolder = folder; }
    const std::string& GetFolder() const { return m_strFolder; }
    // One root item per genre folder, one child per ".fmk" file; selects the first genre.
    void Fill();

    // 0 genre, 1 face mark, -1 none.
    static int Kind(const QTreeWidgetItem* item);
    QTreeWidgetItem* Selected() const;
    std::string GenreFolder(const QTreeWidgetItem* genre) const;
    std::string FaceMarkFile(const QTreeWidgetItem* faceMark) const;

    // Each returns true when the tree changed.
    bool AddGenre();
    bool DeleteGenre();
    bool RenameGenre();
    bool AddFaceMark();
    bool DeleteFaceMark();
    // A new name writes the new file, then removes the old one.
    bool EditFaceMark();
    bool AddFromTextFile();

private:
    QTreeWidgetItem* SelectedGenre() const;
    QTreeWidgetItem* AddChild(QTreeWidgetItem* genre, const std::string& name);
    void RemoveChildNamed(QTreeWidgetItem* genre, const std::string& name, const QTreeWidgetItem* keep);

    std::string m_strFolder;
};

class CFaceMarkDlg : public QDialog {
public:
    static constexpr int IDD = 529;
    static constexpr int IDC_PREVIEW = 2190, IDC_FACEMARK_MENU = 2077, IDC_GENRE_MENU = 2079, IDC_SUBJECT = 2192,
                         IDC_BODY = 2193;
    enum Command : unsigned {
        ID_ADD_FACEMARK = 32812, ID_EDIT_FACEMARK = 32817, ID_DELETE_FACEMARK = 32815, ID_ADD_FROM_FILE = 32813,
        ID_ADD_GENRE = 32811, ID_RENAME_GENRE = 32816, ID_DELETE_GENRE = 32814,
    };

    // folder: the prepared face-mark folder.
    CFaceMarkDlg(const std::string& folder, CProfile* profile, QWidget* parent = nullptr);

    CFaceMarkTreeCtrl* Tree() const { return m_pTree; }
    QPlainTextEdit* Preview() const { return m_pPreview; }
    // The chosen face mark's text (CP932).
    const std::string& GetText() const { return m_strText; }
    // 0 subject, 1 text body.
    int GetTarget() const { return m_nTarget; }
    void UpdatePreview();
    // Runs a menu command; false when it is disabled.
    bool RunCommand(unsigned id);
    bool IsCommandEnabled(unsigned id) const;
    void accept() override;

private:
    CProfile* m_pProfile;
    CFaceMarkTreeCtrl* m_pTree = nullptr;
    QPlainTextEdit* m_pPreview = nullptr;
    QRadioButton* m_pSubject = nullptr;
    QRadioButton* m_pBody = nullptr;
    std::string m_strText;
    int m_nTarget = 1;
};

class CFaceMarkEditDlg : public QDialog {
public:
    static constexpr int IDD = 523;
    static constexpr int IDC_NAME = 2068, IDC_TEXT = 2066;

    CFaceMarkEditDlg(const std::string& text, const std::string& name, QWidget* parent = nullptr);
    std::string GetName() const;
    // The CP932 text OK took (as shown before).
    std::string GetText() const;
    QLineEdit* NameEdit() const { return m_pName; }
    QPlainTextEdit* TextEdit() const { return m_pText; }
    void accept() override;

private:
    QString CrLfText() const;

    QLineEdit* m_pName = nullptr;
    QPlainTextEdit* m_pText = nullptr;
    std::optional<std::string> m_taken;
};

class CFaceMarkGenreDlg : public QDialog {
public:
    static constexpr int IDD = 524;
    static constexpr int IDC_NAME = 2067;

    CFaceMarkGenreDlg(const std::string& name, QWidget* parent = nullptr);
    std::string GetName() const;
    QLineEdit* NameEdit() const { return m_pName; }
    void accept() override;

private:
    QLineEdit* m_pName = nullptr;
};

namespace mailtools {
// Command 32862: runs the Face Mark dialog over folder and, on OK, inserts the text into the
// body (target 1) or the subject, unless the mail's origin flag is set.
void RunFaceMarkCommand(const std::string& folder, bool originFlag, CSpecCharEdit* subject, CSpecCharMultiEdit* body,
                        CProfile* profile);
} // namespace mailtools
