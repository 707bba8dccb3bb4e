#include "ringtone/TitleArtistDlg.h"

#include "ui/ControlId.h"
#include "ui/MessageBox.h"
#include "vxext/SpecCharEdit.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

const std::string kPictograph = "\xF8\x9F";
const std::string kKana = "\x82\xA0";

// Runs the dialog, letting act change it once it is up; returns DoModal's result.
int RunDialog(CTitleArtistDlg& dlg, const std::function<void(CTitleArtistDlg&)>& act)
{
    QTimer::singleShot(0, [&] { act(dlg); });
    return dlg.DoModal();
}

void Click(CTitleArtistDlg& dlg, int id)
{
    QTest::mouseClick(FindControl<QPushButton>(&dlg, id), Qt::LeftButton);
}

} // namespace

TEST(TitleArtistDlg, OkTakesBothTextsCancelKeepsThem)
{
    struct Case {
        const char* what;
        int button;
        int result;
        std::string title;
        std::string artist;
    };
    const std::string newTitle = "New " + kPictograph + kKana;
    const Case cases[] = {
        {"OK", IDOK, IDOK, newTitle, "Band"},
        {"Cancel", IDCANCEL, IDCANCEL, "Old " + kPictograph, "Old artist"},
    };
    for (const Case& c : cases) {
        CTitleArtistDlg dlg(1);
        dlg.m_strTitle = "Old " + kPictograph;
        dlg.m_strArtist = "Old artist";
        std::string shownTitle;
        const int result = RunDialog(dlg, [&](CTitleArtistDlg& d) {
            auto* title = dynamic_cast<CSpecCharEdit*>(FindControl(&d, CTitleArtistDlg::IDC_TITLE));
            auto* artist = FindControl<QLineEdit>(&d, CTitleArtistDlg::IDC_ARTIST);
            shownTitle = title->GetWindowText();
            EXPECT_EQ(title->GetSpecCharType(), 1);
            EXPECT_EQ(title->GetLimitText(), 300);
            title->SetWindowText(newTitle);
            artist->setText("Band");
            Click(d, c.button);
        });
        EXPECT_EQ(shownTitle, "Old " + kPictograph) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(dlg.m_strTitle, c.title) << c.what;
        EXPECT_EQ(dlg.m_strArtist, c.artist) << c.what;
    }
}

TEST(TitleArtistDlg, TextsStopAt300Bytes)
{
    CTitleArtistDlg dlg(0);
    dlg.m_strArtist = std::string(299, 'a');
    CMessageBoxScript boxes;
    const int result = RunDialog(dlg, [&](CTitleArtistDlg& d) {
        auto* title = dynamic_cast<CSpecCharEdit*>(FindControl(&d, CTitleArtistDlg::IDC_TITLE));
        auto* artist = FindControl<QLineEdit>(&d, CTitleArtistDlg::IDC_ARTIST);
        // Typing stops at the limit: the artist takes one more byte, then nothing.
        artist->setFocus();
        artist->end(false);
        QTest::keyClicks(artist, "bc");
        EXPECT_EQ(artist->text().size(), 300);
        title->setText(QString(300, 'x'));
        title->end(false);
        QTest::keyClicks(title, "y");
        EXPECT_EQ(title->text().size(), 300);
        // A kana needs two bytes: it does not fit after 299.
        title->setText(QString(299, 'x'));
        title->end(false);
        title->insert(QString::fromUtf8("\xE3\x81\x82"));  // validated like typing
        EXPECT_EQ(title->text().size(), 299);

        // A longer artist put in from outside is refused on OK with a message.
        artist->setText(QString(301, 'z'));
        Click(d, IDOK);
        EXPECT_TRUE(d.isVisible());
        artist->setText("fits");
        Click(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_EQ(boxes.asked().size(), 1u);
    EXPECT_EQ(boxes.asked()[0].text, "Please enter no more than 300 characters.");
    EXPECT_EQ(dlg.m_strArtist, "fits");
    EXPECT_EQ(dlg.m_strTitle, std::string(299, 'x'));
}
