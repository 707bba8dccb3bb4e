#pragma once
// Standard MIDI files (format 0 and 1, 96 ticks per quarter) from a song. The tempo is folded
// into the event times, so the files play at the default 120 quarter notes per minute.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CFile;
class CSong;
class CTrack;

class CMidiBuilder {
public:
    static constexpr uint16_t kDivision = 96;
    static constexpr uint32_t kPercussionChannel = 9;

    struct CChannelRecord {
        CTrack* track = nullptr;  // not owned
        uint32_t trackIndex = 0;  // index in the song
        uint32_t channel = 0;     // 0.., written modulo 16
        uint8_t fourOp = 0;       // four-operator flag, 0 or 1
    };

    // Assigns channels: tracks holding only rests get none; percussion tracks share channel 9,
    // the others count up from 0, skipping 9. song must outlive the builder.
    explicit CMidiBuilder(CSong* song);
    CMidiBuilder(const CMidiBuilder&) = delete;
    CMidiBuilder& operator=(const CMidiBuilder&) = delete;
    virtual ~CMidiBuilder();

    // Writes the file at the file's position; throws CFileException on a file error. True also
    // when the user declined to go on (nothing written then). The base writes nothing: false.
    virtual bool Write(CFile& file);
    // Writes path atomically: on a file error the old file stays and the result is false. When
    // the user declines, path is left untouched and the result is true.
    bool SaveFile(const std::string& path);

    // Queries and settings of the SMAF export.
    bool HasPercussion() const;
    int FindRecord(const CTrack* track) const;  // -1 when the track has no record
    int GetPercussionCount() const;
    // Different pitches of the percussion records' notes that are written: inside the
    // percussion range and not excluded.
    int GetDrumKeyCount() const;
    // Keeps the first limit new drum keys (record and note order), excludes later ones; keys
    // outside the percussion range are never written and get no place.
    void MarkDrumKeys(int limit);

    std::vector<CChannelRecord> m_records;
    CSong* m_pSong = nullptr;                       // not owned
    std::unordered_map<uint32_t, uint8_t> m_drumKeys;  // key -> kept flag; 0 = excluded
    bool m_bOverlap = true;  // false drops a note whose key still sounds on its channel
    int32_t m_nMelodicMin = 0;
    int32_t m_nMelodicMax = 127;
    int32_t m_nPercussionMin = 0;
    int32_t m_nPercussionMax = 127;

protected:
    struct CEvent {
        uint32_t time;  // MIDI ticks
        // Status and two data bytes in memory order, then a zero pad byte: the message moves as
        // one word (vxmidi::Message builds it).
        uint32_t message;
    };
    // Where the making of a record's events stands: the next note and its start in song ticks.
    struct CNoteCursor {
        int note = 0;
        uint64_t songTicks = 0;
    };

    // Removes what cannot be written and asks the user; false when the user declines.
    virtual bool Prepare() { return true; }
    // Writes the whole file after Prepare; the base writes nothing and returns false.
    virtual bool WriteFile(CFile& file);

    // Notes already placed, per written channel and key, in file order (for the overlap check).
    class COverlapIndex;
    // One record's note events in time order, handed to the chunk writer a slice at a time.
    class CEventSource;
    // The merge of the sources' events by time, written into a chunk.
    class CTimeSweep;
    using CEventSources = std::vector<std::unique_ptr<CEventSource>>;

    void AppendSetup(std::vector<uint8_t>& out, const CChannelRecord& record) const;
    // Makes the events of the record's notes from cursor on, in the order they are made (not
    // yet sorted), into out[0..room), stopping before a note whose two events would not fit.
    // index: the overlap check, null when notes may overlap. Returns the number made.
    size_t MakeNoteEvents(const CChannelRecord& record, CNoteCursor& cursor, CEvent* out, size_t room,
                          COverlapIndex* index) const;
    // The same for a record whose notes go out as they are (no overlap check, not the audio
    // track, no excluded drum key), keys outside lowKey..highKey dropped: the usual export.
    size_t MakePlainNoteEvents(const CChannelRecord& record, CNoteCursor& cursor, CEvent* out, size_t room,
                               int32_t lowKey, int32_t highKey) const;
    // A record's events come out in time order as its notes are made.
    static bool IsInTimeOrder(const CChannelRecord& record);
    // Tells the overlap check which channels one record alone writes, in time order.
    void MarkAloneChannels(COverlapIndex& index) const;
    // The record's events: made while the chunk is written, or made whole now and sorted
    // (stable, by time) when whole is set or they may come out of time order.
    std::unique_ptr<CEventSource> MakeSource(const CChannelRecord& record, COverlapIndex* index, bool whole) const;
    static void WriteHeader(CFile& file, uint16_t format, uint16_t trackCount);
    // One track chunk: setup bytes, the sources' events merged by time (on equal times the
    // earlier source first; deltas from 0), end of track. Written in pieces; the length is
    // filled in at the end, seeking back when the chunk took more than one piece.
    static void WriteTrackChunk(CFile& file, const std::vector<uint8_t>& setup, CEventSources& sources);

private:
    bool IsExcludedDrumKey(int32_t key) const;
    bool IsInPercussionRange(int32_t key) const;
};

class CSmfFormat0Writer : public CMidiBuilder {
public:
    using CMidiBuilder::CMidiBuilder;

protected:
    // Drops records on channel 16 or above and asks question 10100 when any went.
    bool Prepare() override;
    bool WriteFile(CFile& file) override;
};

class CSmfFormat1Writer : public CMidiBuilder {
public:
    // Channels as the player gives them: the tracks of one instrument share a channel, each new
    // instrument takes the next melodic channel (0..8, 10..15, then 0 again); a melodic track is
    // never on the percussion channel.
    explicit CSmfFormat1Writer(CSong* song);

protected:
    bool WriteFile(CFile& file) override;
};
