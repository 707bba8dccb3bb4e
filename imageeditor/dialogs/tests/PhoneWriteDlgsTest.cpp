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

TEST(PhoneWriteDlgs, FileNameRules)
{
    const std::vector<std::string> offered = {"photo.png", "Logo.gif", "readme", kPhotoJaPng};
    struct Row {
        QString typed;
        const char* message;  // null: accepted
        std::string name;     // CP932, after OK
    } rows[] = {
        {QString(), "Input image file name when writing in mobile phone.", {}},
        {QStringLiteral("   "), "Input image file name when writing in mobile phone.", {}},
        {QStringLiteral("photo.jpg"), "The specified file name already exists\nPlease specify different name.", {}},
        {QStringLiteral("photo"), "The specified file name already exists\nPlease specify different name.", {}},
        {QStringLiteral("readme.bmp"), "The specified file name already exists\nPlease specify different name.", {}},
        {QString::fromUtf8("\xe5\x86\x99\xe7\x9c\x9f.gif"),
         "The specified file name already exists\nPlease specify different name.", {}},
        {QStringLiteral("Photo.png"), nullptr, "Photo.png"},  // titles compare with case
        {QStringLiteral("logo"), nullptr, "logo"},
        {QStringLiteral(" new.png "), nullptr, "new.png"},
        {QString::fromUtf8("\xe5\x86\x99\xe7\x9c\x9f\x32"), nullptr, kPhotoJa + "2"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed.toStdString());
        CMessageBoxScript boxes;
        CPhoneFileNameDlg dlg(offered);
        ASSERT_EQ(dlg.Combo()->count(), 4);
        EXPECT_EQ(dlg.Combo()->itemText(3), QString::fromUtf8("\xe5\x86\x99\xe7\x9c\x9f.png"));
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
}

}  // namespace
