// The image area list (540) and the phone file name dialog (537): what OK accepts, the
// messages that keep them open, and CP932 names shown and returned unchanged.
#include "screendialogs/PhoneWriteDlgs.h"

#include "ui/MessageBox.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QListWidget>

#include <gtest/gtest.h>

namespace {

// "写真" in CP932 and "写真.png".
const std::string kPhotoJa = "\x8e\xca\x90\x5e";
const std::string kPhotoJaPng = kPhotoJa + ".png";

TEST(PhoneWriteDlgs, AreaListNeedsASelection)
{
    const std::vector<std::string> names = {"Wallpaper 1", "Wallpaper 2 (Animation Available)", kPhotoJa};
    CPhoneImageAreaDlg dlg(names);
    ASSERT_EQ(dlg.List()->count(), 3);
    EXPECT_EQ(dlg.List()->item(2)->text(), QString::fromUtf8("\xe5\x86\x99\xe7\x9c\x9f"));
    dlg.List()->clearSelection();
    dlg.List()->setCurrentRow(-1);
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(dlg.Selected(), -1);
    dlg.List()->setCurrentRow(1);
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Selected(), 1);
}

// OK refuses a name whose title, as typed or as it will be written (lower-cased, one "_" for
// each other character, the format's extension), is the title of a name the phone lists.
TEST(PhoneWriteDlgs, FileNameRules)
{
    const std::vector<std::string> listed = {"photo.png", "Logo.gif", "readme", kPhotoJaPng};
    const std::vector<std::string> myPhoto = {"my_photo.jpg", "photo.jpg"};
    const std::vector<std::string> twoMarks = {"__.jpg"};     // "写真" as written
    const std::vector<std::string> threeMarks = {"___.jpg"};  // one "_" per byte sequence: not it
    const char* kExists = "The specified file name already exists\nPlease specify different name.";
    const char* kEmpty = "Input image file name when writing in mobile phone.";
    struct Row {
        const std::vector<std::string>* offered;
        QString typed;
        const char* message;  // null: accepted
        std::string name;     // CP932, after OK
    } rows[] = {
        {&listed, QString(), kEmpty, {}},
        {&listed, QStringLiteral("   "), kEmpty, {}},
        {&listed, QStringLiteral("photo.jpg"), kExists, {}},
        {&listed, QStringLiteral("photo"), kExists, {}},
        {&listed, QStringLiteral("readme.bmp"), kExists, {}},
        {&listed, QString::fromUtf8("\xe5\x86\x99\xe7\x9c\x9f.gif"), kExists, {}},
        {&listed, QStringLiteral("Photo.png"), kExists, {}},  // written as photo.jpg
        {&listed, QStringLiteral("logo"), nullptr, "logo"},    // titles compare with case
        {&listed, QStringLiteral(" new.png "), nullptr, "new.png"},
        {&listed, QString::fromUtf8("\xe5\x86\x99\xe7\x9c\x9f\x32"), nullptr, kPhotoJa + "2"},
        {&myPhoto, QStringLiteral("My Photo"), kExists, {}},
        {&myPhoto, QStringLiteral("Photo"), kExists, {}},
        {&myPhoto, QStringLiteral("PHOTO.GIF"), kExists, {}},
        {&myPhoto, QStringLiteral("My Photo 2"), nullptr, "My Photo 2"},
        {&twoMarks, QString::fromUtf8("\xe5\x86\x99\xe7\x9c\x9f"), kExists, {}},
        {&threeMarks, QString::fromUtf8("\xe5\x86\x99\xe7\x9c\x9f"), nullptr, kPhotoJa},
        // Characters CP932 cannot hold are named, never written as "?" (nor as the "_" of "?").
        {&listed, QString::fromUtf8("Caf\xc3\xa9"), "\xc3\xa9 cannot be stored in this file.", {}},
        {&listed, QString::fromUtf8("F\xc3\xbcr Elise"), "\xc3\xbc cannot be stored in this file.", {}},
        {&listed, QString::fromUtf8("Wallpaper \xe2\x82\xac""5 \xe2\x82\xac""6"),
         "\xe2\x82\xac cannot be stored in this file.", {}},
        {&listed, QString::fromUtf8("a \xe2\x80\x93 b"), "\xe2\x80\x93 cannot be stored in this file.", {}},
        {&listed, QString::fromUtf8("\xe5\x86\x99\xe7\x9c\x9f\xf0\x9f\x98\x80"),
         "\xf0\x9f\x98\x80 cannot be stored in this file.", {}},
        {&twoMarks, QString::fromUtf8("\xc3\xa9\xc3\xbc"), "\xc3\xa9 \xc3\xbc cannot be stored in this file.", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed.toStdString());
        CMessageBoxScript boxes;
        CPhoneFileNameDlg dlg(*r.offered, ".jpg");
        ASSERT_EQ(dlg.Combo()->count(), int(r.offered->size()));
        EXPECT_TRUE(dlg.Combo()->currentText().isEmpty());
        dlg.Combo()->setEditText(r.typed);
        dlg.accept();
        if (r.message) {
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{r.message});
            EXPECT_EQ(dlg.result(), QDialog::Rejected);
            EXPECT_EQ(dlg.Name(), "");
        } else {
            EXPECT_TRUE(boxes.Texts().empty());
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_EQ(dlg.Name(), r.name);
        }
    }
    CPhoneFileNameDlg shown(listed, ".png");
    EXPECT_EQ(shown.Combo()->itemText(3), QString::fromUtf8("\xe5\x86\x99\xe7\x9c\x9f.png"));
}

}  // namespace
