/*
 * Drives CAddressComboBox against a history section kept in an ini file inside a temporary folder.
 * Store writes the raw items, Load then cleans the section, fills the list and sets the edit text,
 * and the checks read back the list, the text and the section. Keyboard input goes as key events
 * straight to the line edit. A pick from the list takes three steps in order: set the index, emit
 * activated, then process events. AppendAddress is checked on its own, as it is static and needs
 * neither a fixture nor a combo.
 */
#include "mailwindow/AddressComboBox.h"

#include "core/Profile.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>

namespace {

const std::string kSection = "DetailMailDlg\\AddressTo";

// The folder must be declared before the profile: members are built in order and the profile's
// path comes from dir. Destruction runs backwards, so the profile is gone before the folder is
// removed.
struct HistoryFixture {
    QTemporaryDir dir;
    CProfile profile = CProfile::AtPath(dir.filePath(QStringLiteral("mail.ini")).toStdString());
    void Store(const std::vector<std::string>& items)
    {
        profile.WriteProfileInt(kSection, "NumItems", int(items.size()));
        for (size_t i = 0; i < items.size(); ++i) {
            // Keys have three digits: index 3 gives Item003, while index 10 would give Item0010
            // and break the pattern.
            std::string name = "Item00" + std::to_string(i);  // fixtures hold fewer than 10
            profile.WriteProfileString(kSection, name, items[i]);
        }
    }
};

std::vector<std::string> Items(const CAddressComboBox& c)
{
    std::vector<std::string> out;
    for (int i = 0; i < c.count(); ++i)
        out.push_back(c.GetItemText(i));
    return out;
}

TEST(AddressComboBox, HistoryDropsLongItemsAndCaseDuplicates)
{
    HistoryFixture f;
    const std::string longItem(1000, 'a');
    // 999 is the longest length kept; longItem, one character more, is dropped.
    const std::string justFits(999, 'b');
    // 500 double-byte characters: 1000 bytes but below the limit.
    std::string kanji;
    for (int i = 0; i < 500; ++i)
        kanji += "\x8E\x52";
    // Of these five only longItem leaves the section, so four remain and kanji moves from index 4
    // to 3. The list also skips the second spelling of the same address and therefore shows three.
    f.Store({"Taro@Example.jp", longItem, "taro@example.jp", justFits, kanji});
    CAddressComboBox combo;
    combo.Load(f.profile, kSection, "x@y.jp");
    EXPECT_EQ(Items(combo), (std::vector<std::string>{"Taro@Example.jp", justFits, kanji}));
    EXPECT_EQ(combo.GetWindowText(), "x@y.jp");
    // The section was rewritten with the rest, renumbered.
    EXPECT_EQ(f.profile.GetProfileInt(kSection, "NumItems", 0), 4);
    EXPECT_EQ(f.profile.GetProfileString(kSection, "Item000"), "Taro@Example.jp");
    EXPECT_EQ(f.profile.GetProfileString(kSection, "Item001"), "taro@example.jp");
    EXPECT_EQ(f.profile.GetProfileString(kSection, "Item003"), kanji);
    // False means there was nothing left to clean. The case duplicate still stored in the section
    // does not count as something to remove.
    EXPECT_FALSE(CAddressComboBox::CleanHistory(f.profile, kSection));
}

TEST(AddressComboBox, AppendAddressAddsOnlyNewAddresses)
{
    struct Case {
        std::string text, address, result;
    };
    const Case cases[] = {
        {"", "a@x.jp", "a@x.jp"},
        {"a@x.jp", "a@x.jp", "a@x.jp"},
        {"a@x.jp", "b@x.jp", "a@x.jp,b@x.jp"},
        {"a@x.jp, b@x.jp", "b@x.jp", "a@x.jp, b@x.jp"},
        {"A@x.jp", "a@x.jp", "A@x.jp,a@x.jp"},
        {"a@x.jp,", "b@x.jp", "a@x.jp,b@x.jp"},
        {"a@x.jp; ", "b@x.jp", "a@x.jp; b@x.jp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CAddressComboBox::AppendAddress(c.text, c.address), c.result) << c.text << " + " << c.address;
}

TEST(AddressComboBox, LimitStopsTypingButKeepsALongerTextWhole)
{
    HistoryFixture f;
    CAddressComboBox combo;
    std::string longText;
    for (int i = 0; longText.size() < 2000; ++i)
        longText += (i ? "," : "") + std::string("user") + std::to_string(i) + "@example.jp";
    combo.Load(f.profile, kSection, longText);
    EXPECT_EQ(combo.GetWindowText(), longText);
    // Deleting is typing that shortens: allowed.
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    // The key removes the last character, so this also relies on Load leaving the cursor at the
    // end.
    QCoreApplication::sendEvent(combo.lineEdit(), &back);
    EXPECT_EQ(combo.GetWindowText(), longText.substr(0, longText.size() - 1));
    // At the limit, one more character is refused.
    const std::string full(CAddressComboBox::kTextLimit, 'a');
    combo.Load(f.profile, kSection, full);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    QCoreApplication::sendEvent(combo.lineEdit(), &key);
    EXPECT_EQ(combo.GetWindowText(), full);
    combo.Load(f.profile, kSection, "a@x.jp");
    // The same event that was refused above now goes in, which shows that the length and not the
    // key caused the refusal.
    QCoreApplication::sendEvent(combo.lineEdit(), &key);
    EXPECT_EQ(combo.GetWindowText(), "a@x.jpb");
}

TEST(AddressComboBox, ChoosingFromTheListAppendsAfterThePostedCommand)
{
    HistoryFixture f;
    f.Store({"a@x.jp", "b@x.jp"});
    CAddressComboBox combo;
    combo.Load(f.profile, kSection, "a@x.jp");
    // Setting the index does not count as a pick, so the signal is emitted by hand. The address is
    // already in the text, which therefore stays as it was.
    combo.setCurrentIndex(0);
    Q_EMIT combo.activated(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(combo.GetWindowText(), "a@x.jp");
    combo.setCurrentIndex(1);
    Q_EMIT combo.activated(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(combo.GetWindowText(), "a@x.jp,b@x.jp");
    // A text the program set (the recipients dialog's) takes the pick too.
    combo.SetWindowText("c@x.jp");
    combo.setCurrentIndex(0);
    Q_EMIT combo.activated(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(combo.GetWindowText(), "c@x.jp,a@x.jp");
}

} // namespace
