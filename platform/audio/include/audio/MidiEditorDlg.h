#pragma once
// The MIDI editor's window: a box per channel holding notes, the title, "Save as MIDI" and
// "Write to phone".

#include "audio/MidiEditor.h"

#include <QtWidgets/QDialog>

#include <vector>

class QCheckBox;
class QLineEdit;

class CMidiEditorDlg : public QDialog {
public:
    enum : int { IDC_TITLE = 1001, IDC_SAVE = 1002, IDC_WRITE = 1003, IDC_CHANNEL_FIRST = 1010 };

    // title is CP932. Every channel starts ticked.
    CMidiEditorDlg(QWidget* parent, const std::vector<CMidiEditorFile::ChannelInfo>& channels,
                   const std::string& title);

    std::vector<int> CheckedChannels() const;
    // CP932; empty when a character cannot be stored (OK refuses such a title).
    std::string Title() const;
    bool SaveRequested() const;
    bool WriteRequested() const;
    // A title with characters CP932 cannot hold is refused, naming them; the window stays open.
    void accept() override;

private:
    std::vector<std::pair<int, QCheckBox*>> m_channels;
    QLineEdit* m_title = nullptr;
    QCheckBox* m_save = nullptr;
    QCheckBox* m_write = nullptr;
};
