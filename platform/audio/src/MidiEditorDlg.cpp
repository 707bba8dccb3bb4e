// The MIDI editor's window, its scripted answers and the call that runs it.
#include "audio/MidiEditorDlg.h"

#include "core/CodePage.h"
#include "core/FileError.h"
#include "ui/ControlId.h"
#include "ui/Cp932Text.h"
#include "ui/MessageBox.h"
#include "ui/QtText.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

// Every channel starts out ticked, so accepting the window unchanged gives the same choice as a
// script answer that names no channels. The widgets belong to the dialog through their Qt parents.
CMidiEditorDlg::CMidiEditorDlg(QWidget* parent, const std::vector<CMidiEditorFile::ChannelInfo>& channels,
                               const std::string& title)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("MIDI Editor"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_title = new QLineEdit(Cp932ToQString(title), this);
    SetControlId(m_title, IDC_TITLE);
    form->addRow(QStringLiteral("Title:"), m_title);
    layout->addLayout(form);

    auto* group = new QGroupBox(QStringLiteral("Channels"), this);
    auto* groupLayout = new QVBoxLayout(group);
    for (const auto& c : channels) {
        // Channels are stored from 0 but shown from 1: stored channel 9 reads "Channel 10".
        auto* box = new QCheckBox(QStringLiteral("Channel %1: program %2, %3 notes")
                                      .arg(c.channel + 1)
                                      .arg(c.program)
                                      .arg(c.noteCount),
                                  group);
        box->setChecked(true);
        // The id follows the channel and not the row: a file with channels 0 and 9 gets the first
        // id and the first id + 9, with nothing between.
        SetControlId(box, IDC_CHANNEL_FIRST + c.channel);
        groupLayout->addWidget(box);
        m_channels.emplace_back(c.channel, box);
    }
    layout->addWidget(group);

    m_save = new QCheckBox(QStringLiteral("Save as MIDI"), this);
    SetControlId(m_save, IDC_SAVE);
    m_write = new QCheckBox(QStringLiteral("Write to phone"), this);
    SetControlId(m_write, IDC_WRITE);
    layout->addWidget(m_save);
    layout->addWidget(m_write);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Gives the channels in the order the constructor received them; with no box ticked the result is
// empty, and accept does not prevent that.
std::vector<int> CMidiEditorDlg::CheckedChannels() const
{
    std::vector<int> out;
    for (const auto& [channel, box] : m_channels)
        if (box->isChecked())
            out.push_back(channel);
    return out;
}

// An empty result stands for a blank title as well as for one that does not convert.
std::string CMidiEditorDlg::Title() const
{
    std::string title;
    return vxtext::ToCp932Strict(m_title->text(), title) ? title : std::string();
}

// The OK button reaches this override because accept is virtual. The window closes only once the
// title converts, so the caller reads Title after that check.
void CMidiEditorDlg::accept()
{
    std::string title;
    if (vxtext::ToCp932OrRefuse(m_title, title))
        QDialog::accept();
}

bool CMidiEditorDlg::SaveRequested() const { return m_save->isChecked(); }
bool CMidiEditorDlg::WriteRequested() const { return m_write->isChecked(); }

namespace {
// Each script points this at itself when built and resets it to null when destroyed, so scripts
// are not to be nested.
CMidiEditorScript* g_midiEditorScript = nullptr;

// The block of the chosen channels; voices beyond the song's tracks are told.
std::unique_ptr<CMelodyBlockHandle> Block(const CMidiEditorFile& file, const std::vector<int>& channels, QWidget* owner)
{
    size_t leftOut = 0;
    auto block = std::make_unique<CMelodyBlockHandle>(file.BuildMelodyBlock(channels, &leftOut));
    if (leftOut > 0)
        VxMessageBox(std::to_string(leftOut) + (leftOut == 1 ? " note lies" : " notes lie") + " in voices beyond the " +
                         std::to_string(CMidiEditorFile::kMaxTracks) + " tracks a song holds and " +
                         (leftOut == 1 ? "was" : "were") + " left out.",
                     MB_OK | MB_ICONINFORMATION, owner);
    return block;
}
} // namespace

CMidiEditorScript::CMidiEditorScript() { g_midiEditorScript = this; }
CMidiEditorScript::~CMidiEditorScript() { g_midiEditorScript = nullptr; }
CMidiEditorScript* CMidiEditorScript::Active() { return g_midiEditorScript; }

// Records what would have been shown, then hands out the queued answers first to last. The record
// is kept even when the queue is empty, where a default Answer is returned.
CMidiEditorScript::Answer CMidiEditorScript::Next(Shown shown)
{
    m_shown.push_back(std::move(shown));
    if (m_answers.empty())
        return {};
    Answer a = std::move(m_answers.front());
    m_answers.pop_front();
    return a;
}

// Loads the file, tells what the reading changed, asks a script or the window, and builds the
// block from the answer. Null means no path, an unreadable file or a declined choice; the title is
// then unchanged and both requests are false.
std::unique_ptr<CMelodyBlockHandle> VxMidiEditor(QWidget* owner, std::string path, std::string& title,
                                                 bool& saveRequest, bool& writeRequest, int /*mp3Tools*/)
{
    saveRequest = false;
    writeRequest = false;
    if (path.empty())
        return nullptr;  // no file given: nothing to edit
    CMidiEditorFile file;
    if (!file.LoadFile(path)) {
        VxFileErrorBox("The MIDI file cannot be read.", path, file.reason(), MB_OK | MB_ICONEXCLAMATION,
                     owner);
        return nullptr;
    }
    if (const auto notices = file.Notices(); !notices.empty()) {
        std::string text;
        for (const std::string& line : notices)
            text += (text.empty() ? "" : "\n") + line;
        VxMessageBox(text, MB_OK | MB_ICONINFORMATION, owner);
    }
    const auto channels = file.Channels();
    // Stands in for a script answer that leaves its channels out.
    std::vector<int> all;
    for (const auto& c : channels)
        all.push_back(c.channel);

    // A script replaces only the window: the load and its messages above run the same way with or
    // without one.
    if (CMidiEditorScript* script = CMidiEditorScript::Active()) {
        const auto a = script->Next({path, title, channels});
        if (!a.ok)
            return nullptr;
        // An answer without a title keeps the caller's.
        if (a.title)
            title = *a.title;
        saveRequest = a.save;
        writeRequest = a.write;
        return Block(file, a.channels.value_or(all), owner);
    }

    CMidiEditorDlg dlg(owner, channels, title);
    if (dlg.exec() != QDialog::Accepted)
        return nullptr;
    title = dlg.Title();
    saveRequest = dlg.SaveRequested();
    writeRequest = dlg.WriteRequested();
    return Block(file, dlg.CheckedChannels(), owner);
}
