// The Outlook store's mail folders: Maildir folders under "Personal Folders", kept out of the
// folder tree's sub-folders, and mail items written into "new".
#include "vxext/OutlookAutomation.h"

#include "core/FileUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Asks an empty store for its default mail folders, then writes one mail into the inbox. Just the
// store root is made beforehand, so GetDefaultFolder has to create both the folder and its three
// Maildir parts.
TEST(OutlookMailFolderTest, DefaultMailFoldersAreMaildirs)
{
    CVxTempFolder home("~VxOlMail");
    const std::string root = home.GetPath() + "/OutlookStore";
    std::filesystem::create_directories(root);
    OL8_DApplication app;
    ASSERT_TRUE(app.CreateDispatch("Outlook.Application", root));
    const auto ns = app.GetNamespace("MAPI");
    const std::vector<std::pair<int, std::string>> rows = {
        {kOlFolderInbox, "Inbox"}, {kOlFolderOutbox, "Outbox"}, {kOlFolderSentMail, "Sent Items"}};
    for (const auto& [type, name] : rows) {
        const auto folder = ns->GetDefaultFolder(type);
        ASSERT_NE(folder, nullptr) << name;
        EXPECT_EQ(folder->GetPath(), root + "/Personal Folders/" + name);
        EXPECT_EQ(folder->GetDefaultItemType(), 0) << name;
        for (const char* sub : {"cur", "new", "tmp"})
            EXPECT_TRUE(std::filesystem::is_directory(folder->GetPath() + "/" + sub)) << name << sub;
        // The Maildir's own folders are not sub-folders of the tree; a real one is.
        std::filesystem::create_directories(folder->GetPath() + "/Archive");
        const auto subs = folder->GetFolders();
        // Four directories lie in the folder by now: cur, new, tmp and Archive.
        ASSERT_EQ(subs->GetCount(), 1) << name;
        EXPECT_EQ(subs->GetFirst()->GetName(), "Archive");
    }
    // A folder type outside the three mail folders gives null.
    EXPECT_EQ(ns->GetDefaultFolder(3), nullptr);

    const auto items = ns->GetDefaultFolder(kOlFolderInbox)->GetItems();
    EXPECT_EQ(items->AddMail(kOlContactItem), nullptr);
    auto mail = items->AddMail(kOlMailItem);
    ASSERT_NE(mail, nullptr);
    mail->SetSentOnBehalfOfName("a@example.jp");
    mail->SetTo("b@example.jp,c@example.jp");
    mail->SetSubject("Hello");
    mail->SetBody("Body\r\n");
    const std::string attachment = home.GetPath() + "/part.bin";
    // The explicit length is needed because the first byte is zero; without it the literal would
    // end there and the file would be empty.
    std::ofstream(attachment, std::ios::binary) << std::string("\x00\x01\x02", 3);
    mail->GetAttachments().Add(attachment, kOlByValue, 11, "part.bin");
    EXPECT_THROW(mail->GetAttachments().Add(attachment, 2, 12, "x"), COutlookAutomationError);
    // A missing file is reported when it is attached, not later by Save, so the mail can still be
    // saved without it.
    EXPECT_THROW(mail->GetAttachments().Add(home.GetPath() + "/none", kOlByValue, 12, "x"), COutlookAutomationError);
    const std::string path = mail->Save();
    EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(root + "/Personal Folders/Inbox/new"));
    // A Maildir message is written in tmp and moved to new when complete, so that a reader of new
    // doesn't meet half a message. Nothing may stay behind in tmp.
    EXPECT_TRUE(std::filesystem::is_empty(root + "/Personal Folders/Inbox/tmp"));
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The sender set with SetSentOnBehalfOfName is what becomes the From line.
    EXPECT_NE(text.str().find("From: a@example.jp"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("part.bin"), std::string::npos);
}

} // namespace
