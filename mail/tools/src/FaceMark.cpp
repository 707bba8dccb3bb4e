/*
 * Manages a folder of short text pieces and inserts the chosen one into a mail's subject or body.
 * Each genre is a subfolder and each face mark a file in it; tree items hold only titles, from
 * which the paths are rebuilt, so an item's text has to change together with its file or folder.
 * Menu commands go through CFaceMarkDlg::RunCommand to the tree, whose methods change both disk
 * and items and return true when the preview should be reloaded. UpdatePreview keeps the selected
 * file's bytes in m_strText, which accept requires to be non-empty. RunFaceMarkCommand runs the
 * dialog and does the insertion.
 */
#include "mailtools/FaceMark.h"

#include "mailtools/SpecCharPicker.h"
#include "mailtools/ToolStrings.h"

#include "core/CodePage.h"
#include "core/FileError.h"
#include "core/FileUtil.h"
#include "core/Profile.h"
#include "core/StringTable.h"
#include "ui/ControlId.h"
#include "ui/MessageBox.h"
#include "ui/Cp932Text.h"
#include "ui/QtText.h"
#include "vxext/ButtonCtrls.h"
#include "vxext/MyFileDialog.h"
#include "vxext/SpecCharEdit.h"

#include <QtGui/QFontDatabase>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace facemark {

namespace fs = std::filesystem;

// Lower case, dot included: Fill compares it with the lowered last four characters of a file name.
constexpr const char* kExtension = ".fmk";

// Adds a slash only where one is needed: "a" and "a/" joined with "b" both give "a/b". An empty
// folder yields the bare name, a relative path.
std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// The file's bytes up to the first NUL; nullopt when it cannot be read.
std::optional<std::string> ReadFaceMark(const std::string& path)
{
    // Binary mode keeps the CR LF pairs as stored, even on platforms that translate line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (in.bad())
        return std::nullopt;
    const size_t nul = bytes.find('\0');
    if (nul != std::string::npos)
        bytes.resize(nul);
    return bytes;
}

// Writes the bytes unconverted, so the caller has to pass text that is already CP932 with CR LF
// line ends, as CFaceMarkEditDlg::GetText returns it.
bool WriteFaceMark(const std::string& path, const std::string& text)
{
    return vxfs::AtomicWriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

} // namespace facemark

namespace mailtools {

// A name becomes a single path component, so separators and the two dot names are refused; "../x"
// would otherwise lead out of the folder.
bool IsValidFaceMarkName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // NUL needs its own search because the character set is a C string, which ends at its own
    // terminator.
    return name.find_first_of("\\/:,;*?\"<>|") == std::string::npos && name.find('\0') == std::string::npos;
}

// Cuts at the last dot only: "a.b.fmk" becomes "a.b", and a name without a dot comes back whole.
std::string FaceMarkTitle(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace mailtools

// ---- tree

CFaceMarkTreeCtrl::CFaceMarkTreeCtrl(QWidget* parent) : QTreeWidget(parent)
{
    SetControlId(this, IDC);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    // Selected() returns the first selected item, which is the only one in this mode.
    setSelectionMode(QAbstractItemView::SingleSelection);
}

// The -1 for a null item lets callers compare kinds without a null check of their own.
int CFaceMarkTreeCtrl::Kind(const QTreeWidgetItem* item)
{
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

QTreeWidgetItem* CFaceMarkTreeCtrl::Selected() const
{
    const QList<QTreeWidgetItem*> items = selectedItems();
    return items.isEmpty() ? nullptr : items.front();
}

// A face mark resolves to its parent, so adding works from either level. With nothing selected the
// result is null, as Kind gives -1 and the item is passed through.
QTreeWidgetItem* CFaceMarkTreeCtrl::SelectedGenre() const
{
    QTreeWidgetItem* item = Selected();
    return Kind(item) == kFaceMark ? item->parent() : item;
}

// Builds the path from the item's current text, so a rename has to call this before it changes the
// text.
std::string CFaceMarkTreeCtrl::GenreFolder(const QTreeWidgetItem* genre) const
{
    return facemark::Join(m_strFolder, genre ? genre->text(0).toStdString() : std::string());
}

// Returns an empty path for null and for top-level items, which have no genre above them.
std::string CFaceMarkTreeCtrl::FaceMarkFile(const QTreeWidgetItem* faceMark) const
{
    if (!faceMark || !faceMark->parent())
        return {};
    // The extension as found on disk: ".fmk" matches in any case, the file system does not.
    const QString ext = faceMark->data(0, kExtensionRole).toString();
    // Title "smile" with stored extension ".FMK" gives "smile.FMK"; with none stored it gives
    // "smile.fmk".
    return facemark::Join(GenreFolder(faceMark->parent()),
                          faceMark->text(0).toStdString() + (ext.isEmpty() ? std::string(facemark::kExtension) : ext.toStdString()));
}

void CFaceMarkTreeCtrl::Fill()
{
    namespace fs = std::filesystem;
    clear();
    std::error_code ec;
    // If the folder cannot be opened, the error_code form yields an end iterator, so the loop is
    // skipped and the tree stays empty.
    for (const fs::directory_entry& dir : fs::directory_iterator(m_strFolder, ec)) {
        if (!dir.is_directory(ec))
            continue;
        auto* genre = new QTreeWidgetItem(this);
        genre->setText(0, QString::fromStdString(mailtools::FaceMarkTitle(dir.path().filename().string())));
        genre->setData(0, Qt::UserRole, int(kGenre));
        std::error_code inner;
        for (const fs::directory_entry& file : fs::directory_iterator(GenreFolder(genre), inner)) {
            const std::string name = file.path().filename().string();
            // The length test has to come first: for a two-character name, size() - 4 would wrap
            // around and substr would throw. "Smile.FMK" has nine characters, so substr(5) gives
            // ".FMK", which matches once lowered.
            if (file.is_directory(inner) || name.size() < 4
                || cp932::ToLowerAscii(name.substr(name.size() - 4)) != facemark::kExtension)
                continue;
            AddChild(genre, mailtools::FaceMarkTitle(name))
                ->setData(0, kExtensionRole, QString::fromStdString(name.substr(name.size() - 4)));
        }
    }
    if (topLevelItemCount() > 0)
        setCurrentItem(topLevelItem(0));
}

// Leaves the extension role unset, so FaceMarkFile falls back to ".fmk", the extension new files
// are written with. Fill sets the role afterwards for files it finds on disk.
QTreeWidgetItem* CFaceMarkTreeCtrl::AddChild(QTreeWidgetItem* genre, const std::string& name)
{
    auto* item = new QTreeWidgetItem(genre);
    item->setText(0, QString::fromStdString(name));
    item->setData(0, Qt::UserRole, int(kFaceMark));
    return item;
}

void CFaceMarkTreeCtrl::RemoveChildNamed(QTreeWidgetItem* genre, const std::string& name, const QTreeWidgetItem* keep)
{
    // Runs backwards because takeChild shifts the later children down; going forwards, the item
    // after a removed one would be skipped.
    for (int i = genre->childCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* child = genre->child(i);
        if (child != keep && child->text(0).toStdString() == name)
            delete genre->takeChild(i);
    }
}

bool CFaceMarkTreeCtrl::AddGenre()
{
    CFaceMarkGenreDlg dlg(std::string(), this);
    if (mailtools::RunToolDialog(dlg) != QDialog::Accepted)
        return false;
    std::error_code ec;
    const std::string name = dlg.GetName();
    // create_directory also returns false when the folder already exists, so a duplicate genre
    // gets the same message and no second item.
    if (!mailtools::IsValidFaceMarkName(name) || !std::filesystem::create_directory(facemark::Join(m_strFolder, name), ec)) {
        VxMessageBox(mailtools::IDS_CANNOT_CREATE_GENRE, MB_OK, this);
        return false;
    }
    auto* genre = new QTreeWidgetItem(this);
    genre->setText(0, QString::fromStdString(name));
    genre->setData(0, Qt::UserRole, int(kGenre));
    setCurrentItem(genre);
    return true;
}

bool CFaceMarkTreeCtrl::RenameGenre()
{
    QTreeWidgetItem* genre = Selected();
    if (Kind(genre) != kGenre)
        return false;
    CFaceMarkGenreDlg dlg(genre->text(0).toStdString(), this);
    if (mailtools::RunToolDialog(dlg) != QDialog::Accepted)
        return false;
    const std::string name = dlg.GetName();
    const std::string target = facemark::Join(m_strFolder, name);
    std::error_code ec;
    // The target is tested first because rename can replace an existing empty directory on POSIX
    // systems.
    if (!mailtools::IsValidFaceMarkName(name) || std::filesystem::exists(target, ec)) {
        VxMessageBox(mailtools::IDS_CANNOT_RENAME_GENRE, MB_OK, this);
        return false;
    }
    std::filesystem::rename(GenreFolder(genre), target, ec);
    if (ec) {
        VxMessageBox(mailtools::IDS_CANNOT_RENAME_GENRE, MB_OK, this);
        return false;
    }
    // The text changes only after the folder has been renamed; on failure the item still names the
    // folder that exists.
    genre->setText(0, QString::fromStdString(name));
    return true;
}

bool CFaceMarkTreeCtrl::DeleteGenre()
{
    QTreeWidgetItem* genre = Selected();
    if (Kind(genre) != kGenre)
        return false;
    if (VxMessageBox(mailtools::IDS_ASK_DELETE_GENRE, MB_YESNO | MB_ICONQUESTION, this) != IDYES)
        return false;
    // The path is taken while the item still exists, as it is derived from the item's text.
    const std::string folder = GenreFolder(genre);
    std::error_code ec;
    // Removes the whole folder, including files that Fill left out of the tree because of their
    // extension.
    std::filesystem::remove_all(folder, ec);
    // An error counts as failure only while the folder is still there; otherwise the item goes
    // too.
    if (ec && std::filesystem::is_directory(folder)) {
        VxMessageBox(mailtools::IDS_CANNOT_DELETE_GENRE, MB_OK, this);
        return false;
    }
    // Deleting the item also deletes its face mark children and takes them out of the tree.
    delete genre;
    return true;
}

bool CFaceMarkTreeCtrl::AddFaceMark()
{
    if (!Selected()) {
        VxMessageBox(mailtools::IDS_ADD_GENRE_FIRST, MB_OK | MB_ICONINFORMATION, this);
        return false;
    }
    CFaceMarkEditDlg dlg(std::string(), std::string(), this);
    if (mailtools::RunToolDialog(dlg) != QDialog::Accepted)
        return false;
    // Looked up before RemoveChildNamed, which may delete the very item that is selected; the
    // genre itself survives.
    QTreeWidgetItem* genre = SelectedGenre();
    const std::string name = dlg.GetName();
    // The new file overwrites one of the same name, so the old item has to go or two items would
    // stand for one file.
    RemoveChildNamed(genre, name, nullptr);
    if (!facemark::WriteFaceMark(facemark::Join(GenreFolder(genre), name + facemark::kExtension), dlg.GetText()))
        return true;  // the tree may have lost the replaced item
    setCurrentItem(AddChild(genre, name));
    return true;
}

bool CFaceMarkTreeCtrl::EditFaceMark()
{
    QTreeWidgetItem* item = Selected();
    if (!item) {
        VxMessageBox(mailtools::IDS_NO_FACEMARK, MB_OK | MB_ICONINFORMATION, this);
        return false;
    }
    if (Kind(item) != kFaceMark)
        return false;
    // Kept from before the edit, because both the title and the extension role may change below.
    const std::string oldPath = FaceMarkFile(item);
    const std::optional<std::string> text = facemark::ReadFaceMark(oldPath);
    if (!text)
        return false;
    CFaceMarkEditDlg dlg(*text, item->text(0).toStdString(), this);
    if (mailtools::RunToolDialog(dlg) != QDialog::Accepted)
        return false;
    QTreeWidgetItem* genre = item->parent();
    const std::string name = dlg.GetName();
    // Drops another item whose file is about to be overwritten, but spares the edited one, which
    // is updated in place.
    RemoveChildNamed(genre, name, item);
    const std::string newPath = facemark::Join(GenreFolder(genre), name + facemark::kExtension);
    // The new file is written before the old one is removed, so a failed write leaves the old face
    // mark on disk.
    if (!facemark::WriteFaceMark(newPath, dlg.GetText()))
        return true;
    if (newPath != oldPath) {
        std::error_code ec;
        std::filesystem::remove(oldPath, ec);
    }
    item->setText(0, QString::fromStdString(name));
    // The file now ends in ".fmk"; an old ".FMK" left in the role would make FaceMarkFile build a
    // path that was just removed.
    item->setData(0, kExtensionRole, QVariant());
    setCurrentItem(item);
    return true;
}

bool CFaceMarkTreeCtrl::DeleteFaceMark()
{
    QTreeWidgetItem* item = Selected();
    if (Kind(item) != kFaceMark)
        return false;
    if (VxMessageBox(mailtools::IDS_ASK_DELETE_FACEMARK, MB_YESNO | MB_ICONQUESTION, this) != IDYES)
        return false;
    std::error_code ec;
    // The item stays unless a file was really removed; remove also returns false when there was
    // none.
    if (!std::filesystem::remove(FaceMarkFile(item), ec))
        return false;
    delete item;
    return true;
}

bool CFaceMarkTreeCtrl::AddFromTextFile()
{
    if (!Selected()) {
        VxMessageBox(mailtools::IDS_ADD_GENRE_FIRST, MB_OK | MB_ICONINFORMATION, this);
        return false;
    }
    CMyFileDialog dlg(true, {}, {}, CMyFileDialog::OFN_FILEMUSTEXIST | CMyFileDialog::OFN_PATHMUSTEXIST | CMyFileDialog::OFN_HIDEREADONLY,
                      LoadStringId(mailtools::IDS_TEXT_FILE_FILTER), nullptr);
    if (dlg.DoModal() != IDOK)
        return false;
    const std::string source = dlg.GetPathName();
    const std::string reason = vxfs::ReadFailureReason(source);
    if (!reason.empty()) {
        VxFileErrorBox(LoadStringId(mailtools::IDS_CANNOT_OPEN_FILE), source, reason, MB_OK, this);
        return false;
    }
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(source, ec);
    // The limit is exclusive: a file of exactly kFaceMarkFileLimit bytes is refused. A failed size
    // query takes this branch as well.
    if (ec || size >= mailtools::kFaceMarkFileLimit) {
        char text[256];
        std::snprintf(text, sizeof text, LoadStringId(mailtools::IDS_FILE_TOO_BIG).c_str(), int(mailtools::kFaceMarkFileLimit));
        VxMessageBox(text, MB_OK, this);
        return false;
    }
    QTreeWidgetItem* genre = SelectedGenre();
    // The source's own extension is dropped: "art.txt" becomes the title "art" and the file
    // "art.fmk".
    const std::string name = mailtools::FaceMarkTitle(std::filesystem::path(source).filename().string());
    // With copy_options::none an existing target is an error, so an import does not replace a face
    // mark as AddFaceMark does. The bytes are copied as they are, without conversion to CP932.
    if (!std::filesystem::copy_file(source, facemark::Join(GenreFolder(genre), name + facemark::kExtension),
                                    std::filesystem::copy_options::none, ec))
        return false;
    setCurrentItem(AddChild(genre, name));
    return true;
}

// ---- Face Mark dialog

CFaceMarkDlg::CFaceMarkDlg(const std::string& folder, CProfile* profile, QWidget* parent)
    : QDialog(parent), m_pProfile(profile)
{
    setWindowTitle(QStringLiteral("Face Mark"));
    resize(440, 330);
    m_pTree = new CFaceMarkTreeCtrl(this);
    // Has to precede Fill, since the tree derives its paths from this folder.
    m_pTree->SetFolder(folder);
    m_pTree->setGeometry(8, 8, 180, 278);
    m_pPreview = new QPlainTextEdit(this);
    SetControlId(m_pPreview, IDC_PREVIEW);
    m_pPreview->setReadOnly(true);
    m_pPreview->setFont(mailtools::CreateFixedPitchFont(font()));
    m_pPreview->setGeometry(196, 8, 236, 278);
    auto* faceMarkButton = new CDropMenuButton(QStringLiteral("Face Mark"), this);
    SetControlId(faceMarkButton, IDC_FACEMARK_MENU);
    faceMarkButton->setGeometry(8, 294, 96, 28);
    auto* genreButton = new CDropMenuButton(QStringLiteral("Genre"), this);
    SetControlId(genreButton, IDC_GENRE_MENU);
    genreButton->setGeometry(110, 294, 78, 28);
    struct Item {
        unsigned id;
        const char* text;
    };
    auto makeMenu = [this](CDropMenuButton* button, std::initializer_list<Item> items) {
        auto* menu = new QMenu(button);
        for (const Item& i : items) {
            QAction* a = menu->addAction(QString::fromLatin1(i.text));
            SetControlId(a, int(i.id));
            // Copied by value because the handler runs long after the initializer list behind i is
            // gone.
            const unsigned id = i.id;
            QObject::connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
        }
        // The enabled states are worked out at each opening, as the selection may have changed
        // since the last one.
        QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            for (QAction* a : menu->actions())
                a->setEnabled(IsCommandEnabled(unsigned(GetControlId(a))));
        });
        button->SetDropMenu(menu);
    };
    makeMenu(faceMarkButton, {{ID_ADD_FACEMARK, "Add Face Mark..."},
                              {ID_EDIT_FACEMARK, "Edit Face Mark..."},
                              {ID_DELETE_FACEMARK, "Delete Face Mark..."},
                              {ID_ADD_FROM_FILE, "Add Face Mark from Text File..."}});
    makeMenu(genreButton, {{ID_ADD_GENRE, "Add Genre..."}, {ID_RENAME_GENRE, "Rename Genre..."},
                           {ID_DELETE_GENRE, "Delete Genre..."}});
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, 1);
    ok->setGeometry(272, 294, 76, 28);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel, 2);
    cancel->setGeometry(356, 294, 76, 28);
    // The target choice exists but stays hidden and disabled: the text goes to the body.
    auto* group = new QGroupBox(this);
    m_pSubject = new QRadioButton(QStringLiteral("Subject"), group);
    SetControlId(m_pSubject, IDC_SUBJECT);
    m_pBody = new QRadioButton(QStringLiteral("Text Body"), group);
    SetControlId(m_pBody, IDC_BODY);
    // With Subject unchecked, accept sets m_nTarget to 1, the value RunFaceMarkCommand takes as
    // the body.
    m_pBody->setChecked(true);
    group->setEnabled(false);
    group->hide();
    QObject::connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    // The preview only shows: focusing it moves the focus on to OK.
    m_pPreview->setFocusPolicy(Qt::NoFocus);
    // Connected before Fill, whose setCurrentItem call already changes the selection.
    QObject::connect(m_pTree, &QTreeWidget::itemSelectionChanged, this, [this] { UpdatePreview(); });
    QObject::connect(m_pTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (CFaceMarkTreeCtrl::Kind(item) == CFaceMarkTreeCtrl::kFaceMark && m_pTree->EditFaceMark())
            UpdatePreview();
    });
    m_pTree->Fill();
    UpdatePreview();
}

// Keeps two forms of the text: the preview shows it decoded from CP932, while m_strText holds the
// raw bytes. A genre or an unreadable file leaves m_strText empty, which makes accept refuse.
void CFaceMarkDlg::UpdatePreview()
{
    QTreeWidgetItem* item = m_pTree->Selected();
    if (!item)
        return;
    m_strText.clear();
    if (CFaceMarkTreeCtrl::Kind(item) == CFaceMarkTreeCtrl::kGenre) {
        m_pPreview->clear();
        return;
    }
    const std::optional<std::string> text = facemark::ReadFaceMark(m_pTree->FaceMarkFile(item));
    const std::string shown = text.value_or(std::string());
    m_pPreview->setPlainText(Cp932ToQString(shown));
    m_strText = shown;
}

// Serves both the menu states and the check in RunCommand, so a command called directly obeys the
// same rules. Unknown ids are disabled.
bool CFaceMarkDlg::IsCommandEnabled(unsigned id) const
{
    const int kind = CFaceMarkTreeCtrl::Kind(m_pTree->Selected());
    switch (id) {
    case ID_ADD_FACEMARK:
    // Either kind of item will do, because SelectedGenre finds the genre from a face mark too.
    case ID_ADD_FROM_FILE: return kind >= 0;
    case ID_EDIT_FACEMARK:
    case ID_DELETE_FACEMARK: return kind == CFaceMarkTreeCtrl::kFaceMark;
    case ID_RENAME_GENRE:
    case ID_DELETE_GENRE: return kind == CFaceMarkTreeCtrl::kGenre;
    case ID_ADD_GENRE: return true;
    default: return false;
    }
}

// The result tells whether the command was allowed, not whether it changed something: cancelling
// its dialog still returns true.
bool CFaceMarkDlg::RunCommand(unsigned id)
{
    if (!IsCommandEnabled(id))
        return false;
    bool changed = false;
    switch (id) {
    case ID_ADD_FACEMARK: changed = m_pTree->AddFaceMark(); break;
    case ID_EDIT_FACEMARK: changed = m_pTree->EditFaceMark(); break;
    case ID_DELETE_FACEMARK: changed = m_pTree->DeleteFaceMark(); break;
    case ID_ADD_FROM_FILE: changed = m_pTree->AddFromTextFile(); break;
    case ID_ADD_GENRE: changed = m_pTree->AddGenre(); break;
    case ID_RENAME_GENRE: changed = m_pTree->RenameGenre(); break;
    case ID_DELETE_GENRE: changed = m_pTree->DeleteGenre(); break;
    default: break;
    }
    // Needed because editing a face mark rewrites its file while the same item stays selected, so
    // no selection signal would refresh the preview.
    if (changed)
        UpdatePreview();
    return true;
}

void CFaceMarkDlg::accept()
{
    if (m_strText.empty()) {
        VxMessageBox(mailtools::IDS_SELECT_FACEMARK, MB_OK | MB_ICONINFORMATION, this);
        return;
    }
    m_nTarget = m_pSubject->isChecked() ? 0 : 1;
    // A subject is a single line, so text with a line break is refused for target 0 and the dialog
    // stays open.
    if (m_nTarget == 0 && m_strText.find('\n') != std::string::npos) {
        VxMessageBox(mailtools::IDS_SUBJECT_BREAK, MB_OK, this);
        return;
    }
    // Reached only once the checks have passed, so a refused OK stores nothing.
    if (m_pProfile)
        m_pProfile->WriteProfileInt("DlgFacemark", "ReflectType", m_nTarget);
    QDialog::accept();
}

// ---- edit and genre dialogs

CFaceMarkEditDlg::CFaceMarkEditDlg(const std::string& text, const std::string& name, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Edit Face Mark/Text Art"));
    resize(360, 260);
    auto* nameLabel = new QLabel(QStringLiteral("Name"), this);
    nameLabel->setGeometry(8, 8, 60, 22);
    m_pName = new QLineEdit(QString::fromStdString(name), this);
    SetControlId(m_pName, IDC_NAME);
    m_pName->setMaxLength(128);
    m_pName->setGeometry(70, 8, 282, 24);
    m_pText = new QPlainTextEdit(Cp932ToQString(text), this);
    SetControlId(m_pText, IDC_TEXT);
    m_pText->setFont(mailtools::CreateFixedPitchFont(font()));
    m_pText->setGeometry(8, 40, 344, 176);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, 1);
    ok->setGeometry(192, 226, 76, 26);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel, 2);
    cancel->setGeometry(276, 226, 76, 26);
    auto update = [this, ok] {
        // characterCount includes the final paragraph separator, hence the minus one: "abc" counts
        // 4 and gives 3. The limit here is in characters, not in CP932 bytes.
        if (m_pText->document()->characterCount() - 1 > int(mailtools::kFaceMarkFileLimit)) {
            QString t = m_pText->toPlainText();
            t.truncate(int(mailtools::kFaceMarkFileLimit));
            // Fires textChanged and so enters this lambda again; the text is then within the
            // limit, which ends the recursion.
            m_pText->setPlainText(t);
        }
        ok->setEnabled(!m_pName->text().isEmpty() && !m_pText->toPlainText().isEmpty());
    };
    QObject::connect(m_pName, &QLineEdit::textChanged, this, update);
    QObject::connect(m_pText, &QPlainTextEdit::textChanged, this, update);
    QObject::connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    // Sets the initial state of OK: with an empty name or text it starts disabled.
    update();
}

std::string CFaceMarkEditDlg::GetName() const { return m_pName->text().toStdString(); }

QString CFaceMarkEditDlg::CrLfText() const
{
    // Lines end in CR LF in the file, as typed text art is kept.
    QString t = m_pText->toPlainText();
    // toPlainText separates lines with a bare "\n", so no CR is doubled: "a\nb", three characters,
    // becomes "a\r\nb", four.
    t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return t;
}

// After a successful accept this returns exactly the text taken there; before that it converts the
// current contents on each call.
std::string CFaceMarkEditDlg::GetText() const
{
    return m_taken ? *m_taken : vxtext::ToCp932Marked(CrLfText());
}

void CFaceMarkEditDlg::accept()
{
    if (!mailtools::IsValidFaceMarkName(GetName())) {
        VxMessageBox(mailtools::IDS_BAD_FACEMARK_NAME, MB_OK, this);
        return;
    }
    // The name is a file name (any character); the text goes into mails as CP932.
    m_taken = vxtext::TakeTyped(CrLfText(), *m_pText);
    // Without a taken text the dialog stays open, and GetText goes on converting what the field
    // holds.
    if (!m_taken)
        return;
    QDialog::accept();
}

CFaceMarkGenreDlg::CFaceMarkGenreDlg(const std::string& name, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Edit Face Mark Genre"));
    resize(300, 80);
    // Empty when adding a genre, the current name when renaming one. The dialog only collects the
    // name; the folder is handled by CFaceMarkTreeCtrl.
    m_pName = new QLineEdit(QString::fromStdString(name), this);
    SetControlId(m_pName, IDC_NAME);
    m_pName->setMaxLength(100);
    m_pName->setGeometry(8, 8, 284, 24);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, 1);
    ok->setGeometry(132, 46, 76, 26);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel, 2);
    cancel->setGeometry(216, 46, 76, 26);
    // Disables OK only for an empty name; forbidden characters are reported by accept.
    auto update = [this, ok] { ok->setEnabled(!m_pName->text().isEmpty()); };
    QObject::connect(m_pName, &QLineEdit::textChanged, this, update);
    QObject::connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    update();
}

std::string CFaceMarkGenreDlg::GetName() const { return m_pName->text().toStdString(); }

// Applies the same rule as for face marks, because a genre name becomes a folder name.
void CFaceMarkGenreDlg::accept()
{
    if (!mailtools::IsValidFaceMarkName(GetName())) {
        VxMessageBox(mailtools::IDS_BAD_GENRE_NAME, MB_OK, this);
        return;
    }
    QDialog::accept();
}

namespace mailtools {

void RunFaceMarkCommand(const std::string& folder, bool originFlag, CSpecCharEdit* subject, CSpecCharMultiEdit* body,
                        CProfile* profile)
{
    CFaceMarkDlg dlg(folder, profile, nullptr);
    // originFlag is tested after the dialog has run, so changes made to genres and face marks
    // remain even though nothing is inserted.
    if (RunToolDialog(dlg) != QDialog::Accepted || originFlag || dlg.GetText().empty())
        return;
    // As much as the edit's byte limit leaves room for.
    if (dlg.GetTarget() == 1) {
        // A null body means nothing is inserted; the text does not go to the subject instead.
        if (body)
            (void)body->InsertText(dlg.GetText());
    } else if (subject) {
        (void)subject->InsertText(dlg.GetText());
    }
}

} // namespace mailtools
