/*
 * Shows one month as a grid of days and turns mouse, keyboard and drag input on it into signals
 * for its host. Items come in through AddItem; edits, drops, cut and paste only go out as requests
 * and never change the item list here. Painting, hit testing and the queries about drawn items
 * share CellRect and LayoutDay, so a click finds what was painted there. The current day decides
 * which month is shown, and the anchor day is the end of the day selection that stays put. Day
 * marks override the weekday colours; they are read at construction and stored after each change.
 */
#include "calendarviews/VxxCalendar.h"

#include "core/CodePage.h"
#include "core/Profile.h"
#include "ui/ControlId.h"
#include "ui/SettingsSave.h"
#include "vxext/SpecChar.h"

#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <sstream>

namespace {

// Six weeks are the most a month can touch: 31 days starting on a Saturday need 6 + 31 = 37 cells,
// more than five rows hold.
constexpr int kGridRows = 6;
constexpr int kGridColumns = 7;
const char* const kCalMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};
// Indexed by grid column, so the order must agree with FirstGridDay, which puts a Sunday in column
// 0.
const char* const kCalWeekdayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Packs the decimal digits: 9 March 2024 becomes 20240309. The same number is used in the stored
// marks and in the drag data, so changing it would make saved marks unreadable.
int32_t CalDateKey(const QDate& d)
{
    return d.year() * 10000 + d.month() * 100 + d.day();
}

// Takes the digits apart again. A number that is no calendar day, such as 20240230, gives an
// invalid QDate, which LoadMarks relies on to drop bad entries.
QDate CalDateOfKey(int32_t key)
{
    return QDate(key / 10000, key / 100 % 100, key % 100);
}

} // namespace

CVxxCalendar::CVxxCalendar(QWidget* parent) : QWidget(parent)
{
    SetControlId(this, kControlId);
    setObjectName(QStringLiteral("VxxCalendar"));
    // Focus by click as well as by Tab, so the arrow keys work right after a day is clicked.
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // Without tracking, move events come only while a button is held, which is all the drag
    // detection needs.
    setMouseTracking(false);
    m_current = m_anchor = QDate::currentDate();
    // Red is in the lowest byte, as DayColor reads it; the top byte is not used for drawing.
    m_colors = {0x02FFFFFF, 0x02FFC0C0, 0x02C0C0FF, 0x02C0C0FF};
    LoadMarks();
}

CVxxCalendar::~CVxxCalendar() = default;

// ---- properties ----

bool CVxxCalendar::InYears(const QDate& day) const
{
    // Both end years are included. SetDate and SelectDay check here before they move m_current.
    return day.isValid() && day.year() >= m_nFirstYear && day.year() <= m_nLastYear;
}

// A day outside the year range is ignored, not moved to the nearest allowed one. Both ends of the
// day selection collapse onto the new day, and no DateChanged is sent, unlike in SelectDay.
void CVxxCalendar::SetDate(const QDateTime& date)
{
    const QDate day = date.date();
    if (!InYears(day))
        return;
    m_current = m_anchor = day;
    m_selectedItems.clear();
    Redraw();
}

// DrawWallpaper centres the picture for 0, tiles it for 1 and stretches it for 2; other values are
// brought into that range.
void CVxxCalendar::SetWallpaperStyle(int16_t style)
{
    m_nStyle = std::clamp<int16_t>(style, 0, 2);
    Redraw();
}

// A percentage that becomes the picture's opacity, so 50 is painted at 0.5.
void CVxxCalendar::SetWallpaperDensity(int density)
{
    m_nDensity = std::clamp(density, 0, 100);
    Redraw();
}

// Stored without a range check, because Draw falls back to plain text for types outside the
// pictograph range.
void CVxxCalendar::SetSpecCharType(int type)
{
    m_nSpecCharType = type;
    Redraw();
}

void CVxxCalendar::SetShowTime(bool show)
{
    m_bShowTime = show;
    Redraw();
}

void CVxxCalendar::SetColor(DayKind kind, int color)
{
    m_colors[size_t(kind)] = color;
    Redraw();
}

// Example: 0x02FFC0C0 gives red C0, green C0 and blue FF, a light blue.
QColor CVxxCalendar::DayColor(DayKind kind) const
{
    const int c = m_colors[size_t(kind)];
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// ---- methods ----

void CVxxCalendar::RemoveAllItems()
{
    m_items.clear();
    // The selection holds item indexes, which would otherwise outlive the items they refer to.
    m_selectedItems.clear();
    Redraw();
}

// The index is the caller's own number for the item, not its position in m_items; selection, drag
// data and signals hand it back. The order of the calls is the order of the lines within a day.
void CVxxCalendar::AddItem(int index, const QDateTime& begin, const QDateTime& end, const QString& title,
                           const QString& contents, bool allDay)
{
    m_items.push_back({index, begin, end, title, contents, allDay});
    Redraw();
}

// A plain flag, not a counter: one nonzero call ends the hold however often it was set. That call
// repaints once for whatever changed in between.
void CVxxCalendar::SetRedraw(int flag)
{
    m_bRedraw = flag != 0;
    if (m_bRedraw)
        update();
}

// While painting is held back the request is dropped, not queued; SetRedraw makes up for it later.
void CVxxCalendar::Redraw()
{
    if (m_bRedraw)
        update();
}

// Drags items without a pressed day, so the source in the data is 0. Returns 1 if a target took
// the items, and 0 if the drag was refused or cancelled, the list is empty or the control is
// read-only.
int16_t CVxxCalendar::StartDrag(const std::vector<int>& indexes)
{
    if (m_bReadOnly || indexes.empty())
        return 0;
    const Qt::DropAction action = ExecDrag(MakeDragData(QDate(), indexes), Qt::CopyAction | Qt::MoveAction);
    return action == Qt::IgnoreAction ? 0 : 1;
}

// The drag takes ownership of the data. exec returns only when the drag is over and handles events
// meanwhile, so other methods of this control, dropEvent included, can run before it does.
Qt::DropAction CVxxCalendar::ExecDrag(QMimeData* mime, Qt::DropActions actions)
{
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    return drag->exec(actions, Qt::MoveAction);
}

// Writes the source day, a semicolon and the item indexes: items 4 and 7 from 9 March 2024 give
// "20240309;4,7", and without a valid day "0;4,7".
QMimeData* CVxxCalendar::MakeDragData(const QDate& source, const std::vector<int>& indexes) const
{
    std::ostringstream text;
    text << (source.isValid() ? CalDateKey(source) : 0) << ';';
    for (size_t i = 0; i < indexes.size(); ++i)
        text << (i ? "," : "") << indexes[i];
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kDragMimeType), QByteArray::fromStdString(text.str()));
    return mime;
}

// The whole text is parsed before anything is sent, so one bad number rejects the drop completely.
// A list with nothing after the semicolon is rejected too, since splitting it yields one empty
// part that is no number.
bool CVxxCalendar::DropOnDay(const QMimeData& mime, const QDate& day, bool copy)
{
    const QString type = QString::fromLatin1(kDragMimeType);
    if (m_bReadOnly || !day.isValid() || !mime.hasFormat(type))
        return false;
    // Our own bytes, but read as outside data: numbers only, at most one per document item.
    const QByteArray data = mime.data(type);
    const int semicolon = data.indexOf(';');
    if (semicolon < 0 || data.size() > 200000)
        return false;
    bool ok = false;
    const int source = data.left(semicolon).toInt(&ok);
    if (!ok)
        return false;
    std::vector<int> indexes;
    for (const QByteArray& part : data.mid(semicolon + 1).split(',')) {
        const int index = part.toInt(&ok);
        if (!ok || index < 0)
            return false;
        indexes.push_back(index);
    }
    // Zero means the drag had no source day; receivers then get an invalid date and time as the
    // source.
    const QDate sourceDay = source == 0 ? QDate() : CalDateOfKey(source);
    // Moving or copying the items is left to the receiver; the last argument is 1 for a copy.
    Q_EMIT ItemsDropped(QDateTime(sourceDay, QTime(0, 0)), QDateTime(day, QTime(0, 0)), int(indexes.size()),
                        indexes, int16_t(copy ? 1 : 0));
    return true;
}

// 1 makes the selected days holidays, -1 makes them working days, with both ends of the selection
// included. Zero is refused because an unmarked day is one without an entry; ResetHolidays takes
// entries out.
void CVxxCalendar::MarkSelectedDays(int16_t kind)
{
    if (kind != 1 && kind != -1)
        return;
    for (QDate d = GetSelectionStart(); d <= GetSelectionEnd(); d = d.addDays(1))
        m_marks[CalDateKey(d)] = kind;
    StoreMarks();
    Redraw();
}

// Nonzero drops all marks, zero only those in the selection. The days then get their colour from
// the weekday again.
void CVxxCalendar::ResetHolidays(int16_t all)
{
    if (all) {
        m_marks.clear();
    } else {
        for (QDate d = GetSelectionStart(); d <= GetSelectionEnd(); d = d.addDays(1))
            m_marks.erase(CalDateKey(d));
    }
    StoreMarks();
    Redraw();
}

// Months count from 1 here, while the array starts at 0. An empty name means no picture for that
// month.
void CVxxCalendar::SetMonthWallpaper(int16_t month, const QString& file)
{
    if (month < 1 || month > 12)
        return;
    m_wallpapers[size_t(month - 1)] = file;
    Redraw();
}

// Reads text such as "20240101:1,20240106:-1". A broken entry is skipped on its own and the rest
// still loads: atoi turns text without digits into 0, which is neither a valid day nor an accepted
// mark.
void CVxxCalendar::LoadMarks()
{
    m_marks.clear();
    const std::string text = CProfile(kProfileName).GetProfileString(kMarkSection, "Marks");
    std::istringstream in(text);
    std::string entry;
    while (std::getline(in, entry, ',')) {
        const size_t colon = entry.find(':');
        if (colon == std::string::npos)
            continue;
        const QDate day = CalDateOfKey(std::atoi(entry.substr(0, colon).c_str()));
        const int mark = std::atoi(entry.substr(colon + 1).c_str());
        if (day.isValid() && (mark == 1 || mark == -1))
            m_marks[CalDateKey(day)] = mark;
    }
}

// Writes the complete list in the form LoadMarks reads, replacing the stored one, so removed marks
// disappear from the profile as well.
void CVxxCalendar::StoreMarks() const
{
    std::string text;
    for (const auto& [key, mark] : m_marks)
        text += (text.empty() ? "" : ",") + std::to_string(key) + ":" + std::to_string(mark);
    // The user's own holidays: on disk at once.
    CProfile profile(kProfileName);
    profile.WriteProfileString(kMarkSection, "Marks", text);
    VxSaveSettings(window());
}

int CVxxCalendar::GetDayMark(const QDate& day) const
{
    const auto it = m_marks.find(CalDateKey(day));
    return it == m_marks.end() ? 0 : it->second;
}

// A mark wins over the weekday: a Sunday marked -1 is a normal day, and a Wednesday marked 1 is a
// holiday.
CVxxCalendar::DayKind CVxxCalendar::GetDayKind(const QDate& day) const
{
    const int mark = GetDayMark(day);
    if (mark == 1)
        return holiday;
    if (mark == -1)
        return normalDay;
    switch (day.dayOfWeek()) {
    case Qt::Sunday: return sunday;
    case Qt::Saturday: return saturday;
    default: return normalDay;
    }
}

// Example: an item from 22:00 on the 9th to 00:00 on the 10th covers only the 9th, while one that
// begins and ends at 00:00 on the 10th stays on the 10th.
bool CVxxCalendar::CoversDay(const CalendarEntry& item, const QDate& day)
{
    const QDate first = item.begin.date();
    QDate last = item.end.date();
    // An end at midnight belongs to the day before, unless the item has no length.
    if (item.end.time() == QTime(0, 0) && item.end > item.begin)
        last = last.addDays(-1);
    // An item whose end lies before its begin still shows on its first day.
    return first <= day && day <= std::max(first, last);
}

// Counts items whether or not they fit into the cell; ItemsDrawnOn returns only those with a
// visible line.
std::vector<int> CVxxCalendar::ItemsOn(const QDate& day) const
{
    std::vector<int> indexes;
    for (const CalendarEntry& item : m_items)
        if (CoversDay(item, day))
            indexes.push_back(item.index);
    return indexes;
}

// Cells run from 0 to 41, left to right and then down; a day off the grid gives -1.
int CVxxCalendar::CellOf(const QDate& day) const
{
    const qint64 cell = FirstGridDay().daysTo(day);
    return cell >= 0 && cell < kGridRows * kGridColumns ? int(cell) : -1;
}

// Repeats the layout for the present widget size and font, so the answer can change after a
// resize. The hidden count is optional and is set to 0 even for a day off the grid.
std::vector<int> CVxxCalendar::ItemsDrawnOn(const QDate& day, int* pHidden) const
{
    std::vector<int> indexes;
    if (pHidden)
        *pHidden = 0;
    const int cell = CellOf(day);
    if (cell < 0)
        return indexes;
    const DayLayout layout = LayoutDay(CellRect(rect(), cell), day, fontMetrics());
    for (const ItemLine& line : layout.lines)
        indexes.push_back(line.index);
    if (pHidden)
        *pHidden = layout.hidden;
    return indexes;
}

// Empty when the day is off the grid or all its items fit.
QRect CVxxCalendar::MoreMarkRect(const QDate& day) const
{
    const int cell = CellOf(day);
    if (cell < 0)
        return {};
    const DayLayout layout = LayoutDay(CellRect(rect(), cell), day, fontMetrics());
    return layout.hidden > 0 ? layout.more : QRect();
}

// ---- layout ----

QDate CVxxCalendar::FirstGridDay() const
{
    const QDate first(m_current.year(), m_current.month(), 1);
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, and the remainder turns Sunday into 0.
    // Example: 1 March 2024 is a Friday, 5, so the grid starts on 25 February.
    return first.addDays(-(first.dayOfWeek() % 7));  // the Sunday on or before the 1st
}

// Height of one header band. There are two, the month title and the weekday names, hence the
// doubled value in CellRect.
int CVxxCalendar::TitleHeight() const
{
    return fontMetrics().height() + 8;
}

// Whole-number division keeps the cells equal and leaves the remainder blank at the right and
// bottom: a width of 703 gives cells of 100 and 3 spare pixels. Cell 9 is row 1, column 2.
QRect CVxxCalendar::CellRect(const QRect& area, int cell) const
{
    const int top = area.top() + 2 * TitleHeight();
    const int w = area.width() / kGridColumns;
    const int h = (area.bottom() + 1 - top) / kGridRows;
    const int row = cell / kGridColumns, col = cell % kGridColumns;
    return QRect(area.left() + col * w, top + row * h, w, h);
}

// Gives an invalid date for the header bands and the spare strips at the edges, so callers must
// test the result.
QDate CVxxCalendar::DayAt(const QPoint& pos) const
{
    for (int cell = 0; cell < kGridRows * kGridColumns; ++cell)
        if (CellRect(rect(), cell).contains(pos))
            return FirstGridDay().addDays(cell);
    return {};
}

// Stacks one line per item below the day number, in list order, for as long as a full line fits.
// Draw and ItemAt both rely on it, so a change here moves the painted lines and the clickable
// areas together.
CVxxCalendar::DayLayout CVxxCalendar::LayoutDay(const QRect& cell, const QDate& day, const QFontMetrics& fm) const
{
    DayLayout layout;
    const int top = cell.top() + fm.height() + 2;
    int y = top;
    int count = 0;
    for (const CalendarEntry& item : m_items) {
        if (!CoversDay(item, day))
            continue;
        ++count;
        // Goes on instead of stopping, because the items that no longer fit must still be counted.
        if (y + fm.height() > cell.bottom())
            continue;
        layout.lines.push_back({QRect(cell.left() + 2, y, cell.width() - 4, fm.height()), item.index});
        y += fm.height();
    }
    // Example: with four items and room for two lines, hidden is first 2; the second line then
    // becomes the mark and hidden rises to 3, so one title and "+3" are shown.
    layout.hidden = count - int(layout.lines.size());
    if (layout.hidden > 0) {
        // The last line gives way to the mark; a cell without item lines puts it beside its number.
        if (layout.lines.empty()) {
            layout.more = QRect(cell.left() + cell.width() / 2, cell.top() + 1, cell.width() / 2 - 3, fm.height());
        } else {
            layout.more = layout.lines.back().rect;
            layout.lines.pop_back();
            ++layout.hidden;
        }
    }
    return layout;
}

// Gives -1 for the day number, free space and the "+n" mark, since only item lines are tested.
int CVxxCalendar::ItemAt(const QPoint& pos) const
{
    const QDate day = DayAt(pos);
    if (!day.isValid())
        return -1;
    const int cell = int(FirstGridDay().daysTo(day));
    for (const ItemLine& line : LayoutDay(CellRect(rect(), cell), day, fontMetrics()).lines)
        if (line.rect.contains(pos))
            return line.index;
    return -1;
}

// ---- drawing ----

void CVxxCalendar::DrawWallpaper(QPainter& painter, const QRect& grid) const
{
    const QString& file = m_wallpapers[size_t(m_current.month() - 1)];
    if (file.isEmpty())
        return;
    // A picture that failed to load is cached as well, so a missing file is not tried again at
    // each repaint.
    auto it = m_pictures.find(file);
    if (it == m_pictures.end()) {
        if (m_pictures.size() >= 24)  // a month's worth of previews at most
            m_pictures.clear();
        it = m_pictures.emplace(file, QImage(file)).first;
    }
    const QImage& picture = it->second;
    if (picture.isNull())
        return;
    painter.save();
    // A centred picture may be larger than the grid; the clip keeps it off the headers.
    painter.setClipRect(grid);
    painter.setOpacity(m_nDensity / 100.0);
    if (m_nStyle == 1) {
        painter.drawTiledPixmap(grid, QPixmap::fromImage(picture));
    } else if (m_nStyle == 2) {
        painter.drawImage(grid, picture);
    } else {
        // Lays the centre of the unscaled picture on the centre of the grid.
        const QRect at(QPoint(0, 0), picture.size());
        painter.drawImage(at.translated(grid.center() - at.center()), picture);
    }
    painter.restore();
}

// Paints from back to front, so the order of the steps matters. It works on the given area rather
// than on the widget's own rectangle, which lets paintEvent and Print share it.
void CVxxCalendar::Draw(QPainter& painter, const QRect& area) const
{
    painter.fillRect(area, palette().color(QPalette::Window));
    const QFontMetrics fm(painter.font());
    const int th = TitleHeight();
    const QRect title(area.left(), area.top(), area.width(), th);
    QFont bold = painter.font();
    bold.setBold(true);
    painter.save();
    painter.setFont(bold);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(title, Qt::AlignCenter,
                     QStringLiteral("%1 %2").arg(QString::fromLatin1(kCalMonthNames[m_current.month() - 1])).arg(m_current.year()));
    painter.restore();
    // Built from the outer cells, so the wallpaper leaves out the spare strips that CellRect
    // cannot distribute.
    const QRect lastCell = CellRect(area, kGridRows * kGridColumns - 1);
    const QRect grid(CellRect(area, 0).topLeft(), lastCell.bottomRight());
    for (int c = 0; c < kGridColumns; ++c) {
        const QRect head(CellRect(area, c).left(), area.top() + th, CellRect(area, c).width(), th);
        painter.drawText(head, Qt::AlignCenter, QString::fromLatin1(kCalWeekdayNames[c]));
    }
    const QDate first = FirstGridDay();
    // The day colours get a pass of their own before the wallpaper; filled in the loop below, they
    // would cover the picture.
    for (int cell = 0; cell < kGridRows * kGridColumns; ++cell)
        painter.fillRect(CellRect(area, cell), DayColor(GetDayKind(first.addDays(cell))));
    DrawWallpaper(painter, grid);

    const CSpecChar specChar(m_nSpecCharType);
    const bool pictographs = m_nSpecCharType >= CSpecChar::DoCoMo && m_nSpecCharType <= CSpecChar::DdiPocket;
    for (int cell = 0; cell < kGridRows * kGridColumns; ++cell) {
        const QDate day = first.addDays(cell);
        const QRect r = CellRect(area, cell);
        // Comparing the month alone is enough, because 42 days never reach the same month of
        // another year.
        const bool inMonth = day.month() == m_current.month();
        const bool selected = day >= GetSelectionStart() && day <= GetSelectionEnd();
        if (selected) {
            QColor sel = palette().color(QPalette::Highlight);
            // Half transparent, so the day colour and the wallpaper still show through.
            sel.setAlpha(90);
            painter.fillRect(r, sel);
        }
        painter.setPen(QColor(160, 160, 160));
        // One pixel less in each direction, because drawRect draws its right and bottom lines just
        // outside the rectangle.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.setPen(inMonth ? palette().color(QPalette::WindowText) : QColor(150, 150, 150));
        QRect number = r.adjusted(3, 1, -3, 0);
        number.setHeight(fm.height());
        painter.drawText(number, Qt::AlignLeft | Qt::AlignVCenter, QString::number(day.day()));
        // Only days with a mark get a letter; an ordinary Sunday shows its colour alone.
        if (const int mark = GetDayMark(day)) {
            painter.drawText(number, Qt::AlignRight | Qt::AlignVCenter, mark > 0 ? QStringLiteral("H") : QStringLiteral("W"));
        }
        if (day == m_current && hasFocus()) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
            painter.drawRect(r.adjusted(1, 1, -2, -2));
        }
        const DayLayout layout = LayoutDay(r, day, fm);
        if (layout.hidden > 0) {
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(layout.more, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("+%1").arg(layout.hidden));
        }
        for (const ItemLine& line : layout.lines) {
            const auto it = std::find_if(m_items.begin(), m_items.end(),
                                         [&](const CalendarEntry& e) { return e.index == line.index; });
            if (it == m_items.end())
                continue;
            QString text = it->title;
            // On the later days of a longer item the start time would mislead, so only the title
            // is shown there.
            if (m_bShowTime && !it->allDay && it->begin.date() == day)
                text = it->begin.time().toString(QStringLiteral("HH:mm")) + QLatin1Char(' ') + text;
            // One line per item: the text ends at the first line break, and the carriage return of
            // a Windows line ending is removed.
            text = text.section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('\r'));
            const bool chosen = std::find(m_selectedItems.begin(), m_selectedItems.end(), line.index) != m_selectedItems.end();
            if (chosen)
                painter.fillRect(line.rect, palette().color(QPalette::Highlight));
            painter.setPen(chosen ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::WindowText));
            const QString shown = fm.elidedText(text, Qt::ElideRight, line.rect.width());
            if (pictographs)
                specChar.DrawSpecialText(painter, line.rect, cp932::FromUtf8(shown.toStdString()),
                                         Qt::AlignLeft | Qt::AlignVCenter);
            else
                painter.drawText(line.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        }
    }
}

// With painting held back nothing is drawn, even if the system asks for it; SetRedraw requests a
// new paint when the hold ends.
void CVxxCalendar::paintEvent(QPaintEvent*)
{
    if (!m_bRedraw)
        return;
    QPainter painter(this);
    Draw(painter, rect());
}

// Does not look at the redraw flag, so printing also works while screen painting is held back. The
// caller's painter gets its clip and pen back.
void CVxxCalendar::Print(QPainter& painter, const QRect& rect)
{
    painter.save();
    painter.setClipRect(rect);
    Draw(painter, rect);
    painter.restore();
}

// ---- input ----

void CVxxCalendar::SelectDay(const QDate& day, bool extend)
{
    if (!InYears(day))
        return;
    const bool changed = day != m_current;
    m_current = day;
    // When extending, the anchor stays, so the selection grows or shrinks from the day where it
    // began.
    if (!extend)
        m_anchor = day;
    update();
    // A plain click on the day that is already current only repaints.
    if (changed || extend)
        Q_EMIT DateChanged();
}

void CVxxCalendar::mousePressEvent(QMouseEvent* event)
{
    m_pressPos = event->position().toPoint();
    // Cleared before any early return, so a right click or a press outside the grid cannot start a
    // drag with the item of an earlier press.
    m_nPressItem = -1;
    if (event->button() != Qt::LeftButton)
        return;
    const QDate day = DayAt(m_pressPos);
    if (!day.isValid())
        return;
    const int item = ItemAt(m_pressPos);
    m_nPressItem = item;
    if (item >= 0) {
        if (event->modifiers() & Qt::ControlModifier) {
            const auto it = std::find(m_selectedItems.begin(), m_selectedItems.end(), item);
            if (it == m_selectedItems.end())
                m_selectedItems.push_back(item);
            else
                m_selectedItems.erase(it);
        } else if (std::find(m_selectedItems.begin(), m_selectedItems.end(), item) == m_selectedItems.end()) {
            // Only an item not yet selected replaces the selection; pressing one that is selected
            // keeps them all, so several can be dragged together.
            m_selectedItems = {item};
        }
    } else {
        m_selectedItems.clear();
    }
    // Comes after the item selection is settled, so a DateChanged handler sees the new one.
    SelectDay(day, (event->modifiers() & Qt::ShiftModifier) != 0);
}

void CVxxCalendar::mouseMoveEvent(QMouseEvent* event)
{
    if (m_bReadOnly || m_nPressItem < 0 || !(event->buttons() & Qt::LeftButton))
        return;
    if ((event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    // The day where the button went down, not the one the pointer has reached by now.
    const QDate source = DayAt(m_pressPos);
    // Reset before the drag starts, so further moves of the same press do not start a second one.
    m_nPressItem = -1;
    // Can be empty although an item was pressed, as a Ctrl press takes a selected item out.
    if (!m_selectedItems.empty())
        ExecDrag(MakeDragData(source, m_selectedItems), Qt::CopyAction | Qt::MoveAction);
}

void CVxxCalendar::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QDate day = DayAt(pos);
    if (!day.isValid() || m_bReadOnly)
        return;
    const int item = ItemAt(pos);
    if (item >= 0)
        Q_EMIT EditRequest(item);
    else
        Q_EMIT AddRequest(QDateTime(day, QTime(0, 0)));
}

// Accepting the override makes Qt deliver these keys to keyPressEvent instead of triggering a
// window shortcut with the same keys.
bool CVxxCalendar::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool own = key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut) ||
                         key->matches(QKeySequence::Paste) || key->key() == Qt::Key_Delete ||
                         key->key() == Qt::Key_Insert;
        if (own) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void CVxxCalendar::keyPressEvent(QKeyEvent* event)
{
    const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0;
    const auto move = [&](QDate to) { SelectDay(to, extend); };
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut) || event->key() == Qt::Key_Delete) {
        if (!m_bReadOnly && !m_selectedItems.empty()) {
            const bool cut = event->matches(QKeySequence::Cut);
            const bool copy = cut || event->matches(QKeySequence::Copy);
            const bool remove = cut || event->key() == Qt::Key_Delete;
            // Cut sends copy and remove, Copy only the first, Delete only the second.
            Q_EMIT TransferRequest(int(m_selectedItems.size()), m_selectedItems, int16_t(copy), int16_t(remove));
        }
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        if (!m_bReadOnly)
            Q_EMIT PasteRequest(QDateTime(m_current, QTime(0, 0)));
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left: move(m_current.addDays(-1)); break;
    case Qt::Key_Right: move(m_current.addDays(1)); break;
    case Qt::Key_Up: move(m_current.addDays(-7)); break;
    case Qt::Key_Down: move(m_current.addDays(7)); break;
    // addMonths falls back to the last day of a shorter month: 31 January plus one month is 28 or
    // 29 February.
    case Qt::Key_PageUp: move(m_current.addMonths(-1)); break;
    case Qt::Key_PageDown: move(m_current.addMonths(1)); break;
    case Qt::Key_Insert:
        if (!m_bReadOnly)
            Q_EMIT AddRequestByKey(QDateTime(m_current, QTime(0, 0)));
        break;
    // The base class leaves the key unaccepted, so it can reach the parent widget.
    default: QWidget::keyPressEvent(event); return;
    }
}

void CVxxCalendar::dragEnterEvent(QDragEnterEvent* event)
{
    if (!m_bReadOnly && event->mimeData()->hasFormat(QString::fromLatin1(kDragMimeType)))
        event->acceptProposedAction();
}

// The drag stays inside the control while the pointer crosses the headers, so the day is checked
// at each move.
void CVxxCalendar::dragMoveEvent(QDragMoveEvent* event)
{
    if (!m_bReadOnly && DayAt(event->position().toPoint()).isValid())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CVxxCalendar::dropEvent(QDropEvent* event)
{
    const bool copy = (event->modifiers() & Qt::ControlModifier) != 0;
    if (DropOnDay(*event->mimeData(), DayAt(event->position().toPoint()), copy)) {
        // Sets the action itself, so what the drag source gets back agrees with the copy flag in
        // the signal.
        event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
    }
}
