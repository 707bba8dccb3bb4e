#pragma once
// A song as an MFi melody file (.mld), version 1 or 2: up to four song tracks per MFi track as
// its channels, with the changes the format forces collected as warnings.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFile;
class CSong;
class CTrack;
class CMfiTrack;
class CMfiWriter;
class QWidget;

// Warning ids, each shown as one line under IDS_MFI_CONFIRM.
enum : uint32_t {
    IDS_MFI_TOO_MANY_TRACKS = 10119,
    IDS_MFI_LOW_NOTES = 10129,
    IDS_MFI_HIGH_NOTES = 10130,
    IDS_MFI_PERCUSSION_MOVED = 10132,
    IDS_MFI_CONFIRM = 10133,
    IDS_MFI_V1_LENGTHS = 10134,
};

// One event of an MFi track; times are song ticks (48 per quarter).
class CMfiEvent {
public:
    explicit CMfiEvent(uint32_t start) : m_nStart(start) {}
    virtual ~CMfiEvent() = default;
    CMfiEvent(const CMfiEvent&) = delete;
    CMfiEvent& operator=(const CMfiEvent&) = delete;

    // Appends the event's bytes, its delta asked from prev (null: the first event, delta 0).
    virtual void Write(std::vector<uint8_t>& out, const CMfiTrack& track, const CMfiEvent* prev) const = 0;
    virtual uint32_t GetEndTime() const = 0;
    // The delta (0..255) from this event to the later time; appends filler events first when the
    // distance is 256 ticks or more.
    virtual uint32_t DeltaTo(std::vector<uint8_t>& out, const CMfiTrack& track, uint32_t time) const;

    uint32_t m_nStart;
};

class CMfiNoteEvent : public CMfiEvent {
public:
    CMfiNoteEvent(uint32_t start, const CMfiWriter* writer, const CTrack* track, int32_t note, int32_t shift,
                  uint32_t length, bool tie, bool staccato, bool tenuto)
        : CMfiEvent(start), m_pWriter(writer), m_pTrack(track), m_nNote(note), m_nShift(shift), m_nLength(length),
          m_bTie(tie), m_bStaccato(staccato), m_bTenuto(tenuto)
    {
    }
    void Write(std::vector<uint8_t>& out, const CMfiTrack& track, const CMfiEvent* prev) const override;
    uint32_t GetEndTime() const override { return m_nStart + m_nLength; }
    // Before the fillers, a note sounding past 255 ticks is written again (delta 254, gate 255).
    uint32_t DeltaTo(std::vector<uint8_t>& out, const CMfiTrack& track, uint32_t time) const override;

    bool IsRest() const { return m_nNote < 0; }
    // The gate in ticks before the one-byte limit; 0 for a rest.
    uint32_t GetFullGate() const;

    const CMfiWriter* m_pWriter;
    const CTrack* m_pTrack;
    int32_t m_nNote;   // 0..62, -1 for a rest
    int32_t m_nShift;  // octave shift -2..1
    uint32_t m_nLength;
    bool m_bTie;
    bool m_bStaccato;
    bool m_bTenuto;

private:
    void WriteBytes(std::vector<uint8_t>& out, const CMfiTrack& track, uint32_t delta, uint32_t gate) const;
};

class CMfiStatusEvent : public CMfiEvent {
public:
    CMfiStatusEvent(uint32_t start, uint8_t status, uint8_t data) : CMfiEvent(start), m_nStatus(status), m_nData(data) {}
    void Write(std::vector<uint8_t>& out, const CMfiTrack& track, const CMfiEvent* prev) const override;
    uint32_t GetEndTime() const override { return m_nStart; }

    uint8_t m_nStatus;
    uint8_t m_nData;
};

class CMfiTrack {
public:
    struct Channel {
        const CTrack* track;
        int32_t instrument;
        int32_t volume;
    };

    CMfiTrack() = default;
    CMfiTrack(const CMfiTrack&) = delete;
    CMfiTrack& operator=(const CMfiTrack&) = delete;

    // Inserts by start time, after the events of the same start.
    void Insert(std::unique_ptr<CMfiEvent> event);
    // Position of the song track among the channels; -1 when it is none of them.
    int ChannelOf(const CTrack* track) const;
    // The event bytes of the track chunk.
    std::vector<uint8_t> EventBytes() const;

    std::vector<std::unique_ptr<CMfiEvent>> m_events;
    std::vector<Channel> m_channels;  // at most four
    bool m_bOctaveShift = false;
};

class CMfiWriter {
public:
    // Converts the song (which must outlive the writer); version is 1 or 2.
    CMfiWriter(const CSong* song, int32_t version, bool tempoSnap);
    virtual ~CMfiWriter();
    CMfiWriter(const CMfiWriter&) = delete;
    CMfiWriter& operator=(const CMfiWriter&) = delete;

    // Writes the file at the file's position; file errors throw CFileException.
    bool Write(CFile& file) const;
    // True without warnings; otherwise one Yes/No question listing them, true on Yes.
    bool ConfirmWarnings(QWidget* parent = nullptr) const;

    int32_t GetVersion() const { return m_nVersion; }
    bool HasNoteChunk() const { return m_bNoteChunk; }
    // Each id once, in the order of first occurrence.
    const std::vector<uint32_t>& GetWarnings() const { return m_warnings; }
    static const std::string& WarningText(uint32_t id);

private:
    std::vector<uint8_t> BuildFile() const;
    std::unique_ptr<CMfiTrack> ConvertTrack(const CTrack& track);
    void AddWarning(uint32_t id);
    void AddSetupEvents(CMfiTrack& track, int index) const;

    std::vector<std::unique_ptr<CMfiTrack>> m_tracks;
    const CSong* m_pSong;
    int32_t m_nVersion;
    bool m_bTempoSnap;
    bool m_bNoteChunk = false;
    std::vector<uint32_t> m_warnings;
};
