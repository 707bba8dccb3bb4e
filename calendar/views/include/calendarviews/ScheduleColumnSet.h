#pragma once
// The list view's columns: which item fields exist as columns, which of them the current
// phone stores and which the user shows. The visible flags live in the profile
// ("ScheduleList" / "Column<index>") and are written back when the set ends.

#include <string>
#include <vector>

class CScheduleCapability;

struct CScheduleColumn {
    unsigned nStringId = 0;  // title's string id; the column's identity
    std::string strTitle;
    bool bAlwaysShown = false;
    bool bSupported = false;
    bool bVisible = false;
};

class CScheduleColumnSet {
public:
    static constexpr int kColumnCount = 24;
    static constexpr const char* kProfileName = "VxSchedule";
    static constexpr const char* kSection = "ScheduleList";

    // Builds the 24 columns from cap (null: a phone that stores nothing beyond the always
    // shown columns). Unless reset, each visible flag is then taken from the profile.
    CScheduleColumnSet(const CScheduleCapability* cap, bool reset);
    // Writes every visible flag to the profile.
    ~CScheduleColumnSet();
    // The visible flags into the profile (also done when the set goes).
    void Store() const;
    CScheduleColumnSet(const CScheduleColumnSet&) = delete;
    CScheduleColumnSet& operator=(const CScheduleColumnSet&) = delete;

    int GetCount() const { return int(m_columns.size()); }
    const CScheduleColumn& GetAt(int i) const { return m_columns.at(size_t(i)); }
    const std::string& GetTitle(int i) const { return GetAt(i).strTitle; }
    bool IsAlwaysShown(int i) const { return GetAt(i).bAlwaysShown; }
    bool IsSupported(int i) const { return GetAt(i).bSupported; }
    bool IsVisible(int i) const { return GetAt(i).bVisible; }
    void SetVisible(int i, bool visible) { m_columns.at(size_t(i)).bVisible = visible; }

    // Index of the first visible column after i (after none for -1); -1 when there is none.
    int GetFirstVisible() const { return GetNextVisible(-1); }
    int GetNextVisible(int i) const;
    // String id of the n-th visible column counted from 0; -1 when fewer are visible.
    int GetVisibleStringId(int n) const;
    int GetVisibleCount() const;

    // Whether the phone described by cap stores the field of column string id (rules of the
    // column table); a null cap supports only "Start Time".
    static bool IsFieldSupported(const CScheduleCapability* cap, unsigned stringId);

private:
    std::vector<CScheduleColumn> m_columns;
};
