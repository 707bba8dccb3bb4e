#pragma once
// The ten audio-track tones with the WAVE data assigned to each ("Tone", "WAVE File Data").

#include <QtWidgets/QTreeWidget>

class CWaveEntryArray;

class CWaveAssignList : public QTreeWidget {
public:
    explicit CWaveAssignList(QWidget* parent = nullptr);

    // Refills the ten rows from waves; the selected row stays selected.
    void Fill(const CWaveEntryArray& waves);
    int GetSelectedIndex() const;
    void SelectItem(int row);
};
