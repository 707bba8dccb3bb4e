/*
 * Drives a live CScoreView with mouse events, scroll bar actions and timer messages, and checks
 * what comes back. Input goes through the view to the editor's track, where m_nCursor is the
 * moving end of the selection and m_nSelEnd the anchor; changes made in the editor come back to
 * the view as scrolling and repainting. Results are read from the track, from FirstColumn() or
 * from the pixels of a rendered picture. Window x is layout x less 30 for each scrolled column.
 */
#include "ScoreFixture.h"
#include "core/Profile.h"
#include "ringtone/ScoreGlyphs.h"
#include "ui/Message.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

using namespace scoretest;

namespace {

bool ColumnsEqual(const QImage& img, int a, int b, int height)
{
    // Looks at rows 0 to height - 1 only, so whatever lies below the staff, such as a scroll bar,
    // cannot affect the result.
    for (int y = 0; y < height; ++y)
        if (img.pixel(a, y) != img.pixel(b, y))
            return false;
    return true;
}

// Counts pixels in r close to colour.
int CountInk(const QImage& img, const QRect& r, QColor colour)
{
    int n = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence <=. The rectangle
    // must lie within the image.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Each channel may be off by up to 39, which takes in softened glyph edges yet keeps
            // the black, blue and red used below apart, since each pair differs by 220 or more in
            // some channel.
            if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
                std::abs(c.blue() - colour.blue()) < 40)
                ++n;
        }
    return n;
}

TEST(ScoreViewTest, EmptyTrackShowsOnlyTheStaffStartAndAnyClickSetsTheCursorToZero)
{
    ViewHarness h(*MakeSong({}));
    EXPECT_EQ(h.view->Layout().Count(), 0);
    const QImage img = h.Picture();
    // Past clef, key and time signature there are only the staff lines.
    for (int x = 54; x < img.width(); ++x)
        ASSERT_TRUE(ColumnsEqual(img, x, 300, CScoreLayout::kStaffHeight)) << "column " << x;
    EXPECT_FALSE(ColumnsEqual(img, 10, 300, CScoreLayout::kStaffHeight));  // clef
    EXPECT_FALSE(ColumnsEqual(img, 40, 300, CScoreLayout::kStaffHeight));  // signatures
    for (int x : {0, 40, 60, 300, 590}) {
        h.Press(x);
        h.Release(x);
        EXPECT_EQ(h.Track().m_nCursor, 0) << x;
        EXPECT_EQ(h.Track().m_nSelEnd, 0) << x;
    }
}

TEST(ScoreViewTest, ClicksSetTheCursorAndShiftExtendsTheSelection)
{
    // Five quarters in 4/4: lefts 62, 108, 154, 200, 254 (bar line before the fifth).
    struct ClickCase {
        const char* name;
        int x;
        bool shift;
        int cursor;
        int end;
    };
    const ClickCase cases[] = {
        {"before the first note", 20, false, 0, 0},
        {"on the first head", 70, false, 0, 0},
        {"on the tail of the first note", 100, false, 1, 1},
        {"on the third head", 160, false, 2, 2},
        {"on the fifth head", 260, false, 4, 4},
        {"after the last note", 400, false, 5, 5},
        {"shift on the fourth head", 205, true, 3, 1},
        {"shift after the end", 500, true, 5, 1},
        {"shift before the start", 10, true, 0, 1},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        ViewHarness h(*QuarterNotes(5));
        // Starting from 1 gives the shift clicks an anchor: a plain click moves both ends, while a
        // shift click moves the cursor and leaves the end at 1, even when the cursor lands in
        // front of it. The staff is 300 wide in a 600 window, so nothing scrolls and x is a layout
        // position. At 100 the click is past the midpoint 96 and goes to place 1.
        h.editor->SetSelection(1, 1);
        h.Press(c.x, c.shift ? Qt::ShiftModifier : Qt::NoModifier);
        h.Release(c.x);
        EXPECT_EQ(h.Track().m_nCursor, c.cursor);
        EXPECT_EQ(h.Track().m_nSelEnd, c.end);
        EXPECT_FALSE(h.view->IsDragging());
    }
}

TEST(ScoreViewTest, DraggingFromTheThirdNoteToTheSixthSelectsThreeNotes)
{
    ViewHarness h(*QuarterNotes(8));
    h.Press(h.HeadX(2));
    EXPECT_TRUE(h.view->IsDragging());
    h.Move(h.HeadX(3));
    h.Move(h.HeadX(5));
    // Place 5 lies in front of the sixth note, so 2 to 5 covers notes 2, 3 and 4. GetSelStart()
    // gives the lower end, here the anchor.
    EXPECT_EQ(h.Track().m_nCursor, 5);
    EXPECT_EQ(h.Track().m_nSelEnd, 2);
    EXPECT_EQ(h.Track().GetSelStart(), 2);
    EXPECT_EQ(h.Track().GetSelCount(), 3);
    h.Release(h.HeadX(5));
    EXPECT_FALSE(h.view->IsDragging());
    // Killing a timer that does not exist returns false, so this shows that the release had
    // already stopped it.
    EXPECT_FALSE(VxKillTimer(h.view.get(), CScoreView::kScrollTimer));  // the timer is gone
    // Moves after the release change nothing.
    h.Move(h.HeadX(7));
    EXPECT_EQ(h.Track().m_nCursor, 5);
}

TEST(ScoreViewTest, DragNearAnEdgeKeepsScrollingOnTheTimer)
{
    ViewHarness h(*QuarterNotes(200), {300, 240});
    const int page = h.view->ClientRect().width() / 30;
    ASSERT_EQ(page, 10);
    ASSERT_TRUE(h.view->HorizontalScrollBar()->isVisible());
    h.Press(h.HeadX(1));
    // Calls the timer handler at once instead of waiting for the clock, then delivers the mouse
    // moves posted to the view, so the whole effect of a tick is in place when this returns.
    const auto tick = [&] {
        VxSendMessage(h.view.get(), WM_TIMER, CScoreView::kScrollTimer);
        QCoreApplication::sendPostedEvents(h.view.get(), QEvent::MouseMove);
    };
    // Inside the edges the timer does nothing.
    h.Move(150);
    const int cursorInside = h.Track().m_nCursor;
    tick();
    EXPECT_EQ(h.Track().m_nCursor, cursorInside);
    EXPECT_EQ(h.view->FirstColumn(), 0);
    // Near the right edge every tick scrolls further and moves the cursor with it.
    h.Move(295);
    // Read after the move, because the move near the edge may itself scroll; the loop must measure
    // only what the ticks add.
    int lastColumn = h.view->FirstColumn();
    int lastCursor = h.Track().m_nCursor;
    for (int i = 0; i < 5; ++i) {
        tick();
        SCOPED_TRACE(i);
        EXPECT_GT(h.view->FirstColumn(), lastColumn);
        EXPECT_GT(h.Track().m_nCursor, lastCursor);
        lastColumn = h.view->FirstColumn();
        lastCursor = h.Track().m_nCursor;
    }
    EXPECT_EQ(h.Track().m_nSelEnd, 1);  // the anchor stays
    // The cursor stays on the page with a column to spare.
    int x = 0, w = 0;
    h.view->Layout().CursorSpan(lastCursor, x, w);
    // Both sides are layout positions: the cursor's right edge plus one column of 30 must not pass
    // the right edge of the page, which is (first column + page) * 30.
    EXPECT_LE(x + w + 30, (lastColumn + page) * 30);
    // Near the left edge it scrolls back.
    h.Move(5);
    // Again taken after the move, so that the two ticks alone must account for the scrolling back.
    const int back = h.view->FirstColumn();
    tick();
    tick();
    EXPECT_LT(h.view->FirstColumn(), back);
    EXPECT_LT(h.Track().m_nCursor, lastCursor);
    h.Release(5);
    tick();  // a stale tick after the release changes nothing
    EXPECT_FALSE(h.view->IsDragging());
}

TEST(ScoreViewTest, ScrollBarStepsClampToTheRange)
{
    ViewHarness h(*QuarterNotes(40), {300, 240});  // staff 1974 wide: columns 0..65, page 10
    QScrollBar* bar = h.view->HorizontalScrollBar();
    ASSERT_EQ(bar->maximum(), 56);
    struct StepCase { QAbstractSlider::SliderAction action; int expect; };
    // Each step starts from the column the last one left, so the order matters. A page step moves
    // 4 columns, 1 to 5 and back, not the 10 that fit on the page. The maximum is 66 - 10 = 56,
    // where the last page is full, and steps beyond either end stay put.
    const StepCase steps[] = {
        {QAbstractSlider::SliderSingleStepAdd, 1}, {QAbstractSlider::SliderPageStepAdd, 5},
        {QAbstractSlider::SliderPageStepSub, 1},   {QAbstractSlider::SliderSingleStepSub, 0},
        {QAbstractSlider::SliderSingleStepSub, 0}, {QAbstractSlider::SliderToMaximum, 56},
        {QAbstractSlider::SliderPageStepAdd, 56},
    };
    for (const StepCase& s : steps) {
        bar->triggerAction(s.action);
        EXPECT_EQ(h.view->FirstColumn(), s.expect) << s.action;
        EXPECT_EQ(bar->value(), s.expect);
    }
    bar->setSliderPosition(30);  // thumb tracking
    EXPECT_EQ(h.view->FirstColumn(), 30);
    // Selecting the first note scrolls home; the end scrolls to the last full page.
    h.editor->SetSelection(0, 0);
    EXPECT_EQ(h.view->FirstColumn(), 0);
    // Place 40 is after the last note. With its margin column it would ask for column 57, which is
    // cut to 56.
    h.editor->SetSelection(40, 40);
    EXPECT_EQ(h.view->FirstColumn(), 56);
}

// The thumb as the user sees it: the darkest stretch of the painted trough, as [left, right).
std::pair<int, int> PaintedThumb(QScrollBar* bar)
{
    const QImage img = bar->grab().toImage();
    const int y = img.height() / 2;
    const int arrow = img.height();  // the arrow buttons are square
    int darkest = 256;
    // First pass: finds the darkest grey between the arrow buttons, so no colour of the widget
    // style has to be known here.
    for (int x = arrow; x < img.width() - arrow; ++x)
        darkest = std::min(darkest, qGray(img.pixel(x, y)));
    int left = -1, right = -1;
    // Second pass: the first and last pixels within 24 grey levels of the darkest bound the thumb,
    // so a lighter grip mark inside it does not split it. If the arrows leave no trough, the
    // result is {-1, -1}.
    for (int x = arrow; x < img.width() - arrow; ++x)
        if (qGray(img.pixel(x, y)) <= darkest + 24) {
            if (left < 0)
                left = x;
            right = x + 1;
        }
    return {left, right};
}

void MouseOnBar(QScrollBar* bar, QEvent::Type type, int x)
{
    const QPointF at(x, bar->height() / 2);
    QMouseEvent e(type, at, bar->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &e);
}

// A new song shows its start with the thumb at the left; dragging the thumb right shows later
// columns and the thumb stays under the mouse.
TEST(ScoreViewTest, ScrollBarThumbStandsWhereTheShownColumnsAre)
{
    ViewHarness h(*QuarterNotes(10), {300, 240});  // 18 columns, a page of 10
    QScrollBar* bar = h.view->HorizontalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    ASSERT_EQ(h.view->FirstColumn(), 0);
    const auto [left, right] = PaintedThumb(bar);
    // The trough is what remains between two square arrow buttons, each as wide as the bar is
    // high. Ten quarters are 54 + 460 + 24 = 538 wide, hence 18 columns, and a page of 10 should
    // fill 10/18 of the trough.
    const int trough = bar->width() - 2 * bar->height();
    EXPECT_NEAR(left, bar->height(), 2);       // at the start of the trough
    EXPECT_NEAR(right - left, trough * 10 / 18, 6);  // the share of the staff shown

    // Grabbing the middle makes sure that the press lands on the thumb and not on the trough
    // beside it.
    const int grab = (left + right) / 2;
    MouseOnBar(bar, QEvent::MouseButtonPress, grab);
    MouseOnBar(bar, QEvent::MouseMove, grab + 40);
    MouseOnBar(bar, QEvent::MouseMove, grab + 80);
    MouseOnBar(bar, QEvent::MouseButtonRelease, grab + 80);
    EXPECT_GT(h.view->FirstColumn(), 0);
    EXPECT_EQ(bar->value(), h.view->FirstColumn());
    const auto [left2, right2] = PaintedThumb(bar);
    // The wide tolerance is for rounding: the view shows whole columns, and 18 of them on a trough
    // of less than 300 pixels make steps of up to about 16 pixels.
    EXPECT_NEAR(left2, left + 80, 12);
    EXPECT_NEAR(right2 - left2, right - left, 2);

    // Dragging back to the left end shows the start again.
    MouseOnBar(bar, QEvent::MouseButtonPress, (left2 + right2) / 2);
    // Zero lies beyond the start of the trough, so the drag must stop at column 0.
    MouseOnBar(bar, QEvent::MouseMove, 0);
    MouseOnBar(bar, QEvent::MouseButtonRelease, 0);
    EXPECT_EQ(h.view->FirstColumn(), 0);
    EXPECT_NEAR(PaintedThumb(bar).first, bar->height(), 2);
}

TEST(ScoreViewTest, ScrollBarShowsOnlyWhenTheStaffIsWiderThanThePage)
{
    ViewHarness h(*QuarterNotes(3), {600, 240});
    EXPECT_FALSE(h.view->HorizontalScrollBar()->isVisible());
    // With the bar hidden the view has its full height for the staff; once the bar appears it
    // takes its height from the client area, which the later check relies on.
    EXPECT_EQ(h.view->ClientRect().height(), 240);
    h.editor->SetSelection(3, 3);
    // The array owns its notes through unique_ptr, which cannot be copied out of an initializer
    // list, so a lambda called on the spot fills it. Inserted at place 3, the 20 notes make the
    // staff 54 + 23 * 46 + 6 * 8 = 1160 wide, more than the 600 of the window.
    h.editor->InsertNotes([] {
        CNoteArray notes;
        for (int i = 0; i < 20; ++i)
            notes.push_back(std::make_unique<CNote>(5, 62, 0));
        return notes;
    }());
    EXPECT_TRUE(h.view->HorizontalScrollBar()->isVisible());
    EXPECT_LT(h.view->ClientRect().height(), 240);
    // The inserted notes put the cursor at the end, which is shown.
    EXPECT_EQ(h.view->FirstColumn(), h.view->HorizontalScrollBar()->maximum());
}

TEST(ScoreViewTest, CaretFollowsTheCursorWhileFocused)
{
    ViewHarness h(*QuarterNotes(40), {300, 240});
    // A widget gets the keyboard focus only in an active window, and the events behind both steps
    // must be processed before the caret can be checked.
    QApplication::setActiveWindow(h.view.get());
    h.view->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(h.view->hasFocus());
    EXPECT_TRUE(h.view->IsCaretShown());
    const int half = CScoreGlyphs::Shared().CellWidth(CScoreGlyphs::Caret) / 2;
    for (int cursor : {0, 2, 10, 40}) {
        h.editor->SetSelection(cursor, cursor);
        int x = 0, w = 0;
        h.view->Layout().CursorSpan(cursor, x, w);
        // The caret cell is centred on the cursor's x, so half its width is taken off, and then
        // the scrolled columns. Places 10 and 40 lie beyond the first page and so check the
        // scrolled case too.
        EXPECT_EQ(h.view->CaretPos().x(), x - half - 30 * h.view->FirstColumn()) << cursor;
    }
    h.view->clearFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(h.view->IsCaretShown());
}

struct InkCase {
    const char* name;
    bool trackUnsupported;
    int pitch;
    bool selected;
    QColor ink;
};

TEST(ScoreViewTest, NotesAreDrawnSelectedUnsupportedOrNormal)
{
    const QColor black(0, 0, 0), blue(0, 80, 230), red(220, 0, 0);
    // The order of precedence: selection first, then an unsupported track or note, then black. Key
    // 50 is below the phone's range of 55 to 79. A rest can turn red only through the track flag,
    // as RangePhone never rejects a rest by its pitch.
    const InkCase cases[] = {
        {"playable", false, 67, false, black},
        {"outside the phone's range", false, 50, false, red},
        {"track the phone cannot play", true, 67, false, red},
        {"rest of a track the phone cannot play", true, -1, false, red},
        {"selected wins over unsupported", true, 50, true, blue},
    };
    for (const InkCase& c : cases) {
        SCOPED_TRACE(c.name);
        RangePhone phone(55, 79, c.trackUnsupported);
        ViewHarness h(*MakeSong({{5, c.pitch}}), {300, 240}, &phone);
        if (c.selected)
            h.editor->SetSelection(0, 1);
        const QImage img = h.Picture();
        const SScoreEntry& e = h.view->Layout().Entries()[0];
        // The single note starts at 62 and nothing is scrolled, so its layout position can be used
        // in the picture as it stands.
        const QRect cell(e.left, CScoreLayout::GlyphTop(c.pitch), 22, 40);
        EXPECT_GT(CountInk(img, cell, c.ink), 15);
        // Black is left out of the colours that must be absent, because the staff lines are black
        // and can cross the cell.
        for (const QColor& other : {blue, red}) {
            if (other != c.ink) {
                EXPECT_EQ(CountInk(img, cell, other), 0);
            }
        }
    }
}

TEST(ScoreViewTest, HandingOverAPhoneMarksItsUnplayableNotes)
{
    ViewHarness h(*MakeSong({{5, 50}, {5, 67}}), {300, 240});
    const auto cell = [&](int i, int key) {
        return QRect(h.view->Layout().Entries()[size_t(i)].left, CScoreLayout::GlyphTop(key), 22, 40);
    };
    const QColor red(220, 0, 0);
    QImage img = h.Picture();
    EXPECT_EQ(CountInk(img, cell(0, 50), red), 0);  // no phone: everything playable
    RangePhone phone(55, 79);
    h.view->SetPhone(&phone);
    // No Relayout() here: a phone changes only the colours, so the next painting must show it by
    // itself.
    img = h.Picture();
    EXPECT_GT(CountInk(img, cell(0, 50), red), 15);
    EXPECT_EQ(CountInk(img, cell(1, 67), red), 0);
    // The phone is declared after the harness and is destroyed before it, so taking it back also
    // keeps the view from holding a dead pointer.
    h.view->SetPhone(nullptr);
    EXPECT_EQ(CountInk(h.Picture(), cell(0, 50), red), 0);
}

TEST(ScoreViewTest, ChordNamesFollowTheOptionButAreAlwaysComputed)
{
    FixedChords chords({0, 7});
    for (bool show : {true, false}) {
        SCOPED_TRACE(show);
        ViewHarness h(*QuarterNotes(8), {600, 240});
        h.view->SetChordAnalysis(&chords);
        h.view->SetShowChordNames(show);
        // The counter runs on across both rounds, and handing over the analysis may already have
        // used it, so only the growth during Relayout() is compared.
        const int before = chords.calls;
        h.view->Relayout();
        EXPECT_EQ(chords.calls, before + 1);
        // Eight quarters in 4/4 fill two bars, matching the two codes; the chords must be there
        // even when their names are hidden.
        ASSERT_EQ(h.view->Chords().size(), 2u);
        const QImage img = h.Picture();
        // Bar 1 starts at the fifth note.
        const int x = h.view->Layout().Entries()[4].left;
        // A strip as wide as one quarter along the top edge, above the notes, where the name of
        // bar 1 is drawn in green.
        const int ink = CountInk(img, QRect(x, 0, 46, 20), QColor(0, 110, 0));
        if (show) {
            EXPECT_GT(ink, 3);
        } else {
            EXPECT_EQ(ink, 0);
        }
    }
}

TEST(ScoreViewTest, ChordNameOptionIsReadAndWrittenInTheProfile)
{
    QTemporaryDir dir;
    CProfile profile = CProfile::AtPath(dir.filePath("VxRingtone.ini").toStdString());
    {
        // The inner block destroys the first view before the profile is read, so the stored value
        // has to come from the profile and not from a view that is still alive.
        ViewHarness h(*QuarterNotes(1), {300, 240}, nullptr, &profile);
        EXPECT_TRUE(h.view->IsShowChordNames());  // default
        h.view->SetShowChordNames(false);
    }
    // The fallback of -1 tells a stored 0 from an entry that was never written.
    EXPECT_EQ(profile.GetProfileInt("ScoreView", "ShowCodeName", -1), 0);
    ViewHarness h(*QuarterNotes(1), {300, 240}, nullptr, &profile);
    EXPECT_FALSE(h.view->IsShowChordNames());
}

TEST(ScoreViewTest, OffscreenAndDirectPaintingGiveTheSamePicture)
{
    RangePhone phone(60, 72);
    // The notes bring all three colourings into one picture: 60 is playable, 74 is out of range
    // but selected, and 45 and 47 are out of range.
    ViewHarness h(*MakeSong({{1, 60}, {4, 74, CNote::attrStaccato}, {7, -1}, {9, 45, CNote::attrTie}, {9, 47}}),
                  {500, 240}, &phone);
    h.editor->SetSelection(1, 2);
    ASSERT_TRUE(h.editor->IsOffscreenPaint());
    const QImage offscreen = h.Picture();
    // The switch is made in the editor, and the view must follow it. Both ways of painting have to
    // agree in every pixel, so there is no tolerance.
    h.editor->ToggleOffscreenPaint();
    EXPECT_FALSE(h.view->IsOffscreenPaint());
    const QImage direct = h.Picture();
    h.editor->ToggleOffscreenPaint();
    EXPECT_TRUE(h.view->IsOffscreenPaint());
    EXPECT_TRUE(offscreen == direct);
}

TEST(ScoreViewTest, PaintingAScrolledClipMatchesTheFullPicture)
{
    ViewHarness h(*QuarterNotes(60, 64), {400, 240});
    // Note 30 starts at 1498, far outside the 400 window, so this scrolls the view and the clip
    // has to be matched to shifted layout positions.
    h.editor->SetSelection(30, 33);
    const QImage full = h.Picture();
    // Paint only a strip and compare it with the same strip of the full picture.
    QImage part(h.view->size(), QImage::Format_ARGB32_Premultiplied);
    part.fill(Qt::gray);
    // Neither edge, 137 nor 198, is a multiple of the 30-pixel column, so the strip may cut
    // through glyphs.
    const QRect strip(137, 0, 61, 240);
    // render() puts the region's top left corner at the given offset, so passing the strip's own
    // corner keeps its pixels at the same coordinates as in the full picture.
    h.view->render(&part, strip.topLeft(), QRegion(strip));
    EXPECT_TRUE(part.copy(strip) == full.copy(strip));
}

}  // namespace

namespace {

TEST(ScoreViewTest, EditorWithoutTracksShowsAnEmptyStaffAndIgnoresClicks)
{
    // Built by hand because ViewHarness needs a song, and its Track() would dereference a null
    // pointer here. The editor is declared first so that it outlives the view.
    CScoreEditor editor;  // no track, current track -1
    CScoreView view(&editor, nullptr, nullptr, nullptr);
    editor.SetView(&view);
    view.resize(300, 240);
    view.Relayout();
    EXPECT_EQ(view.Layout().Count(), 0);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 100), view.mapToGlobal(QPointF(100, 100)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &press);
    EXPECT_EQ(view.FirstColumn(), 0);
    QImage img(view.size(), QImage::Format_ARGB32_Premultiplied);
    view.render(&img);
    // The top line of the upper staff: the first ledger line above it is at 72 and lines are 8
    // apart, so 72 + 8 = 80.
    EXPECT_EQ(img.pixelColor(200, 80), QColor(Qt::black));  // staff line
    editor.SetView(nullptr);
}

}  // namespace
