#pragma once
// The ringtone program's phone: its engine binding, one ringtone capability record per
// connection device, and the melody operations the main window calls. Everything runs on
// the user-interface thread, modally.

#include "ringtone/MelodyConverter.h"
#include "ringtone/RingtonePhoneDll.h"
#include "ringtone/RingtonePhoneInfo.h"

#include "vxext/PhoneBase.h"

#include <cstdint>
#include <string>
#include <vector>

class CMyLocale;
class CNote;
class CScoreEditor;

// A melody as read from the phone.
struct RingtoneMelody {
    int32_t format = 0;
    std::vector<uint8_t> bytes;
    std::string title;   // CP932 bytes
    std::string artist;
};

class CRingtonePhone : public CPhoneBase {
public:
    static constexpr int kToolId = 7;
    static constexpr int kMotorolaV60 = 14010;  // asks for a key-press output type

    explicit CRingtonePhone(const CMyLocale* pLocale = nullptr);
    ~CRingtonePhone() override;

    std::unique_ptr<CPhoneInfoBase> CreatePhoneInfo(int nDeviceType) override;
    // Cable, IrDA, memory card, manual input, Bluetooth: asks the engine when bAskEngine
    // (error 17 otherwise). Internet: error 17. Short message: the model's row of
    // "RingtoneInfo.dat" sets its MailType as the melody format (error 17 without a row).
    // Error 17 leaves the record as it is and still gives true.
    bool onSyncPhoneInfo(CPhoneInfoBase* pInfo, bool bAskEngine, bool bSilent, int& nError) override;

    // Adapts the editor's song to the current device's record through the converter of its
    // melody format and writes it. False without a message when the format has no converter.
    bool WriteMelody(CScoreEditor& editor);
    // Writes a ready-made melody file as it is, in the record's melody format.
    bool WriteRingtoneFile(const uint8_t* data, size_t size, const std::string& title, const std::string& artist);
    // Reads the phone's melody into melody (unchanged on failure).
    bool ReadMelody(RingtoneMelody& melody);
    // Erases every downloadable ringtone on the phone.
    bool EraseAllMelodies();

    // Key-press code of the song's first track, shown with its read-aloud; true when the
    // dialog closed with OK. The engine is created for it, never connected.
    bool DisplayManualInputCode(CScoreEditor& editor);
    // Typed key-press code turned into notes and inserted at the current track's cursor as
    // one undoable step; true when the engine converted the text.
    bool InputManualCode(CScoreEditor& editor);

    // Sending without the cable (see RingtoneSending.h); true when the dialog sent.
    bool SendMelodyBySms(CScoreEditor& editor);
    bool SendMelodyByInternet(CScoreEditor& editor);
    bool SendRingtoneByMail();
    bool SendRingtoneByInternet();
    // Adapts the editor's song to the current record as a plain converter does; false when it
    // has no notes (after telling) or the user declined the changes.
    bool AdaptSongForSending(CScoreEditor& editor);

    // For the current device's record: the editor's current track cannot be played at all.
    bool IsTrackUnsupported(const CScoreEditor& editor) const;
    // The note's pitch or length cannot be played.
    bool IsNoteUnsupported(const CNote& note) const;

    CRingtonePhoneDll* GetRingtoneDll() const;
    CRingtonePhoneInfo* GetRingtoneInfo(int nDeviceType) const;
    CRingtonePhoneInfo* GetCurRingtoneInfo() const { return GetRingtoneInfo(GetCurDevice()); }
    // Default tempo and listed tempos of the current device's record.
    int GetDefaultTempo() const;
    std::vector<int> GetTempos() const;

    // Replaces the converters (tests, tools); an empty factory restores the program's own.
    void SetConverterFactory(MelodyConverterFactory factory);

    // Set by the MIDI editor tool: write without asking about the changes.
    bool m_bNoConvertPrompt = false;

private:
    MelodyConverterFactory m_converterFactory;
};
