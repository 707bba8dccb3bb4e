#pragma once
// The month calendar control: a month grid from 1900 to 2999 in four day-kind colours, item
// titles per day (with times and pictographs when asked), a wallpaper per month, day
// selection by click and Shift-click, holiday and weekday marks kept in the calendar's
// profile, item drags between days, clipboard keys, double-click requests, a read-only mode
// and printing into a rectangle. The program reaches it only through the members below
// (the control's numbered properties, methods and events).

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QMimeData;
class QPainter;

class CVxxCalendar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kControlId = 1016;
    // Profile of the day marks: "VxSchedule" / "Holidays" / "Marks" ("YYYYMMDD:1,YYYYMMDD:-1").
    static constexpr const char* kProfileName = "VxSchedule";
    static constexpr const char* kMarkSection = "Holidays";
    // MIME type of the control's own item drags ("<source YYYYMMDD or 0>;<index>,<index>...").
    static constexpr const char* kDragMimeType = "application/x-vxxcalendar-items";
    enum DayKind { normalDay, saturday, sunday, holiday };

    explicit CVxxCalendar(QWidget* parent = nullptr);
    ~CVxxCalendar() override;

    // ---- properties ----
    QDateTime GetDate() const { return QDateTime(m_current, QTime(0, 0)); }  // 1: current day
    void SetDate(const QDateTime& date);  // outside the years offered: ignored; raises no event
    int GetFirstYear() const { return m_nFirstYear; }  // 2
    void SetFirstYear(int year) { m_nFirstYear = year; }
    int GetLastYear() const { return m_nLastYear; }  // 3
    void SetLastYear(int year) { m_nLastYear = year; }
    QString GetCaption() const { return m_strCaption; }  // 4 (unused by the program)
    void SetCaption(const QString& caption) { m_strCaption = caption; }
    int16_t GetWallpaperStyle() const { return m_nStyle; }  // 5: 0 centre, 1 tile, 2 stretch
    void SetWallpaperStyle(int16_t style);
    int GetWallpaperDensity() const { return m_nDensity; }  // 6: 0 light .. 100 dark
    void SetWallpaperDensity(int density);
    int GetSpecCharType() const { return m_nSpecCharType; }  // 7
    void SetSpecCharType(int type);
    bool GetShowTime() const { return m_bShowTime; }  // 8
    void SetShowTime(bool show);
    QString GetClipboardFormat() const { return m_strClipboardFormat; }  // 9: a MIME type
    void SetClipboardFormat(const QString& mimeType) { m_strClipboardFormat = mimeType; }
    // 10-13: colours, red in the low byte, then green and blue; high byte 2 marks palette-relative.
    int GetSundayColor() const { return m_colors[sunday]; }
    void SetSundayColor(int color) { SetColor(sunday, color); }
    int GetSaturdayColor() const { return m_colors[saturday]; }
    void SetSaturdayColor(int color) { SetColor(saturday, color); }
    int GetHolidayColor() const { return m_colors[holiday]; }
    void SetHolidayColor(int color) { SetColor(holiday, color); }
    int GetNormalColor() const { return m_colors[normalDay]; }
    void SetNormalColor(int color) { SetColor(normalDay, color); }
    bool GetReadOnly() const { return m_bReadOnly; }  // 23
    void SetReadOnly(bool readOnly) { m_bReadOnly = readOnly; }
    int GetLcid() const { return m_nLcid; }  // 24
    void SetLcid(int lcid) { m_nLcid = lcid; }

    // ---- methods ----
    void RemoveAllItems();  // 14
    void Print(QPainter& painter, const QRect& rect);  // 15
    // 17: index is the item's position in the document's list; texts are shown as given. An
    // all-day item is drawn without a time.
    void AddItem(int index, const QDateTime& begin, const QDateTime& end, const QString& title,
                 const QString& contents, bool allDay = false);
    void SetRedraw(int flag);  // 18: 0 stops redrawing, 1 resumes
    // 19: drags the items at indexes (source day 0); 1 when they were dropped, else 0.
    int16_t StartDrag(const std::vector<int>& indexes);
    void MarkSelectedDays(int16_t kind);  // 20: 1 holiday, -1 weekday (other values: ignored)
    void SetMonthWallpaper(int16_t month, const QString& file);  // 21: month 1-12; empty clears
    void ResetHolidays(int16_t all);  // 22: 1 every day, 0 the selected days

    // ---- state for the view and tests ----
    DayKind GetDayKind(const QDate& day) const;
    // 1 holiday, -1 weekday, 0 standard.
    int GetDayMark(const QDate& day) const;
    QDate GetSelectionStart() const { return std::min(m_anchor, m_current); }
    QDate GetSelectionEnd() const { return std::max(m_anchor, m_current); }
    QString GetMonthWallpaper(int month) const { return month >= 1 && month <= 12 ? m_wallpapers[size_t(month - 1)] : QString(); }
    int GetItemCount() const { return int(m_items.size()); }
    // Document indexes of the items on day, in the order they were added. An item is on the
    // days from its begin to its end; an end at 00:00 after the begin ends the day before.
    std::vector<int> ItemsOn(const QDate& day) const;
    // The items drawn in day's cell of the shown month (empty when the grid does not hold the
    // day); *pHidden gets the number the cell has no room for, shown as a "+n" mark.
    std::vector<int> ItemsDrawnOn(const QDate& day, int* pHidden = nullptr) const;
    // Where day's "+n" mark is drawn; invalid when the cell shows all its items.
    QRect MoreMarkRect(const QDate& day) const;
    const std::vector<int>& SelectedItems() const { return m_selectedItems; }
    // The day of the grid cell at pos; invalid outside the grid.
    QDate DayAt(const QPoint& pos) const;
    // Drops the control's own drag data on day (event 5); false for data it does not know.
    bool DropOnDay(const QMimeData& mime, const QDate& day, bool copy);

Q_SIGNALS:
    void DateChanged();                                  // 1
    void EditRequest(int index);                         // 2
    void AddRequest(const QDateTime& day);               // 3: double-click on a day
    void AddRequestByKey(const QDateTime& day);          // 4: Insert
    void ItemsDropped(const QDateTime& source, const QDateTime& target, int count, const std::vector<int>& indexes,
                      int16_t copy);                     // 5
    void PasteRequest(const QDateTime& day);             // 6
    void TransferRequest(int count, const std::vector<int>& indexes, int16_t copy, int16_t remove);  // 7

protected:
    // Runs a drag of mime; the action that ended it. Tests replace it.
    virtual Qt::DropAction ExecDrag(QMimeData* mime, Qt::DropActions actions);

    // Takes its editing and moving keys before the window's shortcuts see them.
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct CalendarEntry {
        int index;
        QDateTime begin;
        QDateTime end;
        QString title;
        QString contents;
        bool allDay = false;
    };
    struct ItemLine {
        QRect rect;
        int index;
    };
    struct DayLayout {
        std::vector<ItemLine> lines;
        int hidden = 0;
        QRect more;  // the "+n" mark's place when hidden > 0
    };
    static bool CoversDay(const CalendarEntry& item, const QDate& day);
    void SetColor(DayKind kind, int color);
    QColor DayColor(DayKind kind) const;
    QDate FirstGridDay() const;
    // Grid geometry inside area: title band, weekday band and 6 x 7 cells.
    QRect CellRect(const QRect& area, int cell) const;
    int TitleHeight() const;
    DayLayout LayoutDay(const QRect& cell, const QDate& day, const QFontMetrics& fm) const;
    // The grid cell of day in the shown month, or -1.
    int CellOf(const QDate& day) const;
    void Draw(QPainter& painter, const QRect& area) const;
    void DrawWallpaper(QPainter& painter, const QRect& grid) const;
    int ItemAt(const QPoint& pos) const;
    void SelectDay(const QDate& day, bool extend);
    bool InYears(const QDate& day) const;
    void LoadMarks();
    void StoreMarks() const;
    QMimeData* MakeDragData(const QDate& source, const std::vector<int>& indexes) const;
    void Redraw();

    QDate m_current;
    QDate m_anchor;
    int m_nFirstYear = 1900;
    int m_nLastYear = 2999;
    QString m_strCaption;
    int16_t m_nStyle = 0;
    int m_nDensity = 50;
    int m_nSpecCharType = 0;
    bool m_bShowTime = true;
    QString m_strClipboardFormat;
    std::array<int, 4> m_colors{};
    bool m_bReadOnly = false;
    int m_nLcid = 1033;
    bool m_bRedraw = true;
    std::vector<CalendarEntry> m_items;
    std::vector<int> m_selectedItems;
    std::array<QString, 12> m_wallpapers;
    mutable std::map<QString, QImage> m_pictures;  // read once per file
    std::map<int32_t, int> m_marks;                // YYYYMMDD -> 1 / -1
    QPoint m_pressPos;
    int m_nPressItem = -1;
};
