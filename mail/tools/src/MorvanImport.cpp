/*
 * Reads mail data of another mail program and lets the user choose its version and folder.
 * CMorvanMailSet finds the usable mail folders through the list file, then loads box files one by
 * one and collects their records until TakeRecords hands them over. CMorvanImportDlg proposes a
 * default folder for each version and refuses the product's own mail folder. Mail folder names
 * stay in code-page bytes and are converted to UTF-8 only to build file paths.
 */
#include "mailtools/MorvanImport.h"

#include "mailstore/FolderTree.h"
#include "mailtools/ImportStrings.h"
#include "mailtools/SpecCharPicker.h"

#include "core/Archive.h"
#include "core/CodePage.h"
#include "core/FileUtil.h"
#include "core/IniFile.h"
#include "core/StringTable.h"
#include "ui/ControlId.h"
#include "ui/MessageBox.h"
#include "vxext/VxStrUtil.h"

#include <QtCore/QFile>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include <cstdio>
#include <map>

// Returns false only when the list file is missing; a list without usable entries gives true and
// no names. Names from an earlier call are dropped in either case.
bool CMorvanMailSet::ReadFolderList(const std::string& folder)
{
    m_folderNames.clear();
    const std::string base = mailtools::RemoveTrailingSlash(folder) + "/";
    const std::string iniPath = base + kListFileName;
    if (!vxfs::FileExists(iniPath))
        return false;
    CIniFile ini(iniPath);
    const int count = ini.GetInt("FolderList", "NumFolders", 0);
    // The entries "Folder%03d" for 1 .. count, in number order, found among the section's keys
    // so that a huge count costs nothing.
    std::map<int, std::string> entries;
    for (const std::string& key : ini.Keys("FolderList")) {
        // Six letters of prefix plus one to nine digits make 7 to 15 characters. The number is
        // thus at most 999999999, which fits an int and cannot make stol throw.
        if (key.size() < 7 || key.size() > 15 || !vxfs::EqualsNoCase(key.substr(0, 6), "Folder"))
            continue;
        const std::string digits = key.substr(6);
        if (digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const long n = std::stol(digits);
        char expected[24];
        // Rebuilding the key from its number rejects other spellings: "Folder7" gives 7, but the
        // expected key is "Folder007". "Folder1000" matches, since %03ld only sets a minimum
        // width.
        std::snprintf(expected, sizeof expected, "Folder%03ld", n);
        // Keys are compared without regard to case, so two spellings can give the same number; the
        // first one found wins.
        if (n < 1 || n > count || !vxfs::EqualsNoCase(key, expected) || entries.count(int(n)))
            continue;
        entries[int(n)] = ini.GetString("FolderList", key);
    }
    // The map yields the entries in number order, whatever their order in the file.
    for (const auto& [n, value] : entries) {
        const std::string name = CVxStrUtil::StrCpyMax(value, kMaxFolderName);
        if (name.empty() || !CMailFolderTree::IsValidFolderName(name))
            continue;
        // A name counts only if its box file exists. The name was already cut to kMaxFolderName,
        // so the file has to carry the shortened name.
        if (vxfs::FileExists(base + cp932::ToUtf8(name) + ".zml"))
            m_folderNames.push_back(name);
    }
    return true;
}

// Expects signature, version and count in this order, then the records. A failure is thrown, and
// records read before it remain in m_records, so ReadMailBoxFile calls this on a temporary object.
void CMorvanMailSet::ReadMailFile(CArchive& ar)
{
    if (ar.ReadString() != kSignature)
        ThrowArchiveException(CArchiveException::badSchema, "not a predecessor mail box");
    if (ar.ReadInt32() != kVersion)
        ThrowArchiveException(CArchiveException::badSchema, "predecessor mail box version");
    const int32_t count = ar.ReadInt32();
    if (count < 0)
        ThrowArchiveException(CArchiveException::badSchema, "negative record count");
    // Each record reads at least its version, so the loop ends with the bytes.
    for (int32_t i = 0; i < count; ++i) {
        // The record joins the list only after it has been read completely; if Serialize throws,
        // the unique_ptr frees it.
        auto record = std::make_unique<CMailRecord>();
        record->Serialize(ar);
        m_records.push_back(std::move(record));
    }
}

bool CMorvanMailSet::ReadMailBoxFile(const std::string& path)
{
    CDiskFile file;
    if (!file.Open(path, CFile::modeRead))
        return false;
    // The box is read into a separate set, so a file that breaks off halfway adds nothing to the
    // records already collected.
    CMorvanMailSet box;
    try {
        CArchive ar(&file, CArchive::load);
        box.ReadMailFile(ar);
    } catch (const CArchiveException&) {
        return false;
    } catch (const CFileException&) {
        return false;
    }
    // Appends to what is there, so several boxes can be read before one call of TakeRecords.
    for (auto& r : box.m_records)
        m_records.push_back(std::move(r));
    return true;
}

std::vector<std::unique_ptr<CMailRecord>> CMorvanMailSet::TakeRecords()
{
    // Ownership passes to the caller and the set is left empty, ready to collect again.
    return std::exchange(m_records, {});
}

// ---- dialog

CMorvanImportDlg::CMorvanImportDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8("Morvanのインポート"));
    setFixedSize(380, 210);
    auto* text = new QLabel(QString::fromUtf8("インポートするMorvanのバージョンを選んでください。"), this);
    text->setGeometry(12, 8, 356, 22);
    // The array index is the version number used throughout the dialog: 0 stands for Morvan６, 1
    // for Morvan５, 2 for Morvan４. The ids below must keep the same order.
    const char* labels[3] = {"Morvan６", "Morvan５", "Morvan４"};
    const int ids[3] = {IDC_VERSION6, IDC_VERSION5, IDC_VERSION4};
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        m_pRadios[i] = new QRadioButton(QString::fromUtf8(labels[i]), this);
        SetControlId(m_pRadios[i], ids[i]);
        m_pRadios[i]->setGeometry(24 + 110 * i, 36, 104, 24);
        group->addButton(m_pRadios[i], i);
        // clicked is sent for user clicks but not for setChecked, so ShowValues can set the button
        // without coming back here.
        QObject::connect(m_pRadios[i], &QRadioButton::clicked, this, [this] { OnVersionClicked(); });
    }
    auto* label = new QLabel(QString::fromUtf8("データのあるフォルダ"), this);
    label->setGeometry(12, 74, 356, 20);
    m_pEdit = new QLineEdit(this);
    SetControlId(m_pEdit, IDC_FOLDER);
    m_pEdit->setGeometry(12, 98, 270, 24);
    auto* browse = new QPushButton(QString::fromUtf8("参照"), this);
    SetControlId(browse, IDC_BROWSE);
    browse->setGeometry(290, 97, 78, 26);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, 1);
    ok->setDefault(true);
    ok->setGeometry(204, 170, 78, 26);
    auto* cancel = new QPushButton(QString::fromUtf8("ｷｬﾝｾﾙ"), this);
    SetControlId(cancel, 2);
    cancel->setGeometry(290, 170, 78, 26);
    QObject::connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    QObject::connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    ShowValues();
}

std::string CMorvanImportDlg::DefaultFolder(int version)
{
    const std::string docs = mailtools::RemoveTrailingSlash(vxfs::DocumentsFolder());
    return docs + (version == 0 ? "/Morvan/Mail" : "/MorvanMail");
}

// Replaces the text of the folder field with the version's default, so a folder typed or browsed
// before is lost. A version outside 0 to 2 is shown as 0.
void CMorvanImportDlg::ShowValues()
{
    const int v = m_nVersion >= 0 && m_nVersion < 3 ? m_nVersion : 0;
    m_pRadios[v]->setChecked(true);
    m_pEdit->setText(QFile::decodeName(QByteArray::fromStdString(DefaultFolder(v))));
}

// Sets version and folder together, and only when the folder is allowed; on false both keep their
// old values.
bool CMorvanImportDlg::TakeValues()
{
    int version = 0;
    for (int i = 0; i < 3; ++i)
        if (m_pRadios[i]->isChecked())
            version = i;
    // Both sides of the comparison lose their trailing slashes, so "/x/Mail/" and "/x/Mail" count
    // as the same folder.
    const std::string folder = mailtools::RemoveTrailingSlash(QFile::encodeName(m_pEdit->text()).toStdString());
    const std::string own = mailtools::RemoveTrailingSlash(vxfs::DocumentsFolder()) + "/Velantrix/Mail";
    if (vxfs::EqualsNoCase(folder, own)) {
        VxMessageBox(mailtools::IDS_CANNOT_SELECT_FOLDER, MB_OK, this);
        return false;
    }
    m_nVersion = version;
    m_strFolder = folder;
    return true;
}

void CMorvanImportDlg::OnVersionClicked()
{
    if (!TakeValues()) {
        // The folder check failed: the clicked version still gets its default folder.
        for (int i = 0; i < 3; ++i)
            if (m_pRadios[i]->isChecked())
                m_nVersion = i;
    }
    // Puts the new version's default into the field. The folder that TakeValues stored a moment
    // ago is only provisional, as accept() reads the field again.
    ShowValues();
}

void CMorvanImportDlg::OnBrowse()
{
    const std::string start = QFile::encodeName(m_pEdit->text()).toStdString();
    const std::string chosen =
        mailtools::BrowseForFolder(this, LoadStringId(mailtools::IDS_SELECT_MORVAN_FOLDER), start);
    // An empty result means cancelled and leaves the field alone. The slash is trimmed again
    // because an installed browser's answer arrives unchanged.
    if (!chosen.empty())
        m_pEdit->setText(QFile::decodeName(QByteArray::fromStdString(mailtools::RemoveTrailingSlash(chosen))));
}

void CMorvanImportDlg::accept()
{
    // A refused folder leaves the dialog open, so the user can pick another one.
    if (TakeValues())
        QDialog::accept();
}

namespace mailtools {

bool SelectMorvanMailFolder(std::string& folder)
{
    CMorvanImportDlg dlg(nullptr);
    // On cancel the caller's folder keeps its value.
    if (RunToolDialog(dlg) != QDialog::Accepted)
        return false;
    folder = dlg.GetFolder();
    return true;
}

} // namespace mailtools
