#pragma once
// The main window in a throw-away home: strings, profile, mail data folder, scripted message
// boxes and a dialog runner that hands every dialog to the test.

#include "mailwindow/MailMainDlg.h"

#include "common/PhoneTables.h"
#include "core/Profile.h"
#include "core/StringTable.h"
#include "core/CodePage.h"
#include "mailstore/FolderTree.h"
#include "mailstore/MailBox.h"
#include "mailstore/MailListCtrl.h"
#include "mailstore/MailRecord.h"
#include "ui/MessageBox.h"
#include "vxext/CommSet.h"
#include "vxtest/PhoneSandbox.h"

#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mailmaintest {

inline std::unique_ptr<CMailRecord> MakeMail(const std::string& subject, const std::string& body = "body",
                                             const CMailTime& date = CMailTime(2004, 5, 6, 7, 8, 9),
                                             const std::string& cc = "", bool received = true)
{
    return std::make_unique<CMailRecord>("from@x.jp", "to@x.jp", cc, "", subject, body, date,
                                         received ? CMailRecord::statusRead : CMailRecord::statusNotSent,
                                         received ? CMailRecord::kindPhone : CMailRecord::kindLocal,
                                         received ? 1 : 0, 0, 0, 1);
}

inline std::vector<std::string> Subjects(const CMailListCtrl& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.GetItemCount(); ++i)
        out.push_back(list.GetRecord(i)->m_mail.GetSubject());
    return out;
}

// A record as the box-file checks compare it: subject and status.
inline std::string RecordKey(const CMailRecord& r) { return r.m_mail.GetSubject() + "|" + std::to_string(r.m_nStatus); }

// Folder name (CP932) -> the sorted keys of its mails.
using FolderContents = std::map<std::string, std::vector<std::string>>;

// The folders as a fresh store reads them from a mail data folder: the folder list and each
// folder's box file (Trash and Search Results have none; a missing file, or the empty file a
// new folder gets, is an empty folder; a damaged one throws).
inline FolderContents BoxesOnDisk(const std::string& dataFolder)
{
    CMailFolderTree tree(dataFolder + "/MailData.ini");
    tree.Initialize();
    FolderContents out;
    for (int i = 0; i < tree.TreeGetCount(); ++i) {
        const std::string name = tree.TreeGetItemText(i);
        std::string file;
        if (name == "Inbox")
            file = kInboxFileName;
        else if (name == "Outbox")
            file = kOutboxFileName;
        else if (i >= CMailFolderTree::kFirstUserFolder)
            file = cp932::ToUtf8(name) + ".zml";
        else
            continue;
        CMailBox box;
        std::error_code ec;
        if (std::filesystem::file_size(dataFolder + "/" + file, ec) > 0 && !ec)
            LoadMailBoxFile(box, dataFolder + "/" + file);
        std::vector<std::string>& keys = out[name];
        for (int r = 0; r < box.GetCount(); ++r)
            keys.push_back(RecordKey(*box.GetAt(r)));
        std::sort(keys.begin(), keys.end());
    }
    return out;
}

// The subjects of a folder on disk, sorted.
inline std::vector<std::string> SubjectsOnDisk(const FolderContents& disk, const std::string& folder)
{
    std::vector<std::string> out;
    const auto it = disk.find(folder);
    if (it != disk.end())
        for (const std::string& key : it->second)
            out.push_back(key.substr(0, key.rfind('|')));
    return out;
}

// The window's folders and, for each folder with a file that a list shows, the list's mails
// equal what a fresh store reads from disk.
inline void ExpectWindowOnDisk(const CMailMainDlg& dlg, const std::string& dataFolder)
{
    const FolderContents disk = BoxesOnDisk(dataFolder);
    std::vector<std::string> shownFolders, diskFolders;
    for (int i = 0; i < dlg.FolderTree()->TreeGetCount(); ++i) {
        const std::string name = dlg.FolderTree()->TreeGetItemText(i);
        const CMailListCtrl* list = dlg.ListOfFolder(name);
        if (list == dlg.Trash() || list == dlg.SearchResults())
            continue;
        shownFolders.push_back(name);
        if (!list)
            continue;  // not shown: it is read from its file when selected
        std::vector<std::string> keys;
        for (int r = 0; r < list->GetItemCount(); ++r)
            keys.push_back(RecordKey(*list->GetRecord(r)));
        std::sort(keys.begin(), keys.end());
        const auto it = disk.find(name);
        EXPECT_TRUE(it != disk.end() && it->second == keys) << "folder " << cp932::ToUtf8(name) << " differs on disk";
    }
    for (const auto& [name, keys] : disk)
        diskFolders.push_back(name);
    std::sort(shownFolders.begin(), shownFolders.end());
    EXPECT_EQ(shownFolders, diskFolders) << "the folder list on disk";
}

class MailMainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = vxtest::MakePhoneSandbox("vxmailmain");
        const std::filesystem::path exeDir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        std::filesystem::create_directory_symlink(exeDir / "Mail", m_root + "/program/Mail");
        m_data = m_root + "/maildata";
        std::filesystem::create_directories(m_data);
        mailwindow::AddMailMainStrings(CStringTable::Current());
        m_boxes = std::make_unique<CMessageBoxScript>();
        CMailMainDlg::SetDialogRunner([this](QDialog& dlg) {
            ++m_dialogs;
            return m_onDialog ? m_onDialog(dlg) : int(QDialog::Rejected);
        });
        // A model with mail, so that the start asks nothing; without one the posted first-run
        // check opens the phone settings, which tests never show (cancelled here).
        CCommSet set;
        set.SetPHONEID(GetPhoneModelIdByKey("Zandor_ZX100"));
        ASSERT_TRUE(set.SaveProfileSettings());
        CMailMainDlg::SetPhoneSettingRunner([](int*, QWidget*) { return 0; });
    }
    void TearDown() override
    {
        m_dlg.reset();
        CMailMainDlg::SetDialogRunner({});
        CMailMainDlg::SetPhoneSettingRunner({});
        m_boxes.reset();
        vxtest::RemovePhoneSandbox(m_root);
    }
    CProfile Profile() const { return CProfile(CMailMainDlg::kProfileName); }
    // Makes and shows the window (its start runs then).
    CMailMainDlg& Open(bool viewOnly = false, bool linksRemoved = false, int edition = 0)
    {
        m_dlg = std::make_unique<CMailMainDlg>(Profile(), m_data);
        m_dlg->SetViewOnly(viewOnly);
        m_dlg->SetSupportLinksRemoved(linksRemoved);
        m_dlg->SetEdition(edition);
        m_dlg->show();
        QApplication::processEvents();
        return *m_dlg;
    }
    // Closes the window as the user does; the destruction runs too.
    void Close()
    {
        m_dlg->reject();
        m_dlg.reset();
    }
    void AddMails(CMailListCtrl& list, std::initializer_list<const char*> subjects)
    {
        for (const char* s : subjects)
            list.AddRecord(list.GetItemCount(), MakeMail(s));
    }

    std::string m_root, m_data;
    std::unique_ptr<CMessageBoxScript> m_boxes;
    std::unique_ptr<CMailMainDlg> m_dlg;
    std::function<int(QDialog&)> m_onDialog;
    int m_dialogs = 0;
};

} // namespace mailmaintest
