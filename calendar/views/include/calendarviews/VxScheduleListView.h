#pragma once
// The calendar program's item list: one row per document item (the row's item data points at
// the document's item; rows never own items), columns by what the current phone stores, the
// part of a cell the phone cannot store in red, rows beginning in the calendar's selected
// days in bold. Every change of items goes through the document.

#include "calendar/VxScheduleDoc.h"
#include "common/SpecListBase.h"

#include <QtGui/QFont>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CCommandRouter;
class CScheduleCapability;
class CScheduleColumnSet;
class CScheduleItem;
class QMenu;

// What the list view asks of the calendar view beside it.
class CScheduleCalendarLink {
public:
    virtual ~CScheduleCalendarLink() = default;
    // Shows date (YYYYMMDD); the calendar hands its selected days back through SetDateRange.
    virtual void GoToDate(int32_t date) = 0;
    // Starts the calendar control's drag of the document items at indexes.
    virtual void StartItemDrag(const std::vector<int>& indexes) = 0;
};

class CVxScheduleListView : public CSpecListBase, public CScheduleDocObserver {
public:
    static constexpr const char* kClipboardFormat = "VelantrixScheduleClipboard";
    static constexpr const char* kSection = "ScheduleList";
    static constexpr int kViewOnlyEdition = 10;
    static constexpr int kUnlimited = 2147483647;
    enum : unsigned {
        IDR_LIST_MENU = 102,
        IDR_LIST_MENU_VIEW_ONLY = 104,
        ID_ADD_NEW = 32783,
        ID_EDIT = 32782,
        ID_DELETE = 32781,
        ID_CUT = 57635,
        ID_COPY = 57634,
        ID_PASTE = 57637,
        ID_SELECT_ALL = 32803,
        ID_SELECT_COLUMNS = 32771,
        ID_SELECTED_DAY = 32796,
        ID_ALL_DATE = 32795,
        ID_REFRESH = 32814,
    };

    // The current device's capability record (null: none yet) and pictogram set.
    struct PhoneState {
        const CScheduleCapability* capability = nullptr;
        int specCharType = 0;
    };
    using PhoneSource = std::function<PhoneState()>;
    // Runs the item edit sheet on values; true on OK (values then hold the sheet's).
    using ItemEditor = std::function<bool(CScheduleItem& values, const std::string& caption, const QFont& font)>;

    // doc is not owned and outlives the view. appType: the edition (10 is view-only).
    CVxScheduleListView(CVxScheduleDoc* doc, int appType, QWidget* parent = nullptr);
    ~CVxScheduleListView() override;

    void SetPhoneSource(PhoneSource source) { m_phoneSource = std::move(source); }
    void SetItemEditor(ItemEditor editor) { m_editor = std::move(editor); }
    void SetCalendarLink(CScheduleCalendarLink* link) { m_pCalendar = link; }
    CCommandRouter* Router() const { return m_pRouter; }

    // ---- document ----
    void OnInitialUpdate() override;
    void OnUpdate(CScheduleDocObserver* sender, int hint) override;

    // ---- for the calendar view ----
    // The selected days, in either order (YYYYMMDD).
    void SetDateRange(int32_t start, int32_t end);
    // Pastes the clipboard's items so that each begins on date.
    void PasteAtDate(int32_t date);
    // The document items at indexes: copied to the clipboard when copy, removed when remove.
    void TransferItems(int count, const int* indexes, bool copy, bool remove);
    std::string GetClipboardFormat() const { return kClipboardFormat; }
    const QFont& GetListFont() const { return m_listFont; }

    // ---- commands ----
    void FillList();
    void OnAddNew();
    void OnEdit();
    void OnDelete();
    void OnCut();
    void OnCopy();
    void OnPaste();
    void OnSelectAll();
    void OnSelectColumns();
    void OnSelectedDay();
    void OnAllDate();
    void OnRefresh() { FillList(); }
    // The popup of menu 102, or 104 in the view-only edition (items carry their ids).
    QMenu* CreateContextMenu();

    // ---- state ----
    bool IsViewOnly() const { return m_bViewOnly; }
    bool IsDisplayAll() const { return m_bDisplayAll; }
    int GetSortState() const { return m_nSortState; }
    // 0 unsorted, +N ascending / -N descending on the N-th shown column; sorts the rows.
    void SetSortState(int state);
    CScheduleColumnSet* GetColumnSet() const { return m_pColumns.get(); }
    const std::vector<int32_t>& InRangeRows() { return BoldRows(); }
    CScheduleItem* ItemAt(int row) const;
    std::vector<int> SelectedRows() const;
    int GetSelectedCount() const { return int(SelectedRows().size()); }
    void SelectRow(int row, bool select);
    int FocusedRow() const;

    // ---- rules ----
    // -1, 0 or 1 for the column's comparison of a and b (ascending).
    static int CompareItems(const CScheduleItem& a, const CScheduleItem& b, unsigned stringId);
    // low <= begin <= high for low = the earlier day at 00:00:00, high = the later at 23:59:59.
    static bool IsInRange(const CScheduleItem& item, int32_t start, int32_t end);
    // Bytes of a cell of the column the phone stores; kUnlimited without a capability record.
    int GetMaxTextLength(unsigned stringId) const;
    std::string GetColumnText(const CScheduleItem& item, unsigned stringId) const;

    // The limit of the column's field (cell drawing asks it for every cell).
    int GetCellLimit(int row, int column, intptr_t itemData) const override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    void SetDisplayAll(bool all);
    void RegisterCommands();
    void SetRedraw(bool on);
    void HandOverSelection();
    void RecomputeInRange();
    void SetRowTexts(int row, const CScheduleItem& item);
    void SortRows();
    void UpdateSortImage();
    void AdjustColumnWidths();
    void SelectOnly(const std::vector<int>& rows);
    std::vector<CScheduleItem*> SelectedItems() const;
    bool CopyToClipboard(const std::vector<CScheduleItem*>& items) const;
    void RemoveSelected(const std::vector<CScheduleItem*>& items);
    // Inserts rows for items after the focused row (at the end without one) and selects only them.
    void InsertRowsSelected(const std::vector<CScheduleItem*>& items);
    void Paste(int32_t date);

    CVxScheduleDoc* m_pDoc;
    CCommandRouter* m_pRouter = nullptr;
    std::unique_ptr<CScheduleColumnSet> m_pColumns;
    const CScheduleCapability* m_pCapability = nullptr;
    PhoneSource m_phoneSource;
    ItemEditor m_editor;
    CScheduleCalendarLink* m_pCalendar = nullptr;
    QFont m_listFont;
    QFont m_boldFont;
    int32_t m_nRangeStart = 0;
    int32_t m_nRangeEnd = 0;
    bool m_bDisplayAll = true;
    bool m_bViewOnly = false;
    bool m_bRedraw = true;
    bool m_bSyncing = false;
    int m_nSortState = 1;
};
