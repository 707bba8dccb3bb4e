#pragma once
// The MIDI editor: reads a MIDI file, lets the user tick channels and hands the melody
// back as a melody block (little-endian):
//   0-1 zero; 2 key signature (signed sharps); 3 mode (0 major); 4 time-signature denominator;
//   5 numerator; 6-7 first-beat offset; 8-519 zero; 520-521 tempo; 522-523 track count;
//   524.. track records: channel, 0, instrument, volume, note count (u32), then 4 bytes a note:
//   pitch (0xFF rest), length code, velocity, flags (0x40 tie, 0x20 percussion, 0x10 triplet).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QWidget;

// An owned melody block, read through a read-only view.
class CMelodyBlockHandle {
public:
    explicit CMelodyBlockHandle(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    std::span<const uint8_t> View() const { return m_bytes; }

private:
    const std::vector<uint8_t> m_bytes;
};

// A MIDI file as the editor sees it: first tempo, key and time signature, and per channel its
// notes, first program and first volume. Notes released a little before the next starts (as
// players and our own export write them) get their written length back instead of a rest.
// A file is read at its own tempo: its first tempo event's, or 120 without one (our own export
// folds the song's tempo into the times). Its reading, in this order:
// - notes whose starts and own ends fall on written lengths at that tempo (triplets too) are
//   read so; with a tempo event, a fit at its tempo that keeps every note is taken;
// - else of the tempos 1..255 whose scale puts every start on written lengths and every end
//   within a file tick of where a release (the export's fifth, a tenth, a half, none, or a
//   player's; where no tempo's export gives every note back, on a line a player holds so,
//   also for a note a tied chain would end exactly) puts it, and the 6-tick grid, the reading
//   that keeps the most note starts, then of the tempos' a player's gate at the file's tempo
//   (a release there counts as a player's from two thirds of the length), then one whose
//   export gives every note event back (unless the other reads marks, or is the file's tempo's
//   line held at a player's gate against that tempo's tied chains), then the one that weighs
//   least (its pieces, and its notes whose export would sound otherwise), then is a tempo's,
//   then lies nearest to the file's tempo (a tempo whose notes sound otherwise also offers its
//   reading of tied chains and rests that gives every note back, which ranks as such);
// - at the tempo taken, of the readings of a note whose export sounds otherwise (the block holds
//   no mark), the one whose note-off lies nearest the file's: a staccato note followed at once
//   by another is a tied chain and a rest that its export ends where the file does, where such
//   a chain takes at most four pieces;
// - when the grid is taken and merges notes or moves starts, a grid fine enough to keep every
//   start and pitch.
class CMidiEditorFile {
public:
    static constexpr size_t kMaxFileSize = 16u << 20;
    static constexpr size_t kHeaderSize = 524;
    static constexpr size_t kMaxBlockNotes = 20000;  // per channel; more than a track holds
    static constexpr int kTicksPerQuarter = 48;
    static constexpr size_t kMaxTracks = 100;  // a song's tracks: the block holds no more
    static constexpr size_t kMaxVoices = kMaxTracks;

    struct ChannelInfo {
        int channel = 0;  // 0-15
        int program = 0;  // first program change, 0 without one
        int volume = 100;  // first volume controller, 100 without one
        int noteCount = 0;
    };

    // False for data that is no Standard MIDI file of format 0 or 1 (its chunks and events
    // are checked whole), a SMPTE time base or more than kMaxFileSize bytes; reason() says why.
    bool Load(const uint8_t* data, size_t size);
    bool LoadFile(const std::string& path);
    const std::string& reason() const { return m_strReason; }

    // Channels holding notes, in channel order.
    std::vector<ChannelInfo> Channels() const;
    // The block of the given channels (those without notes are left out): a track record per
    // voice, a channel's records together. Past kMaxTracks records, a channel's lowest voices
    // are left out first (every channel's first voice before any second one); leftOut (optional)
    // gets the notes they hold.
    std::vector<uint8_t> BuildMelodyBlock(const std::vector<int>& channels, size_t* leftOut = nullptr) const;

    int Tempo() const { return m_nTempo; }
    // What the reading could not keep, one line each (empty when it kept everything): notes
    // closer than the song's shortest length that were merged, starts moved by more than a
    // file tick, tempo changes.
    std::vector<std::string> Notices() const;

private:
    struct Note {
        int64_t on = 0;   // ticks at 48 a quarter, on the grid (exact with a fitted tempo)
        int64_t off = 0;
        uint8_t key = 0;
        uint8_t velocity = 0;
    };
    using VoiceList = std::vector<std::vector<size_t>>;  // note indices of each voice, in start order
    struct Channel {
        std::vector<Note> notes;
        VoiceList voices;  // of the file's notes; the notes keep their indices through the reading
        std::vector<bool> heldOver;  // per note: another note of the channel starts while it sounds
        int program = -1;
        int volume = -1;
    };
    // A stretch of time of one voice: a note (index into the notes) or a rest (-1).
    struct Segment {
        int64_t start, end;
        long index;
    };
    // One note of the block: length code, tie and triplet flags, note index or -1.
    struct Piece {
        uint8_t code;
        uint8_t flags;
        long index;
    };
    struct FitBuffers;  // the readings' scratch space, kept over the tempos tried

    bool ReadEvents(const uint8_t* data, size_t size, int64_t& ppqn);
    void AppendTrackRecord(std::vector<uint8_t>& block, int channel, const std::vector<size_t>& voice) const;

    // The readings of the file at its own tempo (MidiEditorFit.cpp).
    void ChooseReading(int64_t ppqn);
    // Whether the notes (file ticks, in m_channels) fall on written lengths at tempo, their
    // ends exact and written (exactEnds) or released as a player or the export releases
    // them; cost is the reading's weight (scaled, see FitChannel), fitted (optional) gets the
    // notes in exact ticks. False too when the cost passes bound.
    bool FitTempo(int64_t ppqn, int tempo, bool exactEnds, int64_t bound, FitBuffers& buffers, Channel* fitted,
                  int64_t& cost) const;
    // File ticks to 48 a quarter on the 6-tick grid at 120 x scale, releases restored; with
    // spread, notes that would meet on one grid step are moved apart by a step.
    static void QuantiseOnGrid(Channel (&channels)[16], int64_t ppqn, int64_t scale, bool spread);
    static void RestoreReleasedLengths(std::vector<Note>& notes, int64_t ppqn);
    // The voices of a channel, note indices in start order: as many as the most notes sounding at
    // once need (at most kMaxVoices; past them a note cuts the one nearest in pitch, counted in cut,
    // and notes finding no voice are in none). A part stays in the voice nearest in pitch.
    static VoiceList Voices(const std::vector<Note>& notes, size_t* cut = nullptr);
    // A voice's stretches: each note up to its end or the next start of its voice, rests between.
    static std::vector<Segment> VoiceSegments(const std::vector<Note>& notes, const std::vector<size_t>& voice);
    // Notes a voice sounds from their own start; with the file's notes, less those whose start
    // the reading merged with the one before.
    static size_t HeardNotes(const std::vector<Note>& notes, const VoiceList& voices);
    static size_t HeardNotes(const std::vector<Note>& read, const std::vector<Note>& file, const VoiceList& voices);
    // Notes of the file (in start order) whose start the reading put on the one before.
    static size_t MergedStarts(const std::vector<Note>& file, const std::vector<Note>& read);
    // Adds the notes of a channel read at tempo (on the grid) whose start lies more than a file
    // tick from the file's, merged ones left out, to m_nMoved and m_dMovedMs.
    void CountMovedStarts(const std::vector<Note>& file, const std::vector<Note>& read, int64_t ppqn, int tempo);
    static void SplitOnGrid(const std::vector<Segment>& segments, std::vector<Piece>& pieces);
    // The cheapest split of the segments into written lengths and triplet groups of three (a
    // rest may hold members of a group and open one); false when there is none.
    static bool SplitExact(const std::vector<Segment>& segments, std::vector<Piece>* pieces, int64_t& cost);

    Channel m_channels[16];
    bool m_bExact = false;  // the notes lie on written lengths at m_nTempo, triplets included
    int m_nTempo = 120;
    int m_nFileTempo = 120;   // the first tempo event's, 120 without one
    bool m_bTempoEvent = false;
    bool m_bTempoChanges = false;  // a later tempo event sets another tempo
    size_t m_nMerged = 0;     // notes the reading could not keep apart
    size_t m_nCut = 0;        // notes cut short by a later one: more voices than a channel holds
    size_t m_nMoved = 0;      // other notes whose start it moved by more than a file tick
    double m_dMovedMs = 0;    // the farthest such move
    int m_nSharps = 0;
    int m_nMode = 0;
    int m_nNumerator = 4;
    int m_nDenominator = 4;
    std::string m_strReason;
};

// Scripted answers for tests: while one is installed no window is shown and each call takes
// the next queued answer (OK with every channel when the queue is empty).
class CMidiEditorScript {
public:
    struct Answer {
        bool ok = true;
        std::optional<std::vector<int>> channels;  // ticked channels; all by default
        std::optional<std::string> title;          // CP932; unchanged by default
        bool save = false;
        bool write = false;
    };
    struct Shown {
        std::string path;
        std::string title;
        std::vector<CMidiEditorFile::ChannelInfo> channels;
    };

    CMidiEditorScript();
    ~CMidiEditorScript();
    CMidiEditorScript(const CMidiEditorScript&) = delete;
    CMidiEditorScript& operator=(const CMidiEditorScript&) = delete;

    void Queue(Answer answer) { m_answers.push_back(std::move(answer)); }
    const std::vector<Shown>& shown() const { return m_shown; }

    static CMidiEditorScript* Active();
    Answer Next(Shown shown);

private:
    std::deque<Answer> m_answers;
    std::vector<Shown> m_shown;
};

// Runs the editor on the MIDI file at path (local file-name bytes). title is CP932, in and
// out; saveRequest is cleared first. Returns the block, or null on Cancel, for an empty path
// and for an unreadable file (which is reported).
// The MP3-tools option is ignored.
std::unique_ptr<CMelodyBlockHandle> VxMidiEditor(QWidget* owner, std::string path, std::string& title,
                                                 bool& saveRequest, bool& writeRequest, int mp3Tools);
