#pragma once
// Turns the editor's song into a song one phone can play, lists what had to change, asks the
// user once, and leaves the phone's bytes to a subclass per melody format.

#include "ringtone/MelodyConverter.h"
#include "ringtone/SongSource.h"

#include <string>
#include <vector>

class CRingtonePhoneInfo;

namespace vxphonenote {
// CSongSource and IMelodyConverter both name their song getter Read with different results;
// these give both one shared override, ReadWorkingSong.
class CSourceReadSlot : public CSongSource {
public:
    CSong* Read() final { return &ReadWorkingSong(); }

protected:
    virtual CSong& ReadWorkingSong() = 0;
};
class CWriterReadSlot : public IMelodyConverter {
public:
    CSong& Read() final { return ReadWorkingSong(); }

protected:
    virtual CSong& ReadWorkingSong() = 0;
};
} // namespace vxphonenote

class CPhoneNoteConverter : public vxphonenote::CSourceReadSlot, public vxphonenote::CWriterReadSlot {
public:
    // Warning ids, raised by Adapt.
    enum : unsigned {
        kConfirmText = 10073,
        kNoAudioTracks = 10117,
        kNoPercussion = 10118,
        kTooManyTracks = 10119,
        kTempoNotSupported = 10120,
        kWrongTriplet = 10121,
        kTripletNotSupported = 10122,
        kDottedNotSupported = 10123,
        kLongNoteDivided = 10124,
        kShortNoteConverted = 10125,
        kTooManyNotes = 10126,
        kNoStaccato = 10127,
        kNoTie = 10128,
        kLowNotes = 10129,
        kHighNotes = 10130,
    };
    static constexpr int32_t kSixteenthTicks = 12;

    // An empty working song, no record, no warnings, not changed.
    CPhoneNoteConverter();
    // The same, then Convert(song, true). info is not owned and may be null.
    CPhoneNoteConverter(const CSong& song, const CRingtonePhoneInfo* info);
    ~CPhoneNoteConverter() override;

    using CSourceReadSlot::Read;

    bool IsChanged() const override { return m_bChanged; }
    // One OK/Cancel question: text 10073, an empty line, each warning on its own line.
    bool ConfirmConversion() override;
    // Nothing in the base.
    void Encode(std::vector<uint8_t>& bytes) override;

    // Adapt when adapt is set, else CopySong.
    virtual void Convert(const CSong& song, bool adapt);
    // The working song becomes a plain copy of song (tempo, tracks, notes, properties).
    virtual void CopySong(const CSong& song);
    // The working song becomes song as the record's phone can play it.
    virtual void Adapt(const CSong& song);

    const std::vector<std::string>& Warnings() const { return m_warnings; }
    const CRingtonePhoneInfo* Info() const { return m_pInfo; }

    // The note's ticks in plain sixteenths, rounded down.
    static int32_t NoteLengthIn16ths(const CNote& note);
    // Texts of the converter's string ids (warnings and the question), for the string table.
    static const std::string& Text(unsigned id);

protected:
    // Removes tracks without notes while two remain; master volume the song's own (100 below
    // 1); tracks below volume 1 take it. The song stays the converter's.
    CSong& ReadWorkingSong() override;
    // Appends the text of id unless an equal text is listed.
    void AddWarning(unsigned id);
    void SetInfo(const CRingtonePhoneInfo* info) { m_pInfo = info; }
    // The working editor, made on first use.
    CScoreEditor& Editor();
    // Replaces every note of the working track index by notes (select, select all, delete,
    // insert).
    void ReplaceTrackNotes(int index, const std::vector<CNote>& notes);

    const CRingtonePhoneInfo* m_pInfo = nullptr;
    bool m_bChanged = false;
    std::vector<std::string> m_warnings;

private:
    // Working track index for a copy: reused when it exists, else added at the end.
    void PrepareTrack(int index, int32_t instrument, int32_t volume);
    void CopySongProperties(const CSong& song);
    void AdaptTrack(int index, bool percussion);
};
