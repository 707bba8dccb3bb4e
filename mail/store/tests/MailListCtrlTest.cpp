/*
 * Drives the mail list controls as a user would, with real box files, profile files and mouse
 * clicks, and compares rows, selection, bold marks, messages and bytes on disk with fixed answers.
 * Data mostly goes from a short mail description through the store's own writer into a box file in
 * a temporary folder, then back through a list that is given a folder name and reloaded; some
 * tests add records to the list directly. The folder name has to be set before the reload, because
 * the file path comes from it. The fixture holds the folder and the record of message boxes, so a
 * test sees its own files and messages.
 */
#include "mailstore/MailListCtrl.h"

#include "mailstore/MailDropData.h"
#include "mailstore/MailStoreStrings.h"

#include "core/Profile.h"
#include "core/StringTable.h"
#include "ui/DragDrop.h"
#include "ui/MessageBox.h"
#include "vxtest/DataDir.h"

#include <QtCore/QMimeData>
#include <QtCore/QProcess>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtTest/QTest>
#include <QtWidgets/QHeaderView>
#include "core/FileUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

namespace {

namespace fs = std::filesystem;

// The tests fill this by position, so a new field belongs at the end with a default; put in the
// middle, it would shift values in the brace lists below. Subject, sender and day have no useful
// default and are given in the mails below.
struct MailSpec {
    std::string subject;
    std::string from;
    int day;  // of May 2003
    int kind = 0;
    int status = CMailRecord::statusRead;
    // Zero marks a mail made here, which the list shows in bold; the default of 1 gives a plain
    // row.
    int origin = 1;
    std::string body = "body";
    int pictSet = 1;
};

// The recipient is built from the subject, so sorting by To gives the same order as sorting by
// subject. The time of day is fixed at 10:20:00, which leaves the day as the one thing that orders
// two mails by date.
std::unique_ptr<CMailRecord> Mail(const MailSpec& m)
{
    return std::make_unique<CMailRecord>(m.from, "to-" + m.subject + "@example.jp", "", "", m.subject, m.body,
                                         CMailTime(2003, 5, m.day, 10, 20, 0), m.status, m.kind, m.origin, 0, 0,
                                         m.pictSet);
}

class MailListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test bodies make their lists after SetUp has run, so the strings are in the table
        // before a list can ask for a title or a folder name.
        mailstore::AddMailStoreStrings(CStringTable::Current());
        m_dir = m_tmp.GetPath();
    }
    // The data folder and the font are set before InitControl, and the fixed pixel size keeps text
    // widths independent of the desktop's font settings. The list comes back without a folder name
    // or mails; the caller sets the name and reloads. Callers that pass a profile declare it
    // before the list, so the list is destroyed first.
    template <class List>
    std::unique_ptr<List> Make(CProfile* profile = nullptr)
    {
        auto list = std::make_unique<List>(profile);
        list->SetMailDataFolder(m_dir.string());
        QFont f("DejaVu Sans");
        f.setPixelSize(12);
        list->setFont(f);
        list->InitControl();
        return list;
    }
    // A box file of the given mails (written by the store's own writer).
    std::string WriteBox(const std::string& name, const std::vector<MailSpec>& mails)
    {
        CMailBox box;
        for (const MailSpec& m : mails)
            box.Add(Mail(m));
        const std::string path = (m_dir / name).string();
        // ASSERT_TRUE returns without a value and so can't be used in a function that returns a
        // string. A failed write is reported here and the test carries on with the path.
        EXPECT_TRUE(SaveMailBoxFile(box, path));
        return path;
    }
    // Reads the rows from top to bottom as displayed, so the result shows the sort order and not
    // the order in the box.
    static std::vector<std::string> Subjects(const CMailListCtrl& list)
    {
        std::vector<std::string> out;
        for (int row = 0; row < list.GetItemCount(); ++row)
            out.push_back(list.GetRecord(row)->m_mail.GetSubject());
        return out;
    }
    CVxTempFolder m_tmp;  // unique per test process
    fs::path m_dir;
    // Records the messages put to the user in asked(), so a test can check their number and
    // wording.
    CMessageBoxScript m_boxes;
};

// Binary mode keeps line ends and other bytes unchanged for exact comparison. A file that can't be
// opened reads as an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Box order is b, C, a, which is neither the ascending nor the descending order of kind, status,
// sender, date or subject, so a sort that does nothing shows up. The capitals in "C" and "Y" catch
// a comparison by bytes, which would put C before a.
const std::vector<MailSpec> kThree = {
    {"b", "Y@example.jp", 2, 3, CMailRecord::statusSent},
    {"C", "x@example.jp", 1, 1, CMailRecord::statusNotRead},
    {"a", "z@example.jp", 3, 2, CMailRecord::statusRead},
};

TEST_F(MailListTest, NewListSortsNewestFirstWithTheArrowOnTheDate)
{
    WriteBox("Work.zml", kThree);
    auto list = Make<CUserListCtrl>();
    list->SetFolderName("Work");
    ASSERT_TRUE(list->Reload());
    // The size of the key picks what is compared and its sign the direction: 6 is the date, and
    // minus means newest first. Days 3, 2 and 1 therefore give a, b, C.
    EXPECT_EQ(list->GetSortKey(), -6);
    EXPECT_EQ(Subjects(*list), (std::vector<std::string>{"a", "b", "C"}));
    CSortHeaderCtrl* header = list->GetSortHeader();
    EXPECT_EQ(header->GetSortColumn(), 4);
    EXPECT_FALSE(header->IsSortAscending());
    EXPECT_EQ(list->GetColumnTitle(4).toStdString(), "Date and Time of Receipt");
}

TEST_F(MailListTest, EverySortKeyBothWays)
{
    WriteBox("Work.zml", kThree);
    struct Case {
        int key;
        std::vector<std::string> order;
        int arrow;  // the column the comparison orders
    };
    // Kinds are b=3, C=1, a=2, so key 1 gives C, a, b and key -1 the reverse. Key numbers and
    // columns don't run in step: key 1 is column 0, key 3 is column 1, and key 2 has no column,
    // hence the -1.
    const Case cases[] = {
        {1, {"C", "a", "b"}, 0},  {-1, {"b", "a", "C"}, 0},  // kind
        {3, {"C", "a", "b"}, 1},  {-3, {"b", "a", "C"}, 1},  // status value
        {4, {"C", "b", "a"}, 2},  {-4, {"a", "b", "C"}, 2},  // From, ignoring case
        {5, {"a", "b", "C"}, 3},  {-5, {"C", "b", "a"}, 3},  // To, ignoring case
        {6, {"C", "b", "a"}, 4},  {-6, {"a", "b", "C"}, 4},  // date
        {7, {"a", "b", "C"}, 5},  {-7, {"C", "b", "a"}, 5},  // Subject, ignoring case
        {2, {"b", "C", "a"}, -1}, {-2, {"b", "C", "a"}, -1},  // no comparison: box order, no arrow
    };
    for (const Case& c : cases) {
        CProfile profile = CProfile::AtPath((m_dir / "p.ini").string());
        // The key has to be in the profile before Make, since the list is never told it directly.
        // The same p.ini serves the next case too: the list is gone by then, and this write
        // replaces whatever key it left.
        ASSERT_TRUE(profile.WriteProfileInt("MailBoxUser", "SortBy", c.key));
        auto list = Make<CUserListCtrl>(&profile);
        list->SetFolderName("Work");
        list->Reload();
        EXPECT_EQ(Subjects(*list), c.order) << c.key;
        EXPECT_EQ(list->GetSortHeader()->GetSortColumn(), c.arrow) << c.key;
    }
}

// The dates cross month and year ends, so a comparison that weighs the fields in the wrong order
// fails. By day alone, 31 January would come after 1 February; by month alone, December 1999 would
// come after 2003. An unset date counts as older than any real one here.
TEST_F(MailListTest, DateSortComparesEveryFieldAndKeepsTies)
{
    // Box order; each date differs from its neighbour in the sorted order by one field.
    struct Dated {
        const char* subject;
        CMailTime date;
    };
    const Dated dated[] = {
        {"tie-1", CMailTime(2003, 2, 1, 0, 0, 0)},
        {"second", CMailTime(2003, 1, 31, 23, 59, 59)},
        {"year", CMailTime(1999, 12, 31, 23, 59, 59)},
        {"\x93\xFA\x96\x7B", CMailTime(2003, 1, 31, 23, 59, 58)},
        {"tie-2", CMailTime(2003, 2, 1, 0, 0, 0)},
        {"none", CMailTime()},
        {"minute", CMailTime(2003, 2, 1, 0, 1, 0)},
        {"hour", CMailTime(2003, 2, 1, 1, 0, 0)},
        {"day", CMailTime(2003, 2, 2, 0, 0, 0)},
    };
    CMailBox box;
    for (const Dated& d : dated)
        box.Add(std::make_unique<CMailRecord>("f@example.jp", "t@example.jp", "", "", d.subject, "body", d.date,
                                              CMailRecord::statusRead, 0, 1, 0, 0, 1));
    ASSERT_TRUE(SaveMailBoxFile(box, (m_dir / "Dated.zml").string()));
    auto list = Make<CUserListCtrl>();
    list->SetFolderName("Dated");
    ASSERT_TRUE(list->Reload());
    // Equal dates keep the box's order both ways.
    EXPECT_EQ(Subjects(*list), (std::vector<std::string>{"day", "hour", "minute", "tie-1", "tie-2", "second",
                                                         "\x93\xFA\x96\x7B", "year", "none"}));
    // Sorts again without a reload. The ascending list is not the plain reverse of the descending
    // one, because tie-1 stays ahead of tie-2 in both.
    list->SetSortKey(6);
    EXPECT_EQ(Subjects(*list), (std::vector<std::string>{"none", "year", "\x93\xFA\x96\x7B", "second", "tie-1",
                                                         "tie-2", "minute", "hour", "day"}));
}

TEST_F(MailListTest, SelectionFollowsItsMailsWhenResorted)
{
    WriteBox("Work.zml", {{"e", "a@example.jp", 5}, {"d", "b@example.jp", 4}, {"c", "c@example.jp", 3},
                          {"b", "d@example.jp", 2}, {"a", "e@example.jp", 1}});
    auto list = Make<CUserListCtrl>();
    list->SetFolderName("Work");
    ASSERT_TRUE(list->Reload());
    ASSERT_EQ(Subjects(*list), (std::vector<std::string>{"e", "d", "c", "b", "a"}));
    // Newest first puts e, d, c, b, a in rows 0 to 4, so these rows are e, d and b. Sorting by
    // subject moves them to rows 4, 3 and 1; a selection kept by row number would now point at a,
    // b and d.
    for (int row : {0, 1, 3})
        list->SetItemSelected(row, true);
    list->SetSortKey(7);  // subject ascending
    EXPECT_EQ(list->GetSelectedItems(), (std::vector<int>{1, 3, 4}));  // b, d, e
    list->SetSortKey(-4);  // sender descending: e a b d c... by From
    // Senders run against subjects in this box (e is from a@, a is from e@), so descending sender
    // again gives a, b, c, d, e. The selected mails are compared by subject, which shows that they
    // are the same mails after a second sort.
    std::vector<std::string> selected;
    for (int row : list->GetSelectedItems())
        selected.push_back(list->GetRecord(row)->m_mail.GetSubject());
    EXPECT_EQ(selected, (std::vector<std::string>{"b", "d", "e"}));
}

TEST_F(MailListTest, ColumnWidthFindsTheWidestPreviewAmongLongerBodies)
{
    // Seventy bodies of many line breaks show one letter each; the widest preview is shorter
    // in bytes than any of their bodies.
    std::vector<MailSpec> mails;
    // The remainder keeps the day between 1 and 28, so i=27 gives 28 and i=28 starts again at 1. A
    // body is 60 line breaks of two bytes plus one letter, 121 bytes in all, while its preview is
    // the letter "i".
    for (int i = 0; i < 70; ++i)
        mails.push_back({"s" + std::to_string(i), "a@example.jp", 1 + i % 28, 0, CMailRecord::statusRead, 1,
                         [] { std::string b; for (int k = 0; k < 60; ++k) b += "\r\n"; return b + "i"; }()});
    // Only 40 bytes long, yet the widest once drawn. A search for the widest text that looked just
    // at the longest bodies would pass it over and leave the column too narrow.
    mails.push_back({"wide", "a@example.jp", 1, 0, CMailRecord::statusRead, 1, std::string(40, 'W')});
    WriteBox("Work.zml", mails);
    auto list = Make<CUserListCtrl>();
    list->SetFolderName("Work");
    ASSERT_TRUE(list->Reload());
    // Bold text is wider than plain text and rows can turn bold, so the bold font sets the least
    // width the column must have.
    QFont bold = list->font();
    bold.setWeight(QFont::Bold);
    EXPECT_GE(list->header()->sectionSize(CMailListCtrl::colSubject),
              QFontMetrics(bold).horizontalAdvance(QString(40, QLatin1Char('W'))));
}

// A click on a column's header sorts by what the column shows, a second click the other way
// round; the arrow follows and the key is in the profile at once, before the list closes.
TEST_F(MailListTest, AHeaderClickSortsByItsColumnAndTheKeyIsKept)
{
    // Each column orders these three differently from the box order (b, C, a).
    const std::vector<MailSpec> three = {
        {"b", "Y@example.jp", 2, 3, CMailRecord::statusSent},
        {"C", "x@example.jp", 1, 1, CMailRecord::statusNotRead},
        {"a", "\x82\xA0@example.jp", 3, 2, CMailRecord::statusRead},  // Japanese sender
    };
    WriteBox("Work.zml", three);
    struct Case {
        int column;
        int key;  // after the first click
        std::vector<std::string> ascending;
    } cases[] = {
        {0, 1, {"C", "a", "b"}},  // Type: kind
        {1, 3, {"C", "a", "b"}},  // Status: status value
        {2, 4, {"C", "b", "a"}},  // Sender: From, ignoring case
        {3, 5, {"a", "b", "C"}},  // To: "to-<subject>@...", ignoring case
        {4, 6, {"C", "b", "a"}},  // Date and Time of Receipt
        {5, 7, {"a", "b", "C"}},  // Subject, ignoring case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const std::string ini = (m_dir / "click.ini").string();
        // Removes the key kept by the previous column's case, so that case can't decide the order
        // this one starts from.
        std::filesystem::remove(ini);
        {
            CProfile profile = CProfile::AtPath(ini);
            auto list = Make<CUserListCtrl>(&profile);
            list->SetFolderName("Work");
            ASSERT_TRUE(list->Reload());
            list->resize(900, 200);
            // The header needs its real layout before a click can be aimed at it, so the list is
            // shown and the pending events are handled first.
            list->show();
            QApplication::processEvents();
            CSortHeaderCtrl* header = list->GetSortHeader();
            ASSERT_GT(header->sectionSize(c.column), 0);
            // The point is given relative to the viewport, which is the widget that gets the
            // click. The middle of the section stays clear of its edges, where a press would start
            // resizing the column.
            const QPoint at(header->sectionViewportPosition(c.column) + header->sectionSize(c.column) / 2,
                            header->height() / 2);
            // The plain reverse is right here because no two of the three mails are equal in any
            // column.
            std::vector<std::string> reversed(c.ascending.rbegin(), c.ascending.rend());
            for (int click = 0; click < 3; ++click) {
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
                // Clicks 0, 1 and 2 sort up, down and up again, so for the date the key goes 6,
                // -6, 6.
                const bool up = click != 1;
                EXPECT_EQ(list->GetSortKey(), up ? c.key : -c.key) << "click " << click;
                EXPECT_EQ(Subjects(*list), up ? c.ascending : reversed) << "click " << click;
                EXPECT_EQ(header->GetSortColumn(), c.column);
                EXPECT_EQ(header->IsSortAscending(), up);
                // Opens the profile file anew while the list is still alive, so the key must
                // already be on disk and not just in the list or in its profile object.
                EXPECT_EQ(CProfile::AtPath(ini).GetProfileInt("MailBoxUser", "SortBy", 0), up ? c.key : -c.key)
                    << "click " << click;
            }
            list->SetFolderName("");  // nothing saved over the box file
        }
        // List and profile are both gone by now. The third click's key must have survived their
        // closing.
        EXPECT_EQ(CProfile::AtPath(ini).GetProfileInt("MailBoxUser", "SortBy", 0), c.key);
    }
}

// The inner block destroys the list before the values are read back. The default of 0 in the reads
// differs from both expected values, so a missing entry fails the test. This kind of list has its
// own section, apart from the user folders' one.
TEST_F(MailListTest, SortKeyAndDateFormatGoBackToTheProfile)
{
    const std::string ini = (m_dir / "p.ini").string();
    {
        CProfile profile = CProfile::AtPath(ini);
        auto list = Make<CReceivedListCtrl>(&profile);
        list->SetSortKey(4);
        list->SetDateFormat(1);
    }
    const CProfile profile = CProfile::AtPath(ini);
    EXPECT_EQ(profile.GetProfileInt("MailBoxReceived", "SortBy", 0), 4);
    EXPECT_EQ(profile.GetProfileInt("MailBoxReceived", "DateTimeFormat", 0), 1);
}

// The limit is 80 bytes, counted after line breaks are taken out, and dots follow only when
// something was cut. A double-byte character is kept or dropped whole: after 79 letters its second
// half would be byte 81, so the cut falls back to 79. Two halves of 40 with a line break between
// them are 82 bytes but show in full as 80.
TEST_F(MailListTest, BodyPreview)
{
    const std::string kanji = "\x88\x9F";  // a double-byte character
    struct Case {
        const char* name;
        std::string body;
        std::string shown;
    };
    const Case cases[] = {
        {"100 bytes", std::string(100, 'x'), std::string(80, 'x') + "..."},
        {"exactly 80", std::string(80, 'x'), std::string(80, 'x')},
        {"81", std::string(81, 'x'), std::string(80, 'x') + "..."},
        {"double-byte in bytes 80-81", std::string(79, 'x') + kanji + "yy", std::string(79, 'x') + "..."},
        {"double-byte in bytes 79-80", std::string(78, 'x') + kanji + "yy", std::string(78, 'x') + kanji + "..."},
        {"line breaks removed first", std::string(40, 'x') + "\r\n" + std::string(40, 'x'), std::string(80, 'x')},
        {"Japanese", "\x82\xA0\r\n\x82\xA2", "\x82\xA0\x82\xA2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMailListCtrl::BodyPreview(c.body), c.shown) << c.name;
}

TEST_F(MailListTest, EachKindHidesItsColumnAndNamesItsFile)
{
    auto inbox = Make<CReceivedListCtrl>();
    auto outbox = Make<CSentListCtrl>();
    auto trash = Make<CTrashListCtrl>();
    auto filter = Make<CFilterListCtrl>();
    auto user = Make<CUserListCtrl>();
    // The Inbox hides the recipient column and the Outbox the sender column.
    EXPECT_TRUE(inbox->isColumnHidden(3));
    EXPECT_FALSE(inbox->isColumnHidden(2));
    EXPECT_TRUE(outbox->isColumnHidden(2));
    EXPECT_FALSE(outbox->isColumnHidden(3));
    for (CMailListCtrl* l : {static_cast<CMailListCtrl*>(trash.get()), static_cast<CMailListCtrl*>(user.get())})
        for (int c = 0; c < 6; ++c)
            EXPECT_FALSE(l->isColumnHidden(c)) << c;

    EXPECT_EQ(inbox->GetName(), "Inbox");
    EXPECT_EQ(outbox->GetName(), "Outbox");
    EXPECT_EQ(trash->GetName(), "Trash");
    EXPECT_EQ(filter->GetName(), "Search Results");
    EXPECT_EQ(inbox->GetSection(), "MailBoxReceived");
    EXPECT_EQ(filter->GetSection(), "MailBoxFilter");
    EXPECT_EQ(inbox->GetFilePath(), (m_dir / "~Sys~inbox.zml").string());
    EXPECT_EQ(outbox->GetFilePath(), (m_dir / "~Sys~outbox.zml").string());
    // System file names are compared without regard to case, and a list accepts just its own: the
    // Inbox refuses the Outbox's name.
    EXPECT_TRUE(inbox->IsSystemFileName("~SYS~Inbox"));
    EXPECT_FALSE(inbox->IsSystemFileName("~Sys~outbox"));
    EXPECT_TRUE(outbox->IsSystemFileName("~sys~OUTBOX"));
    // These two lists have no folder file of their own, which an empty path expresses.
    EXPECT_EQ(trash->GetFilePath(), "");
    EXPECT_EQ(filter->GetFilePath(), "");

    // A folder name never leads out of the mail data folder.
    const std::string japanese = "\x83\x81\x81\x5B\x83\x8B";
    // The folder name is held in a double-byte encoding while the file name on disk is UTF-8, so
    // six bytes of name become nine in the path.
    user->SetFolderName(japanese);
    EXPECT_EQ(user->GetFilePath(), (m_dir / "\xE3\x83\xA1\xE3\x83\xBC\xE3\x83\xAB.zml").string());
    // A parent step, either kind of slash or an empty name yields no path at all; the name is not
    // cleaned up and then used.
    for (const char* bad : {"..", "../up", "a/b", "a\\b", ""}) {
        user->SetFolderName(bad);
        EXPECT_EQ(user->GetFilePath(), "") << bad;
    }
}

// Bold rows are the ones whose origin is 0, and their numbers must follow each insertion and
// removal. Origins 0, 1, 0 give rows 0 and 2; without the first mail, c moves up and row 1 is
// bold.
TEST_F(MailListTest, RowsMadeHereAreBoldAfterEveryChange)
{
    auto list = Make<CUserListCtrl>();
    list->SetSortKey(7);
    list->AddRecord(0, Mail({"a", "f@x", 1, 0, 0, 0}));
    list->AddRecord(1, Mail({"b", "f@x", 2, 0, 0, 1}));
    list->AddRecord(2, Mail({"c", "f@x", 3, 0, 0, 0}));
    EXPECT_EQ(list->BoldRows(), (std::vector<int32_t>{0, 2}));
    list->DeleteRow(0);
    EXPECT_EQ(list->BoldRows(), (std::vector<int32_t>{1}));
    EXPECT_EQ(list->GetBox().GetCount(), 2);
    // The caller now owns the record, and the box has one mail fewer.
    std::unique_ptr<CMailRecord> detached = list->DetachRow(1);
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(detached->m_mail.GetSubject(), "c");
    EXPECT_TRUE(list->BoldRows().empty());
    EXPECT_EQ(list->GetBox().GetCount(), 1);
    // The record goes in at the row asked for, without a new sort: c stands above b although the
    // key is subject ascending, so the bold row is 0.
    list->AddRecord(0, std::move(detached));
    EXPECT_EQ(list->BoldRows(), (std::vector<int32_t>{0}));
    std::vector<std::unique_ptr<CMailRecord>> more;
    more.push_back(Mail({"d", "f@x", 4, 0, 0, 1}));
    more.push_back(Mail({"e", "f@x", 5, 0, 0, 0}));
    // Inserting d and e at row 1 gives c, d, e, b. Of these c and e have origin 0, hence rows 0
    // and 2.
    list->AddRecords(1, std::move(more));
    EXPECT_EQ(list->BoldRows(), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(list->GetRecord(1)->m_mail.GetSubject(), "d");
}

TEST_F(MailListTest, DeleteSelectedSelectAllAndListSelectItem)
{
    auto list = Make<CUserListCtrl>();
    for (int i = 0; i < 5; ++i)
        list->AddRecord(i, Mail({std::string(1, char('a' + i)), "f@x", 1}));
    // The second argument is a row that gets the opposite state: here row 2 is selected and the
    // rest are not, and in the next call row 1 is left out.
    list->SelectAll(false, 2);
    EXPECT_EQ(list->GetSelectedItems().size(), 1u);
    list->SelectAll(true, 1);
    EXPECT_EQ(list->GetSelectedItems().size(), 4u);
    EXPECT_FALSE(list->IsItemSelected(1));
    ListSelectItem(*list, 1, true);
    ListSelectItem(*list, 3, false);
    // Rows 0, 1, 2 and 4 are selected at this point, so only d in row 3 remains. Removing rows one
    // after another must allow for the shift of those below.
    list->DeleteSelected();
    EXPECT_EQ(Subjects(*list), (std::vector<std::string>{"d"}));
    EXPECT_EQ(list->GetBox().GetCount(), 1);
}

TEST_F(MailListTest, DroppedMailsStandAtTheTopInTheDataOrder)
{
    auto list = Make<CUserListCtrl>();
    list->AddRecord(0, Mail({"old", "f@x", 1}));
    std::vector<std::string> paths;
    for (const char* s : {"first", "second", "third"}) {
        paths.push_back((m_dir / (std::string(s) + ".eml")).string());
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the drop reads it.
        std::ofstream(paths.back(), std::ios::binary) << "From: a@example.jp\r\nSubject: " << s << "\r\n\r\nText\r\n";
    }
    QMimeData files;
    VxSetDropFiles(files, paths);
    EXPECT_EQ(list->DropEmails(files), 3);
    // Putting each mail in at row 0 in turn would leave them as third, second, first; the dropped
    // block has to keep the order of the data.
    EXPECT_EQ(Subjects(*list), (std::vector<std::string>{"first", "second", "third", "old"}));

    // The program's own drag is refused even with its files.
    QMimeData own;
    VxSetPrivateBlock(own, CMailDropData::kPrivateFormat, {0});
    VxSetDropFiles(own, paths);
    EXPECT_EQ(list->DropEmails(own), 0);
    EXPECT_EQ(list->GetItemCount(), 4);
}

// Three mails with the same subject make the file names clash, so the later ones get a number
// before the extension. The bodies differ, which lets the output show that each name holds the
// right mail in the right order.
TEST_F(MailListTest, DraggedMailsBecomeEmlFilesReadableByPython)
{
    auto list = Make<CUserListCtrl>();
    list->SetSortKey(7);
    for (int i = 0; i < 3; ++i) {
        auto r = Mail({"Meeting", "taro@example.jp", 1 + i});
        r->m_mail.SetBody("Body " + std::to_string(i) + "\r\n");
        list->AddRecord(i, std::move(r));
    }
    list->SelectAll(true);
    const std::unique_ptr<QMimeData> data = list->MakeDragData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(VxGetPrivateBlock(*data, CMailDropData::kPrivateFormat), (std::vector<uint8_t>{0}));  // user list: folder name ""
    const std::vector<std::string> files = VxGetDropFiles(*data);
    ASSERT_EQ(files.size(), 3u);
    const char* names[] = {"Meeting.eml", "Meeting(1).eml", "Meeting(2).eml"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(fs::path(files[i]).filename().string(), names[i]);
        EXPECT_EQ(fs::path(files[i]).parent_path().filename().string().substr(0, 4), "~VX~");
    }

    // An independent reader sees the record's addresses, subject and body.
    const char* script =
        "import email, sys\n"
        "from email import policy\n"
        "for p in sys.argv[1:]:\n"
        "    m = email.message_from_binary_file(open(p, 'rb'), policy=policy.default)\n"
        "    print(m['From'].addresses[0].addr_spec, m['To'].addresses[0].addr_spec, m['Subject'],\n"
        "          m.get_body(('plain',)).get_content().strip(), sep='|')\n";
    QProcess python;
    // With -c, Python puts "-c" itself in sys.argv[0], so the file paths begin at index 1, where
    // the script starts reading.
    QStringList args{"-c", script};
    for (const std::string& f : files)
        args << QString::fromStdString(f);
    python.start("/usr/bin/python3", args);
    // Waits at most 30 seconds. The result is also false when the interpreter can't be started, so
    // that stops the test before the exit code is read.
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(python.readAllStandardOutput().toStdString(),
              "taro@example.jp|to-Meeting@example.jp|Meeting|Body 0\n"
              "taro@example.jp|to-Meeting@example.jp|Meeting|Body 1\n"
              "taro@example.jp|to-Meeting@example.jp|Meeting|Body 2\n");

    // A second drag starts from an empty folder.
    list->SelectAll(false, 0);
    // One mail is selected now. The new drag uses the same folder as before and clears it first,
    // so paths from the earlier drag no longer lead to files; files[1] is checked below for that
    // reason.
    EXPECT_EQ(VxGetDropFiles(*list->MakeDragData()).size(), 1u);
    EXPECT_EQ(fs::path(files[0]).parent_path(), fs::path(VxGetDropFiles(*list->MakeDragData())[0]).parent_path());
    EXPECT_FALSE(fs::exists(files[1]));

    // Search results neither give mails to a drag nor take a drop.
    auto filter = Make<CFilterListCtrl>();
    EXPECT_FALSE(filter->CanDragOut());
    EXPECT_FALSE(filter->WantsDropTarget());
}

// An empty list must not create a file for a folder that never had one, but it must overwrite an
// existing file. If the second save were skipped because the box is empty, the three deleted mails
// would come back with the reload.
TEST_F(MailListTest, SavingAnEmptiedFolderOnlyWhenItsFileExists)
{
    auto list = Make<CUserListCtrl>();
    list->SetFolderName("New");
    ASSERT_TRUE(list->SaveFolder());
    EXPECT_FALSE(fs::exists(m_dir / "New.zml"));

    WriteBox("Work.zml", kThree);
    list->SetFolderName("Work");
    ASSERT_TRUE(list->Reload());
    list->SelectAll(true);
    list->DeleteSelected();
    ASSERT_TRUE(list->SaveFolder());
    ASSERT_TRUE(list->Reload());
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_TRUE(fs::exists(m_dir / "Work.zml"));

    // Without a folder name nothing loads and nothing shows.
    list->SetFolderName("");
    EXPECT_FALSE(list->Reload());
    EXPECT_EQ(list->GetItemCount(), 0);
}

// A folder file the reader cannot take whole: a box cut short, and a text file in the Outbox's
// place. The user is told at once which folder, how many mails were read and where the file as it
// was is kept; that copy holds the original bytes, and saving replaces only the folder's file.
struct DamagedCase {
    const char* name;
    bool outbox;  // the Outbox's file, else the user folder "Work"
    // Gets the path of the intact box and returns the bytes to write in its place. It may ignore
    // the path and supply bytes of its own.
    std::function<std::string(const std::string& path)> damage;  // the file's bytes from a box of 10
    // The name the message gives the user. It can differ from the file's name, as it does for the
    // Outbox.
    const char* folder;
    const char* file;
};

// GoogleTest finds this by the argument's type and prints the case's name on failure, where it
// would otherwise dump the struct's raw bytes.
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class DamagedFolderTest : public MailListTest, public testing::WithParamInterface<DamagedCase> {};

// Writes ten mails, replaces the file with its damaged form and loads it. Reload reports failure
// but keeps the mails it could read, so the list stays usable and can be saved.
TEST_P(DamagedFolderTest, IsToldAtLoadAndItsBytesAreKept)
{
    const DamagedCase& c = GetParam();
    std::vector<MailSpec> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back({"mail " + std::to_string(i), "f@example.jp", 1 + i});
    const std::string path = WriteBox(c.file, ten);
    const std::string damaged = c.damage(path);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;

    std::unique_ptr<CMailListCtrl> list;
    if (c.outbox)
        list = Make<CSentListCtrl>();
    else {
        list = Make<CUserListCtrl>();
        list->SetFolderName("Work");
    }
    EXPECT_FALSE(list->Reload());
    // The exact number depends on where the damage falls, so it is taken from the list and then
    // used for the expected message: 1 gives "1 mail", any other number, 0 included, "mails".
    const int read = list->GetItemCount();
    EXPECT_LT(read, 10);
    ASSERT_EQ(m_boxes.asked().size(), 1u);
    const std::string told = m_boxes.asked()[0].text;
    const std::string mails = read == 1 ? "1 mail" : std::to_string(read) + " mails";
    EXPECT_EQ(told, std::string(c.folder) + ": the file " + c.file + " is damaged or is not a mail folder; " + mails +
                        " could be read.\nThe file as it was is kept as " + c.file + ".bak.");
    EXPECT_EQ(ReadAll(path + ".bak"), damaged);  // kept before anything is saved
    EXPECT_EQ(ReadAll(path), damaged);

    // Nothing has been edited since the load, so the list is marked as changed before it is saved.
    // The reload further down succeeds only if this save really replaced the damaged file with a
    // whole one.
    list->MarkChanged();
    ASSERT_TRUE(list->SaveFolder());
    EXPECT_EQ(ReadAll(path + ".bak"), damaged);
    // Saving must not set aside a second copy, as the load has already kept the original bytes.
    EXPECT_FALSE(fs::exists(path + ".1.bak"));
    // Whole this time: nothing more is said or kept aside.
    ASSERT_TRUE(list->Reload());
    EXPECT_EQ(list->GetItemCount(), read);
    ASSERT_TRUE(list->SaveFolder());
    EXPECT_EQ(m_boxes.asked().size(), 1u);
    EXPECT_FALSE(fs::exists(path + ".1.bak"));
}

// The 700 bytes must be less than the box of ten takes up; a shorter box would pass through substr
// unchanged and load without complaint. The last function turns the case names into test names, so
// they must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFolderTest,
    testing::Values(DamagedCase{"BoxCutAt700Bytes", false, [](const std::string& path) { return ReadAll(path).substr(0, 700); },
                                "Work", "Work.zml"},
                    DamagedCase{"TextFileInTheOutboxPlace", true,
                                [](const std::string&) { return std::string("Shopping list\nmilk\nbread\n"); }, "Outbox",
                                "~Sys~outbox.zml"}),
    [](const testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

// An older copy beside the file is never overwritten.
TEST_F(MailListTest, DamagedFileTakesTheNextFreeBackupName)
{
    const std::string path = WriteBox("Work.zml", kThree);
    fs::resize_file(path, fs::file_size(path) - 10);  // the last record cut short
    const std::string damaged = ReadAll(path);
    // Takes the first backup name, so the copy of the damaged file must go to the numbered one and
    // this text must survive.
    std::ofstream(path + ".bak") << "older";
    auto list = Make<CUserListCtrl>();
    list->SetFolderName("Work");
    EXPECT_FALSE(list->Reload());
    // The last ten bytes belong to the third record, so the two before it are still read.
    EXPECT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(ReadAll(path + ".bak"), "older");
    EXPECT_EQ(ReadAll(path + ".1.bak"), damaged);
    ASSERT_EQ(m_boxes.asked().size(), 1u);
    // The full stop is part of the search, so the message has to name the numbered copy exactly.
    EXPECT_NE(m_boxes.asked()[0].text.find("kept as Work.zml.1.bak."), std::string::npos) << m_boxes.asked()[0].text;
}

TEST_F(MailListTest, TheEmptyFileOfANewFolderIsNotKeptAside)
{
    // Opening and closing the stream leaves a file of zero bytes. It holds nothing worth keeping,
    // so unlike other unreadable files it gets no backup, and the first save turns it into a
    // normal box.
    std::ofstream(m_dir / "New.zml").close();
    auto list = Make<CUserListCtrl>();
    list->SetFolderName("New");
    list->Reload();
    EXPECT_EQ(list->GetItemCount(), 0);
    list->AddRecord(0, Mail({"a", "f@x", 1}));
    ASSERT_TRUE(list->SaveFolder());
    EXPECT_FALSE(fs::exists(m_dir / "New.zml.bak"));
    ASSERT_TRUE(list->Reload());
    EXPECT_EQ(list->GetItemCount(), 1);
}

// Two copies of b go in at rows 1 and 2 and push the original down to row 3. They count as made
// here, with origin 0 and bold rows, whatever the original's origin.
TEST_F(MailListTest, DuplicateStampsCopiesAsMadeHere)
{
    auto list = Make<CUserListCtrl>();
    list->SetSortKey(7);
    list->AddRecord(0, Mail({"a", "f@x", 1}));
    list->AddRecord(1, Mail({"b", "f@x", 1}));
    list->DuplicateMail(2, true);  // nothing selected
    EXPECT_EQ(list->GetItemCount(), 2);
    ListSelectItem(*list, 1, true);
    list->DuplicateMail(2, true);
    ASSERT_EQ(list->GetItemCount(), 4);
    // The stamp follows the original body "body" as date, time and a number, for example "body
    // 2003/05/01 102000 1". regex_match has to cover the whole body, so extra text before or after
    // fails.
    const std::regex stamp("body \\d{4}/\\d{2}/\\d{2} \\d{6} \\d+");
    for (int row : {1, 2}) {
        EXPECT_TRUE(std::regex_match(list->GetRecord(row)->m_mail.GetBody(), stamp)) << list->GetRecord(row)->m_mail.GetBody();
        EXPECT_EQ(list->GetRecord(row)->m_nOrigin, 0);
    }
    EXPECT_EQ(list->BoldRows(), (std::vector<int32_t>{1, 2}));
    // The stamped bodies set the copies apart from the original, so the search passes over rows 1
    // and 2 and finds row 3.
    EXPECT_EQ(list->FindSameMail(*list->GetRecord(3)), 3);
    CMailBox found;
    EXPECT_EQ(list->CollectMatching([](const CMailRecord& r) { return r.m_nOrigin == 0; }, found), 2);
}

TEST_F(MailListTest, Screenshot)
{
    const std::string docomo = "\xF8\x9F";  // a pictograph of set 1
    auto list = Make<CUserListCtrl>();
    // Subject descending fits the way the mails are added: p, q, r and s go in at row 0 in turn
    // and end up as s, r, q, p. Sorting by newest date afterwards keeps that order, as their days
    // are 4, 3, 2 and 1.
    list->SetSortKey(-7);
    list->AddRecord(0, Mail({"p", "taro@example.jp", 1, 0, CMailRecord::statusRead, 1,
                             "Weather " + docomo + " sunny " + docomo + docomo}));
    list->AddRecord(0, Mail({"q", "hanako@example.jp", 2, 1, CMailRecord::statusNotSent, 0,
                             "Made here: bold row"}));
    list->AddRecord(0, Mail({"r", "jiro@example.jp", 3, 3, CMailRecord::statusSent, 0,
                             "A long body that goes on and on past the eighty bytes that the list shows, so it ends in dots"}));
    list->AddRecord(0, Mail({"s", "\x82\xA0@example.jp", 4, 2, CMailRecord::statusNotRead, 1,
                             "\x93\xFA\x96\x7B\x8C\xEA " + docomo}));
    list->SetSortKey(-6);
    list->AdjustColumnWidths(true);
    // A little wider than the columns together, so the picture shows them in full.
    list->resize(list->header()->length() + 4, 130);
    list->show();
    QApplication::processEvents();
    const QImage shot = list->grab().toImage();
    // r and q have origin 0 and stand in rows 1 and 2.
    EXPECT_EQ(list->BoldRows(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(list->GetSortHeader()->GetSortColumn(), 4);
    // Wide enough for every text but the cut preview.
    EXPECT_GE(list->header()->sectionSize(2), QFontMetrics(list->font()).horizontalAdvance("hanako@example.jp"));
    // The picture is written only on request through the environment variable. A normal run checks
    // the rows, the arrow and the width but doesn't compare the image.
    if (std::getenv("VX_UPDATE_SCREENSHOTS"))
        shot.save(QString::fromUtf8(vxtest::DataDir()) + "/data/maillist.png");
}

} // namespace
