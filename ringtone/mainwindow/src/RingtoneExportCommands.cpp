// File > Export: the song through one writer into a file chosen in the save dialog.
// Every export builds the whole file in memory first and saves it atomically, so a failed or
// declined export leaves an existing file as it was and no partial or empty file behind.
#include "ringtone/RingtoneComposerDlg.h"

#include "core/Exceptions.h"
#include "core/CodePage.h"
#include "core/File.h"
#include "core/FileError.h"
#include "core/FileUtil.h"
#include "ringtone/KwsFormat.h"
#include "ringtone/MelodyText.h"
#include "ringtone/MfiWriter.h"
#include "ringtone/MidiBuilder.h"
#include "ringtone/RingtoneCommands.h"
#include "ringtone/Rtttl.h"
#include "ringtone/SmafExporter.h"
#include "ringtone/SmafSettingDlg.h"
#include "ringtone/Song.h"
#include "ringtone/Track.h"
#include "ui/MessageBox.h"
#include "ui/WaitCursor.h"

#include <QtGui/QGuiApplication>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

using namespace rtcmd;

namespace rtexport {

constexpr const char* kFailedToOpen = "Failed to open file.";
constexpr const char* kSongNotWritable = "the song cannot be written in this format";
constexpr const char* kSongFileChosen =
    "This is the file of the open song; an export does not replace it. Choose another file name.";

// One export command: its save dialog and whether the song file's path is proposed.
struct ExportCommand {
    unsigned id;
    const char* filter;
    const char* defaultExt;
    bool proposesSongPath;
};

constexpr ExportCommand kExportCommands[] = {
    {ID_EXPORT_MFI1, "MFi ver 1 Format(*.mld)|*.mld||", "mld", true},
    {ID_EXPORT_MFI2, "MFi ver 2 Format(*.mld)|*.mld||", "mld", true},
    {ID_EXPORT_SMF0, "MIDI Format0 (*.mid)|*.mid||", "mid", true},
    {ID_EXPORT_SMF1, "MIDI Format1 (*.mid)|*.mid||", "mid", true},
    {ID_EXPORT_SMAF, "SMAF MA2 (*.mmf)|*.mmf||", "mmf", true},
    {ID_EXPORT_RTTTL, "RTTL file (*.txt)|*.txt||", "txt", false},
    {ID_EXPORT_IMELODY, "iMelody Format (*.IMY)|*.IMY||", "IMY", false},
    {ID_EXPORT_EMELODY, "eMelody Format (*.EMY)|*.EMY||", "EMY", false},
    {ID_EXPORT_KWS, "Kyocera KWS Format (*.KWS)|*.KWS||", "KWS", false},
};

const ExportCommand& FindExportCommand(unsigned id)
{
    for (const ExportCommand& c : kExportCommands)
        if (c.id == id)
            return c;
    return kExportCommands[0];
}

constexpr const char* kNoMelodyToExport = "There are no melody notes to export.";

// Whether a track holds a note to export: not a rest, not a WAVE entry of the audio track.
bool HoldsMelodyNotes(const CTrack* track)
{
    if (!track || track->m_nInstrument == CTrack::kAudioTrack)
        return false;
    for (int i = 0; i < track->GetNoteCount(); ++i)
        if (!track->GetNote(i)->IsRest())
            return true;
    return false;
}

// Whether a track gives the MIDI writer a note: any note of a melodic or percussion track, on
// the audio track a note whose tone has one of the first ten WAVE entries.
bool HoldsMidiNotes(const CTrack* track)
{
    if (!track || track->m_nInstrument != CTrack::kAudioTrack)
        return track && !track->IsAllRests();
    for (int i = 0; i < track->GetNoteCount(); ++i) {
        const CNote* note = track->GetNote(i);
        const int wave = note->IsRest() ? -1 : track->m_waves.FindTone(uint32_t(note->m_nPitch));
        if (wave >= 0 && wave <= 9)
            return true;
    }
    return false;
}

// Whether the tracks export id writes hold melody notes: MFi every track it takes (version 1
// no percussion), MIDI every track it gives a note, SMAF every note it keeps (percussion keys
// 13..91; an audio track without WAVE entries is the writer's own error), RTTTL the current
// track, the other text formats the first track.
bool HasMelodyToExport(unsigned id, const CSong& song, int currentTrack)
{
    switch (id) {
    case ID_EXPORT_SMF0:
    case ID_EXPORT_SMF1:
        for (int t = 0; t < song.GetSize(); ++t)
            if (HoldsMidiNotes(song.GetAt(t)))
                return true;
        return false;
    case ID_EXPORT_SMAF:
        return CSmafExporter::WritesANote(song);
    case ID_EXPORT_MFI1:
    case ID_EXPORT_MFI2:
        for (int t = 0; t < song.GetSize(); ++t)
            if (HoldsMelodyNotes(song.GetAt(t)) &&
                !(id == ID_EXPORT_MFI1 && song.GetAt(t)->m_nInstrument == CTrack::kPercussion))
                return true;
        return false;
    case ID_EXPORT_RTTTL:
        return song.IsValidTrack(currentTrack) && HoldsMelodyNotes(song.GetAt(currentTrack));
    case ID_EXPORT_IMELODY:
    case ID_EXPORT_EMELODY:
    case ID_EXPORT_KWS:
        return song.GetSize() > 0 && HoldsMelodyNotes(song.GetAt(0));
    default:
        return true;
    }
}

// The song file's path with the export's extension in place of its own ("a.vxm" -> "a.mid");
// empty for an untitled song.
std::string ProposedExportName(const std::string& songPath, const std::string& defaultExt)
{
    if (songPath.empty())
        return {};
    const size_t slash = songPath.find_last_of('/');
    const size_t dot = songPath.find_last_of('.');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExt ? songPath.substr(0, dot) : songPath) + "." + defaultExt;
}

bool IsSameFile(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec))
        return true;
    const auto ca = std::filesystem::weakly_canonical(a, ec);
    const auto cb = ec ? std::filesystem::path() : std::filesystem::weakly_canonical(b, ec);
    return !ec && ca == cb;
}

// Asks for the target until it is not the open song's file (songPath), runs write on a
// temporary file beside it and puts that in its place. write returns false on failure; true with
// nothing written means the user declined a writer's question, which ends the export silently
// and leaves the target as it was. Failures show "Failed to open file." with the reason.
// Returns true when the file was written.
bool ExportToChosenFile(QWidget* parent, const std::string& filter, const std::string& defaultExt,
                        const std::string& initialName, const std::string& songPath,
                        const std::function<bool(CFile&)>& write)
{
    // The dialog refuses the song's file before it asks about replacing an existing file; a
    // dialog that does not is answered the same way here.
    const auto refuse = [&songPath](const std::string& chosen) {
        return IsSameFile(chosen, songPath) ? cp932::ToUtf8(kSongFileChosen) + "\n\n" + chosen : std::string();
    };
    std::optional<std::string> path;
    for (;;) {
        path = MainWindowServices::Current().FileDialogs().GetSaveFileName(parent, filter, defaultExt, initialName,
                                                                          refuse);
        if (!path)
            return false;
        const std::string refused = refuse(*path);
        if (refused.empty())
            break;
        VxMessageBoxQt(QString::fromStdString(refused), MB_OK | MB_ICONEXCLAMATION, parent);
    }
    // Thrown out of the writer so that nothing is put in the target's place.
    struct Discard {};
    bool declined = false, notWritable = false;
    int osError = 0;
    const bool saved = vxfs::AtomicSave(*path, [&](CFile& file) {
        bool ok = false;
        try {
            ok = write(file);
        } catch (const CArchiveException&) {
            ok = false;
        }
        if (!ok || file.GetLength() == 0) {
            (ok ? declined : notWritable) = true;
            throw Discard{};
        }
    }, &osError);
    if (saved)
        return true;
    if (declined)
        return false;
    const std::string reason = notWritable ? std::string(kSongNotWritable) : vxfs::SystemReason(osError);
    VxFileErrorBox(kFailedToOpen, *path, reason, MB_OK, parent);
    return false;
}

} // namespace rtexport

void CRingtoneComposerDlg::RegisterExportCommands()
{
    for (const rtexport::ExportCommand& c : rtexport::kExportCommands)
        Route(c.id, [this, id = c.id] { OnExport(id); });
}

bool CRingtoneComposerDlg::SaveWithWriter(const std::string& filter, const std::string& defaultExt,
                                          CMidiBuilder& writer)
{
    return rtexport::ExportToChosenFile(this, filter, defaultExt, rtexport::ProposedExportName(m_strFilePath, defaultExt),
                                        m_strFilePath, [&writer](CFile& file) {
        const CWaitCursor wait;
        return writer.Write(file);
    });
}

void CRingtoneComposerDlg::OnExport(unsigned id)
{
    const rtexport::ExportCommand& c = rtexport::FindExportCommand(id);
    CSong* song = m_pEditor->GetSong();
    if (!rtexport::HasMelodyToExport(id, *song, m_pEditor->GetCurTrack())) {
        VxMessageBox(rtexport::kNoMelodyToExport, MB_OK | MB_ICONINFORMATION, this);
        return;  // nothing asked, nothing written
    }
    const std::string initialName =
        c.proposesSongPath ? rtexport::ProposedExportName(m_strFilePath, c.defaultExt) : std::string();
    switch (id) {
    case ID_EXPORT_MFI1:
    case ID_EXPORT_MFI2:
        rtexport::ExportToChosenFile(this, c.filter, c.defaultExt, initialName, m_strFilePath, [&](CFile& file) {
            const CMfiWriter writer(song, id == ID_EXPORT_MFI1 ? 1 : 2, false);
            if (!writer.ConfirmWarnings(this))
                return true;  // declined: nothing written
            return writer.Write(file);
        });
        break;
    case ID_EXPORT_SMF0: {
        m_pEditor->StopPlayback();
        CSmfFormat0Writer writer(song);
        SaveWithWriter(c.filter, c.defaultExt, writer);
        break;
    }
    case ID_EXPORT_SMF1: {
        m_pEditor->StopPlayback();
        CSmfFormat1Writer writer(song);
        SaveWithWriter(c.filter, c.defaultExt, writer);
        break;
    }
    case ID_EXPORT_SMAF: {
        m_pEditor->StopPlayback();
        CSmafSettingDlg settings(nullptr);
        if (settings.DoModal() != IDOK)
            return;
        CSmafExporter writer(song, settings.m_dwCopyStatus, settings.m_abFourOp.data());
        SaveWithWriter(c.filter, c.defaultExt, writer);
        break;
    }
    case ID_EXPORT_RTTTL:
        rtexport::ExportToChosenFile(this, c.filter, c.defaultExt, initialName, m_strFilePath, [&](CFile& file) {
            return CRtttlWriter(song, m_pEditor->GetCurTrack()).Save(file);
        });
        break;
    case ID_EXPORT_IMELODY:
    case ID_EXPORT_EMELODY:
        rtexport::ExportToChosenFile(this, c.filter, c.defaultExt, initialName, m_strFilePath, [&](CFile& file) {
            std::string text;
            const bool ok = id == ID_EXPORT_IMELODY ? CIMelodyFormat().Write(*song, text)
                                                    : CEMelodyFormat().Write(*song, text);
            if (ok)
                file.Write(text.data(), text.size());
            return ok;
        });
        break;
    case ID_EXPORT_KWS:
        rtexport::ExportToChosenFile(this, c.filter, c.defaultExt, initialName, m_strFilePath, [&](CFile& file) {
            std::vector<uint8_t> image;
            if (!CKwsFormat::Write(*song, image))
                return false;
            file.Write(image.data(), image.size());
            return true;
        });
        break;
    default:
        break;
    }
}
