// Pictures of the month pane over a fixture document (a marked holiday and weekday, a
// wallpaper, pictograph-free titles with times) and of the "Wallpaper Settings" dialog.
#include "ViewTestSupport.h"

#include "vxtest/Screenshot.h"

#include "calendar/VxScheduleDoc.h"
#include "calendarviews/VxScheduleCalView.h"
#include "calendarviews/VxxCalendar.h"
#include "calendarviews/WallpaperSettings.h"
#include "core/CodePage.h"

#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QSlider>

namespace {

// Adds picture files to the folder fixture, so the wallpapers are drawn from files made on the
// spot.
class CalViewShot : public schedviewtest::ConfigFolder {
protected:
    // A 120 x 80 picture: a diagonal band on a sky colour.
    std::string MakePicture(const char* name, QColor color)
    {
        QImage picture(120, 80, QImage::Format_RGB32);
        picture.fill(QColor(200, 225, 250));
        QPainter p(&picture);
        p.setPen(QPen(color, 18));
        p.drawLine(0, 80, 120, 0);
        // The painter must finish before the image it draws on is saved.
        p.end();
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        // EXPECT and not ASSERT, because a fatal assertion cannot return from a function with a
        // result.
        EXPECT_TRUE(picture.save(path));
        return path.toStdString();
    }
};

// Builds an item of no length on one day. Dates are year, month, day in decimal digits and times
// hour, minute, second: 133000 is 13:30:00.
CScheduleItem* ShotCalItem(int32_t date, int32_t time, const std::string& title)
{
    auto* item = new CScheduleItem;
    item->m_nBeginDate = item->m_nEndDate = date;
    item->m_nBeginTime = item->m_nEndTime = time;
    item->m_strTitle = title;
    return item;
}

TEST_F(CalViewShot, MonthPaneOverAFixtureDocument)
{
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    CVxScheduleDoc doc;
    doc.GetList().Add(ShotCalItem(20070105, 90000, "Team meeting"));
    doc.GetList().Add(ShotCalItem(20070115, 133000, cp932::FromUtf8("会議")));
    auto* trip = ShotCalItem(20070122, 80000, "Trip to Osaka");
    // Lengthened before it is added, so the trip covers 22 to 24 January.
    trip->m_nEndDate = 20070124;
    doc.GetList().Add(trip);
    CVxScheduleCalView view(&doc, 0);
    view.Control()->setFont(vxtest::FixedFont());
    view.resize(560, 360);
    view.OnInitialUpdate();
    view.GoToDate(20070108);
    // Marks act on the selected day, so each follows a GoToDate. 8 January 2007 is a Monday turned
    // into a holiday, and the 13th a Saturday turned into a weekday.
    view.Control()->MarkSelectedDays(1);
    view.GoToDate(20070113);
    view.Control()->MarkSelectedDays(-1);
    view.Wallpapers().SetFile(0, MakePicture("january.png", QColor(250, 200, 120)));
    view.Wallpapers().SetStyle(CWallpaperSet::styleStretch);
    view.Wallpapers().SetDensity(40);
    // Hands the finished set to the control. File index 0 stands for January, the month shown.
    view.Wallpapers().ApplyTo(*view.Control());
    // Fixes the selected day, which is part of the picture.
    view.GoToDate(20070115);
    view.show();
    QApplication::processEvents();
    vxtest::ExpectMatchesReference(view.grab().toImage(), "calendar_view.png");
}

TEST_F(CalViewShot, WallpaperDialog)
{
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    const QFont old = QApplication::font();
    QApplication::setFont(vxtest::FixedFont());
    {
        // The block destroys the dialog before the old font returns, so the font change does not
        // reach it.
        CVxxCalendar control;
        CWallpaperSet set;
        set.SetFile(0, MakePicture("january.png", QColor(250, 200, 120)));
        set.SetFile(2, MakePicture("march.png", QColor(120, 200, 120)));
        set.SetStyle(CWallpaperSet::styleTile);
        set.SetDensity(70);
        CWallpaperDlg dlg(&control, set, 1033);
        // Takes the size from the content, which the fixed font keeps steady.
        dlg.resize(dlg.sizeHint());
        dlg.show();
        QApplication::processEvents();
        EXPECT_EQ(dlg.DensitySlider()->value(), 70);
        vxtest::ExpectMatchesReference(dlg.grab().toImage(), "wallpaper_dialog.png");
    }
    QApplication::setFont(old);
}

} // namespace
