// The main window's Outlook export command: enabled by the selection, the count message
// unless the folder dialog was cancelled, the list's mails untouched.
#include "MailMainFixture.h"

#include "mailstore/MailListCtrl.h"
#include "mailtools/SpecCharPicker.h"
#include "ui/MessageBox.h"

#include <filesystem>

using namespace mailmaintest;

namespace {

namespace fs = std::filesystem;

// Runs the Outlook export command three times: with a store, with a cancelled folder dialog and
// with no store. Each pass starts from an empty store and mail data folder, selects two of three
// Inbox mails and then compares the messages shown, the files that arrived in the store and the
// Inbox rows. The folder dialog is answered through a runner of its own, apart from the fixture's.
class MailOutlookCommandTest : public MailMainTest {
protected:
    void TearDown() override
    {
        // The base class clears only its own runners. The last one set here holds a reference to a
        // table row that is gone once the test body returns.
        mailtools::SetDialogRunner(nullptr);
        MailMainTest::TearDown();
    }
    std::string StoreRoot() const { return m_root + "/data/Velantrix/OutlookStore"; }
    size_t InboxItems() const
    {
        const fs::path folder = StoreRoot() + "/Personal Folders/Inbox/new";
        // With no store the folder is missing: ec is set, the loop does not run and the count is 0
        // instead of an exception.
        std::error_code ec;
        size_t n = 0;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            ++n;
        return n;
    }
};

TEST_F(MailOutlookCommandTest, ExportsTheSelectionAndShowsTheCount)
{
    struct Row {
        const char* what;
        bool store;
        bool cancel;
        std::vector<std::string> messages;
        size_t items;
    };
    const std::vector<Row> rows = {
        {"exported", true, false, {"2 mail(s) exported to Outlook."}, 2},
        {"cancelled", true, true, {}, 0},
        {"no store", false, false, {"0 mail(s) exported to Outlook."}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(StoreRoot());
        fs::remove_all(m_data);  // the lists saved by the row before
        fs::create_directories(m_data);
        if (row.store)
            fs::create_directories(StoreRoot());
        mailtools::SetDialogRunner([&row](QDialog&) { return row.cancel ? int(QDialog::Rejected) : int(QDialog::Accepted); });
        CMailMainDlg& dlg = Open();
        AddMails(*dlg.Inbox(), {"one", "two", "three"});
        EXPECT_FALSE(dlg.IsCommandEnabled(CMailMainDlg::ID_EXPORT_OUTLOOK));
        ListSelectItem(*dlg.Inbox(), 0, true);
        ListSelectItem(*dlg.Inbox(), 2, true);
        EXPECT_TRUE(dlg.IsCommandEnabled(CMailMainDlg::ID_EXPORT_OUTLOOK));
        // One message box script serves all rows, so only the boxes from this index on belong to
        // this export.
        const size_t asked = m_boxes->asked().size();
        dlg.ExecuteCommand(CMailMainDlg::ID_EXPORT_OUTLOOK);
        std::vector<std::string> messages;
        for (size_t i = asked; i < m_boxes->asked().size(); ++i) {
            messages.push_back(m_boxes->asked()[i].text);
            EXPECT_EQ(m_boxes->asked()[i].type, unsigned(MB_OK));
        }
        EXPECT_EQ(messages, row.messages);
        EXPECT_EQ(InboxItems(), row.items);
        EXPECT_EQ(Subjects(*dlg.Inbox()), (std::vector<std::string>{"one", "two", "three"}));
        Close();
    }
}

} // namespace
