/*
 * Runs a MIDI editor, turns the byte block it hands back into a song, and can save that song as a
 * Format 0 file. Read is the entry point: it obtains the block, ReadBlock parses it into tracks
 * and notes through a CScoreEditor, and message boxes report missing or cut data. Only then does
 * SaveAsMidi run, if the editor asked for it, so a save works on the finished song. The title is
 * shared state: the editor may change it, after which it names both the song and the suggested
 * file.
 */
#include "ringtone/MidiEditorImport.h"

#include "audio/MidiEditor.h"
#include "ringtone/PitchFold.h"
#include "core/CodePage.h"
#include "core/FileUtil.h"
#include "ringtone/MidiBuilder.h"
#include "ringtone/Song.h"
#include "ui/MessageBox.h"
#include "ui/WaitCursor.h"

#include <QtCore/QFile>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QFileDialog>

#include <algorithm>

namespace vxmidiimport {

constexpr const char* kNoArtist = "No Artist";                                  // 57701
constexpr const char* kFailedToOpen = "Failed to open file.";                   // 10010
constexpr const char* kMidiFormat0Filter = "MIDI Format0 (*.mid)|*.mid||";      // 10080
constexpr const char* kTooMuchData =                                            // 10105
    "A portion of data could not be imported due to too much data, .\nExceeded data will be ignored.";
constexpr const char* kNoData = "No data to import.";                           // 10106

// Byte offsets into the block. The fixed head ends at kTracksOffset; tracks follow back to back,
// each an 8-byte head and then 4 bytes per note. Multi-byte values are little-endian.
constexpr size_t kKeyOffset = 2;
constexpr size_t kTempoOffset = 520;
constexpr size_t kTrackCountOffset = 522;
constexpr size_t kTracksOffset = 524;
constexpr size_t kTrackHeadSize = 8;
constexpr size_t kNoteSize = 4;
constexpr uint8_t kRestByte = 0xFF;
constexpr uint8_t kTieFlag = 0x40;
constexpr uint8_t kPercussionFlag = 0x20;
constexpr uint8_t kTripletFlag = 0x10;
constexpr int32_t kQuarterCode = 5;

// Neither reader checks bounds, so the caller must know that at + 1, or at + 3 for GetU32, lies
// inside the block.
uint32_t GetU16(std::span<const uint8_t> b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }
uint32_t GetU32(std::span<const uint8_t> b, size_t at) { return GetU16(b, at) | GetU16(b, at + 2) << 16; }

// Key 0..11 of a signed count of sharps (flats below 0); 0 for any other count.
int32_t KeyOfSharps(int8_t sharps)
{
    static constexpr int32_t kKeys[] = {6, 1, 8, 3, 10, 5, 0, 7, 2, 9, 4, 11};  // -6..5
    // Adding 6 moves -6..5 onto the indexes 0..11: one sharp reads kKeys[7] = 7, one flat reads
    // kKeys[5] = 5.
    return sharps >= -6 && sharps <= 5 ? kKeys[sharps + 6] : 0;
}

// Used by Read when the constructor was given no editor; it only forwards to VxMidiEditor.
class StandInMidiEditor final : public IMidiEditor {
public:
    std::unique_ptr<CMelodyBlockHandle> Run(QWidget* owner, const std::string& path, std::string& title,
                                            bool& saveRequest, bool& writeRequest, int mp3Tools) override
    {
        return VxMidiEditor(owner, path, title, saveRequest, writeRequest, mp3Tools);
    }
};

std::optional<std::string> ShowMidiSaveDialog(QWidget* parent, const std::string&, const std::string& ext,
                                              const std::string& initialName)
{
    QString path = QFileDialog::getSaveFileName(parent, QString(), QFile::decodeName(QByteArray::fromStdString(initialName)),
                                                QStringLiteral("MIDI Format0 (*.mid)"));
    if (path.isEmpty())
        return std::nullopt;
    // A name typed without a suffix gets ext, so "tune" becomes "tune.mid"; a name that has a
    // suffix stays as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + QString::fromStdString(ext);
    return QFile::encodeName(path).toStdString();
}

} // namespace vxmidiimport

using namespace vxmidiimport;

CMidiEditorImport::CMidiEditorImport(QWidget* owner, IMidiEditor* editor)
    : m_pOwner(owner), m_pMidiEditor(editor), m_saveFile(ShowMidiSaveDialog)
{
}

// Returns null when the block is shorter than its fixed head or yields no track. overflow reports
// that something was dropped while the rest was still imported.
CSong* CMidiEditorImport::ReadBlock(CScoreEditor& editor, std::span<const uint8_t> block, const std::string& title,
                                    bool& overflow)
{
    overflow = false;
    editor.SetTitleArtist(title, kNoArtist);
    if (block.size() < kTracksOffset)
        return nullptr;
    editor.SetTempo(int32_t(GetU16(block, kTempoOffset)));
    editor.SetKey(block[3] == 0 ? 0 : 1, KeyOfSharps(int8_t(block[kKeyOffset])));
    // A zero byte for either part of the time signature counts as 4, so an unset pair gives 4/4.
    const int32_t denominator = block[4] == 0 ? 4 : block[4];
    const int32_t numerator = block[5] == 0 ? 4 : block[5];
    editor.SetTimeSignature(numerator, denominator, int32_t(GetU16(block, 6)));

    const uint32_t trackCount = GetU16(block, kTrackCountOffset);
    size_t pos = kTracksOffset;
    // pos cannot pass block.size(), because the note count below is cut to what is left; that
    // keeps this unsigned subtraction from wrapping.
    for (uint32_t t = 0; t < trackCount && block.size() - pos >= kTrackHeadSize; ++t) {
        const uint8_t instrumentByte = block[pos + 2];
        const int32_t instrument = instrumentByte > 127 ? CTrack::kPercussion : instrumentByte;
        const int32_t volume = block[pos + 3];
        // Only the notes the block holds.
        const size_t count = std::min<size_t>(GetU32(block, pos + 4), (block.size() - pos - kTrackHeadSize) / kNoteSize);
        pos += kTrackHeadSize;
        if (!editor.AddTrack(instrument, volume, {})) {
            overflow = true;
            break;
        }
        // The new track is the last one. It has to be selected before its notes and properties are
        // set.
        CTrack* track = editor.SelectTrack(editor.GetSong()->GetSize() - 1);

        CNoteArray notes;
        notes.reserve(count);
        bool percussion = false;
        int64_t velocitySum = 0;
        int64_t velocityCount = 0;
        for (size_t i = 0; i < count; ++i, pos += kNoteSize) {
            const uint8_t pitch = block[pos];
            const uint8_t length = block[pos + 1];
            const uint8_t velocity = block[pos + 2];
            const uint8_t flags = block[pos + 3];
            const bool rest = pitch == kRestByte;
            // An invalid length becomes a quarter. A note holds one mark here, and the tie flag
            // wins over the triplet flag.
            notes.push_back(std::make_unique<CNote>(CNote::IsValidLength(length) ? int32_t(length) : kQuarterCode,
                                                    rest ? CNote::kRest : FoldPitchByOctaves(pitch),
                                                    flags & kTieFlag       ? CNote::attrTie
                                                    : flags & kTripletFlag ? CNote::attrTriplet
                                                                           : 0));
            percussion = percussion || (flags & kPercussionFlag);
            if (!rest && velocity != 0) {
                velocitySum += velocity;
                ++velocityCount;
            }
        }
        // Unlike a failed AddTrack, which ends the import, a track that takes only part of its
        // notes just sets overflow and the next track is still read.
        if (editor.InsertNotes(notes) < int(notes.size()))
            overflow = true;
        DeleteNotes(notes);
        // One flagged note makes the whole track percussion. This comes before the volume step,
        // which passes the track's current instrument back in.
        if (percussion)
            editor.SetTrackProperties(CTrack::kPercussion, track->m_nVolume, track->m_waves);
        // The mean velocity of the sounding notes replaces the head's volume: 100 and 51 give 151
        // / 2 = 75. Rests and zero velocities are not counted, and with none left the head's
        // volume stays.
        if (velocityCount > 0)
            editor.SetTrackProperties(track->m_nInstrument,
                                      int32_t(std::min<int64_t>(velocitySum / velocityCount, CTrack::kMaxVolume)),
                                      track->m_waves);
    }
    return editor.GetSong()->GetSize() > 0 ? editor.GetSong() : nullptr;
}

CSong* CMidiEditorImport::Read()
{
    StandInMidiEditor standIn;
    IMidiEditor& midiEditor = m_pMidiEditor ? *m_pMidiEditor : standIn;
    bool saveRequest = false;
    // No handle means there is nothing to import, and Read ends without a message. The handle must
    // outlive ReadBlock, which reads through its view.
    const auto handle = midiEditor.Run(m_pOwner, m_strPath, m_strTitle, saveRequest, m_bWriteRequest, m_nMp3Tools);
    if (!handle)
        return nullptr;

    CSong* song = nullptr;
    bool overflow = false;
    {
        // The inner scope ends the wait cursor before a message box or the save dialog can open.
        CWaitCursor wait;
        song = ReadBlock(NewEditor(), handle->View(), m_strTitle, overflow);
    }
    if (!song) {
        VxMessageBox(kNoData, MB_OK, m_pOwner);
        return nullptr;
    }
    if (overflow)
        VxMessageBox(kTooMuchData, MB_OK, m_pOwner);
    if (saveRequest)
        SaveAsMidi(*song);
    return song;
}

void CMidiEditorImport::SaveAsMidi(CSong& song)
{
    // The title names the file in the chosen folder: made safe as CP932, then file-system text.
    const std::string name = m_strTitle.empty() ? std::string() :
        QFile::encodeName(QString::fromStdString(cp932::ToUtf8(vxfs::MakeSafeFileName(m_strTitle)))).toStdString();
    // An empty path means the user cancelled, which is not reported; only a failed write shows a
    // message.
    const auto path = m_saveFile(m_pOwner, kMidiFormat0Filter, "mid", name);
    if (!path)
        return;
    CSmfFormat0Writer writer(&song);
    if (!writer.SaveFile(*path))
        VxMessageBox(kFailedToOpen, MB_OK, m_pOwner);
}
