/*
 * Shows the tracks of a song in two columns, instrument and volume. Fill rebuilds the rows from
 * the editor and keeps the texts in m_instruments and m_volumes, which GetCellText later reads by
 * row. Row numbers equal track indexes, so the editor's current track can be selected directly.
 * GetCellLimit separates the tracks that the ringtone capabilities cover from those beyond them.
 */
#include "ringtone/TrackListCtrl.h"

#include "ringtone/ControlStrings.h"
#include "ringtone/InstrumentTables.h"
#include "ringtone/RingtoneCaps.h"
#include "ringtone/ScoreEditor.h"

#include "core/CodePage.h"
#include "ui/ControlId.h"
#include "ui/QtText.h"

#include <QtWidgets/QHeaderView>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr unsigned kInstrumentTitle = 10026;
constexpr unsigned kVolumeTitle = 10027;

// The instrument column shows a name without its leading word ("1 Grand Piano" -> "Grand Piano").
std::string InstrumentText(int instrument)
{
    const std::string name = GetInstrumentName(instrument);
    // A name without a blank is returned whole.
    const size_t blank = name.find(' ');
    return blank == std::string::npos ? name : name.substr(blank + 1);
}

} // namespace

CTrackListCtrl::CTrackListCtrl(QWidget* parent) : CSpecListBase(1, parent)
{
    SetControlId(this, kControlId);
    setSelectionMode(QAbstractItemView::SingleSelection);
    SetShowSelectionAlways(true);
    setColumnCount(0);
}

void CTrackListCtrl::Fill(const CScoreEditor& editor, const IRingtoneCaps* caps)
{
    setUpdatesEnabled(false);
    DeleteAllItems();
    m_instruments.clear();
    m_volumes.clear();

    // With 3 sub-tracks the count becomes 4, so GetCellLimit gives INT_MAX for rows 0 to 3 and 0
    // from row 4 on. Without usable capabilities it stays 0, and every row gets the limit 0.
    m_nPlayable = 0;
    if (caps && caps->IsValid() && (caps->GetCanSet() || caps->GetCanConvertTo()))
        m_nPlayable = caps->GetNumSubTracks() + 1;

    if (columnCount() < 2 || GetColumnTitle(0).isEmpty())
        setHeaderLabels({Cp932ToQString(ControlText(kInstrumentTitle)), Cp932ToQString(ControlText(kVolumeTitle))});

    const CSong& song = editor.Song();
    for (int i = 0; i < song.GetSize(); ++i) {
        const CTrack* track = song.GetAt(i);
        m_instruments.push_back(InstrumentText(track->m_nInstrument));
        m_volumes.push_back(std::to_string(track->m_nVolume));
        const int row = InsertItem(i, m_instruments.back());
        SetItemText(row, 1, m_volumes.back());
    }
    // Fit the columns to their titles and texts.
    const QFontMetrics fm(font());
    // Each column gets the width of its widest text or its title, whichever is larger, plus the
    // indent on both sides and 6 spare pixels.
    for (int c = 0; c < columnCount(); ++c) {
        int width = fm.horizontalAdvance(GetColumnTitle(c));
        for (int row = 0; row < GetItemCount(); ++row)
            width = std::max(width, TextExtent(fm, c == 0 ? m_instruments[size_t(row)] : m_volumes[size_t(row)]));
        header()->resizeSection(c, width + 2 * kTextIndent + 6);
    }
    setUpdatesEnabled(true);
    SelectItem(editor.GetCurTrack());
}


int CTrackListCtrl::GetCellText(int row, int column, intptr_t, char* buffer, int size) const
{
    if (!buffer || size <= 0)
        return 0;
    // An unknown column or a row out of range falls through to an empty string. The cut to size -
    // 1 leaves room for the terminating zero.
    const std::vector<std::string>* texts = column == 0 ? &m_instruments : column == 1 ? &m_volumes : nullptr;
    std::string text;
    if (texts && row >= 0 && size_t(row) < texts->size())
        text = cp932::CutBytes((*texts)[size_t(row)], size_t(size - 1));
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return int(text.size());
}

int CTrackListCtrl::GetCellLimit(int row, int, intptr_t) const
{
    return row < m_nPlayable ? INT_MAX : 0;
}
