// Dialogs and tool windows keep the width their whole title needs once the rule is installed.
#include "ui/WholeTitles.h"

#include "ui/MessageBox.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct TitleWindowCase {
    // Also becomes the test's name, so it must be unique and hold just letters, digits and
    // underscores.
    const char* name;
    std::function<std::unique_ptr<QWidget>(QWidget* owner)> make;
    const char* titleAfterShow;  // set once shown; nullptr: none
    bool kept;                   // the rule applies: at least the title's width, and kept as minimum
    int width;                   // else the width it keeps
};

void PrintTo(const TitleWindowCase& c, std::ostream* os) { *os << c.name; }

// The one short label keeps the layout's own width small, so the title is what asks for more.
std::unique_ptr<QWidget> LaidOutDialog(const char* title)
{
    auto dlg = std::make_unique<QDialog>();
    auto* layout = new QVBoxLayout(dlg.get());
    layout->addWidget(new QLabel(QStringLiteral("Items"), dlg.get()));
    dlg->setWindowTitle(QString::fromUtf8(title));
    return dlg;
}

// A fixed size sets the maximum as well as the minimum to 120, so a kept row passes only if the
// maximum gives way too.
std::unique_ptr<QWidget> FixedDialog(const char* title, Qt::WindowFlags extra = {})
{
    auto dlg = std::make_unique<QDialog>(nullptr, extra);
    dlg->setFixedSize(120, 80);
    dlg->setWindowTitle(QString::fromUtf8(title));
    return dlg;
}

const TitleWindowCase kTitleWindows[] = {
    {"LaidOutDialog", [](QWidget*) { return LaidOutDialog("Write Schedule to Mobile Phone"); }, nullptr, true, 0},
    {"FixedSizeDialog", [](QWidget*) { return FixedDialog("Write Schedule to Mobile Phone"); }, nullptr, true, 0},
    {"JapaneseTitle",
     [](QWidget*) {
         return LaidOutDialog("\xe3\x82\xb9\xe3\x82\xb1\xe3\x82\xb8\xe3\x83\xa5\xe3\x83\xbc\xe3\x83\xab\xe3\x82\x92"
                              "\xe6\x90\xba\xe5\xb8\xaf\xe9\x9b\xbb\xe8\xa9\xb1\xe3\x81\xab\xe6\x9b\xb8\xe3\x81\x8d"
                              "\xe8\xbe\xbc\xe3\x82\x80");  // スケジュールを携帯電話に書き込む
     },
     nullptr, true, 0},
    {"ToolWindowSizedByItsOwner",
     [](QWidget* owner) {
         auto pan = std::make_unique<QWidget>(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
         pan->resize(110, 110);
         pan->setWindowTitle(QStringLiteral("Fit Preview"));
         return pan;
     },
     nullptr, true, 0},
    {"TitleChangedWhileShown", [](QWidget*) { return FixedDialog("A"); }, "Full Scale Preview of the Picture", true, 0},
    {"WideEnoughAlready", [](QWidget*) {
         // The second setFixedSize replaces the 120 from FixedDialog, giving a window wider than
         // its short title needs.
         auto dlg = FixedDialog("Find");
         dlg->setFixedSize(700, 80);
         return dlg;
     }, nullptr, false, 700},
    {"FramelessWindow", [](QWidget*) { return FixedDialog("Write Schedule to Mobile Phone", Qt::FramelessWindowHint); },
     nullptr, false, 120},
    {"MainWindow",
     [](QWidget*) {
         auto main = std::make_unique<QMainWindow>();
         main->resize(120, 80);
         main->setWindowTitle(QStringLiteral("Velantrix Schedule - a long calendar name.vxs"));
         return std::unique_ptr<QWidget>(std::move(main));
     },
     nullptr, false, 120},
};

class TitleWindows : public testing::TestWithParam<TitleWindowCase> {
protected:
    // Runs before every row, so the call must return true when repeated as well; a false ends the
    // test before its body.
    void SetUp() override { ASSERT_TRUE(VxKeepTitlesWhole()); }
};

TEST_P(TitleWindows, KeepTheWidthTheirWholeTitleNeeds)
{
    const TitleWindowCase& c = GetParam();
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    // Declared after owner and so destroyed first. The tool window is a child of owner, which
    // would otherwise delete it before this pointer does so again.
    std::unique_ptr<QWidget> w = c.make(&owner);
    w->show();
    QApplication::processEvents();
    // The title "A" fits in 120 pixels, so this row passes only if the rule acts again when the
    // title changes on a visible window.
    if (c.titleAfterShow) {
        w->setWindowTitle(QString::fromUtf8(c.titleAfterShow));
        QApplication::processEvents();
    }
    // Taken after the last title change, so that it measures the title now shown.
    const int need = VxTitleMinimumWidth(*w);
    // Every row but the wide one has a title that needs more than the window had.
    ASSERT_TRUE(c.width == 700 || need > 200) << need;
    if (c.kept) {
        EXPECT_GE(w->width(), need);
        EXPECT_GE(w->minimumWidth(), need);
        // A user cannot make it narrower again.
        w->resize(50, w->height());
        // Qt holds a resize to the minimum width, so asking for 50 must still leave the title's
        // width.
        EXPECT_GE(w->width(), need);
    } else {
        // Windows outside the rule must keep their exact width: 700 for the wide dialog, 120 for
        // the frameless and main windows, although those two have titles that need more.
        EXPECT_EQ(w->width(), c.width);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, TitleWindows, testing::ValuesIn(kTitleWindows),
                         [](const testing::TestParamInfo<TitleWindowCase>& info) { return std::string(info.param.name); });

} // namespace
