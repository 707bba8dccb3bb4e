// The imaging dialogs: OK and Cancel results, the values they take, the ranges the UI flags pick,
// texts replaced from the dialog-string file, and screenshots.
#include "screencontrol/LeadDlg.h"

#include "imaging/Effects.h"

#include "vxtest/Screenshot.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

#include <gtest/gtest.h>

namespace leaddlgtest {

// Installs a runner for one test and removes it afterwards.
struct ScopedRunner {
    // The runner is handed the built dialog, and its result decides the outcome: true gives kOk,
    // false kCancelled. It is set on the class, not on one dialog, so a runner left behind would
    // also reach later tests.
    explicit ScopedRunner(CMyLeadDlg::Runner r) { CMyLeadDlg::SetRunner(std::move(r)); }
    ~ScopedRunner() { CMyLeadDlg::SetRunner(nullptr); }
};

// One CMyLeadDlg serves all the steps, so values set or accepted earlier stay in it while the
// flags switch to another dialog.
TEST(LeadDlg, OkTakesTheValuesAndCancelKeepsThem)
{
    CDialogTexts texts;
    CMyLeadDlg dlg(&texts);
    dlg.SetUIFlags(CMyLeadDlg::kChangeMosaic);
    dlg.SetChangeVal(5);
    {
        ScopedRunner run([](QDialog& d) {
            EXPECT_EQ(d.findChild<QSpinBox*>(QStringLiteral("value"))->value(), 5);
            // The edit is made and then cancelled, so the 5 read back below shows that the
            // widget's value is copied on OK and not while typing.
            d.findChild<QSpinBox*>(QStringLiteral("value"))->setValue(9);
            return false;
        });
        EXPECT_EQ(dlg.ShowChangeDlg(nullptr), CMyLeadDlg::kCancelled);
        EXPECT_EQ(dlg.GetChangeVal(), 5);
    }
    {
        ScopedRunner run([](QDialog& d) {
            d.findChild<QSpinBox*>(QStringLiteral("value"))->setValue(9);
            return true;
        });
        EXPECT_EQ(dlg.ShowChangeDlg(nullptr), CMyLeadDlg::kOk);
        EXPECT_EQ(dlg.GetChangeVal(), 9);
    }
    dlg.SetUIFlags(CMyLeadDlg::kAngleShear);
    {
        ScopedRunner run([](QDialog& d) {
            d.findChild<QDoubleSpinBox*>(QStringLiteral("angle"))->setValue(-12.34);
            d.findChild<QCheckBox*>(QStringLiteral("flag"))->setChecked(true);
            return true;
        });
        EXPECT_EQ(dlg.ShowAngleDlg(nullptr), CMyLeadDlg::kOk);
        // Angles are kept as whole hundredths of a degree, so -12.34 in the spin box reads back as
        // -1234.
        EXPECT_EQ(dlg.GetAngle(), -1234);
        EXPECT_EQ(dlg.GetAngleFlag(), 1);
    }
    // The runner below leaves the colours alone; accepting the dialog must hand them back
    // unchanged along with the new style.
    dlg.SetStartColor(RGB(1, 2, 3));
    dlg.SetEndColor(RGB(250, 0, 9));
    {
        ScopedRunner run([](QDialog& d) {
            d.findChild<QComboBox*>(QStringLiteral("style"))->setCurrentIndex(GRADIENT_CENTRE_OUT);
            return true;
        });
        EXPECT_EQ(dlg.ShowGradientDlg(nullptr), CMyLeadDlg::kOk);
        EXPECT_EQ(dlg.GetGradientStyle(), GRADIENT_CENTRE_OUT);
        EXPECT_EQ(dlg.GetStartColor(), RGB(1, 2, 3));
        EXPECT_EQ(dlg.GetEndColor(), RGB(250, 0, 9));
    }
}

TEST(LeadDlg, UiFlagsPickTheValueAndItsRange)
{
    // Each row gives a flag with the caption and the inclusive range the spin box must get. Mosaic
    // starts at 1, while the other ranges are symmetric about zero.
    const struct {
        uint32_t flags;
        const char* caption;
        int lo, hi;
    } cases[] = {
        {CMyLeadDlg::kChangeBrightness, "Brightness", -1000, 1000},
        {CMyLeadDlg::kChangeContrast, "Contrast", -1000, 1000},
        {CMyLeadDlg::kChangeHue, "Hue", -180, 180},
        {CMyLeadDlg::kChangeSaturation, "Saturation", -1000, 1000},
        {CMyLeadDlg::kChangeMosaic, "Mosaic", 1, 256},
    };
    CDialogTexts texts;
    for (const auto& c : cases) {
        CMyLeadDlg dlg(&texts);
        dlg.SetUIFlags(c.flags);
        // The Make methods build a dialog without running it, so no runner is needed. There is no
        // parent, so the unique_ptr owns it.
        std::unique_ptr<QDialog> d(dlg.MakeChangeDlg(nullptr));
        EXPECT_EQ(d->windowTitle(), QString::fromLatin1(c.caption));
        // Widgets are found by object name, so renaming one in the dialog makes findChild return
        // null here.
        auto* value = d->findChild<QSpinBox*>(QStringLiteral("value"));
        EXPECT_EQ(value->minimum(), c.lo) << c.caption;
        EXPECT_EQ(value->maximum(), c.hi) << c.caption;
    }
    CMyLeadDlg dlg(&texts);
    dlg.SetUIFlags(CMyLeadDlg::kAngleRotate);
    std::unique_ptr<QDialog> rotate(dlg.MakeAngleDlg(nullptr));
    EXPECT_EQ(rotate->findChild<QCheckBox*>(QStringLiteral("flag"))->text(), QStringLiteral("Resize"));
    EXPECT_EQ(rotate->findChild<QDoubleSpinBox*>(QStringLiteral("angle"))->maximum(), 360.0);
}

// The file's text reaches the dialog, converted from CP932 once.
TEST(LeadDlg, ShowsTextsReplacedFromTheFile)
{
    CDialogStringTable table;
    // Entries are a key, an empty field and the text. The four CP932 bytes make two characters,
    // expected below as six UTF-8 bytes; converting twice would give other text.
    ParseDialogStringBytes(table, "DLG_STRING_OKSTR,,\x8C\x88\x92\xE8\nDLG_VX_CHANGE_VALUE,,Amount\n");
    CDialogTexts texts;
    // Both entries must be applied before the dialog is built, as it takes its texts from this
    // object.
    ASSERT_EQ(ApplyDialogStrings(table, texts), 2);
    CMyLeadDlg dlg(&texts);
    dlg.SetUIFlags(CMyLeadDlg::kChangeBrightness);
    std::unique_ptr<QDialog> d(dlg.MakeChangeDlg(nullptr));
    EXPECT_EQ(d->findChild<QPushButton*>(QStringLiteral("ok"))->text(), QString::fromUtf8("\xE6\xB1\xBA\xE5\xAE\x9A"));
    // The skip comes after the text checks, so those still run on a machine without the font; the
    // screenshot depends on its glyphs.
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    // The application font is shared by the whole test program, so it is put back at the end.
    const QFont old = QApplication::font();
    QApplication::setFont(vxtest::FixedFont());
    d->resize(d->sizeHint());
    vxtest::ExpectMatchesReference(d->grab().toImage(), "dialog_change_replaced.png");
    QApplication::setFont(old);
}

TEST(LeadDlgScreenshots, GradientAndAngle)
{
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    const QFont old = QApplication::font();
    QApplication::setFont(vxtest::FixedFont());
    {
        // The inner scope destroys both dialogs before the old font returns.
        CDialogTexts texts;
        CMyLeadDlg dlg(&texts);
        dlg.SetStartColor(RGB(200, 0, 0));
        dlg.SetEndColor(RGB(0, 0, 200));
        std::unique_ptr<QDialog> gradient(dlg.MakeGradientDlg(nullptr));
        gradient->resize(gradient->sizeHint());
        vxtest::ExpectMatchesReference(gradient->grab().toImage(), "dialog_gradient.png");
        dlg.SetUIFlags(CMyLeadDlg::kAngleRotate);
        // In hundredths of a degree: the dialog opens at 45.
        dlg.SetAngle(4500);
        std::unique_ptr<QDialog> angle(dlg.MakeAngleDlg(nullptr));
        angle->resize(angle->sizeHint());
        vxtest::ExpectMatchesReference(angle->grab().toImage(), "dialog_angle.png");
    }
    QApplication::setFont(old);
}

}  // namespace leaddlgtest
