#pragma once
// The main window's track list: one row per track with its instrument and volume; rows of
// tracks the current phone cannot play are drawn in red.
//
// Notifications: the selection model's selectionChanged() when the selection changes,
// doubleClicked() on a double click (the view's signals).

#include "common/SpecListBase.h"

#include <string>
#include <vector>

class CScoreEditor;
class IRingtoneCaps;

class CTrackListCtrl : public CSpecListBase {
public:
    static constexpr int kControlId = 2019;

    explicit CTrackListCtrl(QWidget* parent = nullptr);

    // Refills the rows from the editor's song and selects its current track. caps is the
    // capability record of the current device; null counts as not valid.
    void Fill(const CScoreEditor& editor, const IRingtoneCaps* caps);

    // Rows below this count are drawn normally, the others in red.
    int GetPlayableCount() const { return m_nPlayable; }

    int GetCellText(int row, int column, intptr_t itemData, char* buffer, int size) const override;
    int GetCellLimit(int row, int column, intptr_t itemData) const override;

private:
    int m_nPlayable = 1;
    std::vector<std::string> m_instruments;
    std::vector<std::string> m_volumes;
};
