/*
 * Lists the audio tones, one row each, with the name of the wave assigned to the tone or a text
 * saying that there is none. Fill rebuilds all rows from the given waves and can be called again
 * after each change. The row number is the index for GetAudioTone, so the selected row identifies
 * the tone.
 */
#include "ringtone/WaveAssignList.h"

#include "ringtone/ControlStrings.h"
#include "ringtone/ListSelect.h"
#include "ringtone/ToneNames.h"
#include "ringtone/WaveEntry.h"

#include "core/CodePage.h"
#include "ui/QtText.h"

#include <QtWidgets/QHeaderView>

namespace {

constexpr unsigned kToneTitle = 10063;
constexpr unsigned kWaveTitle = 10064;
constexpr unsigned kAssigned = 10065;
constexpr unsigned kNotAssigned = 10066;

} // namespace

CWaveAssignList::CWaveAssignList(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setColumnCount(0);
}

void CWaveAssignList::Fill(const CWaveEntryArray& waves)
{
    setUpdatesEnabled(false);
    // clear() drops the selection, so the row is remembered here and selected again at the end; a
    // negative value means that none was selected.
    const int selected = GetSelectedIndex();
    clear();
    if (columnCount() < 2 || headerItem()->text(0).isEmpty())
        setHeaderLabels({Cp932ToQString(ControlText(kToneTitle)), Cp932ToQString(ControlText(kWaveTitle))});
    for (int row = 0; row < kAudioToneCount; ++row) {
        const int tone = GetAudioTone(row);
        const int entry = waves.FindTone(static_cast<uint32_t>(tone));
        std::string data = ControlText(kNotAssigned);
        // The parts are joined as CP932 bytes and converted together below.
        if (entry >= 0)
            data = ControlText(kAssigned) + " (" + waves[size_t(entry)].m_strName + ")";
        auto* item = new QTreeWidgetItem(this);
        item->setText(0, Cp932ToQString(FormatToneName(tone)));
        item->setText(1, Cp932ToQString(data));
    }
    for (int c = 0; c < columnCount(); ++c)
        resizeColumnToContents(c);
    if (selected >= 0)
        SelectItem(selected);
    setUpdatesEnabled(true);
}

// The leading :: is needed, since the plain name would find this member and not the free function.
int CWaveAssignList::GetSelectedIndex() const { return ::GetSelectedIndex(*this); }
void CWaveAssignList::SelectItem(int row) { ::SelectItem(*this, row); }
