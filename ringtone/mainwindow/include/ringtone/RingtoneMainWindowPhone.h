#pragma once
// The main window's phone over the ringtone phone object: capability values, model,
// playability marks and ready-file transfer all come from the current connection
// device's ringtone record.

#include "ringtone/MainWindowServices.h"
#include "ringtone/RingtonePhone.h"
#include "ringtone/ScoreServices.h"

#include <functional>

// Capability values read live from the phone's current record; with no record, the values
// of an empty, invalid one (no tempos, default tempo 120).
class CRingtoneInfoCaps final : public IRingtoneCaps {
public:
    explicit CRingtoneInfoCaps(const CRingtonePhone& phone) : m_phone(phone) {}
    bool IsValid() const override;
    int GetCanSet() const override;
    int GetCanConvertTo() const override;
    int GetNumSubTracks() const override;
    int GetNumTempos() const override;
    int GetTempo(int i) const override;

private:
    const CRingtonePhone& m_phone;
};

// Decodes a melody read from the phone by its format and hands the song to take; false
// when the format has no reader.
using MainWindowMelodyDecoder = std::function<bool(const RingtoneMelody& melody, const CRingtonePhoneInfo& info,
                                                   const std::function<void(const CSong&)>& take)>;

class CRingtoneMainWindowPhone final : public IMainWindowPhone, public IScorePhone {
public:
    // Adds the phone's texts to the program's string table (the program's own win).
    CRingtoneMainWindowPhone();
    CRingtoneMainWindowPhone(const CRingtoneMainWindowPhone&) = delete;
    CRingtoneMainWindowPhone& operator=(const CRingtoneMainWindowPhone&) = delete;

    int GetCurDevice() const override { return m_phone.GetCurDevice(); }
    int GetPhoneId() const override { return m_phone.GetPhoneId(); }
    std::string GetModelName() const override;
    const IRingtoneCaps& GetCurCaps() const override { return m_caps; }
    int GetDefaultTempo() const override { return m_phone.GetDefaultTempo(); }
    bool IsMmfSupported() const override;
    bool IsMp3Supported() const override;
    bool IsMidiSupported() const override;
    int GetSpecCharType() const override { return m_phone.GetSpecCharTypeByCarrierName(); }
    const IScorePhone& ScorePhone() const override { return *this; }
    bool WriteRingtoneFile(const uint8_t* data, size_t size, const std::string& title,
                           const std::string& kind) override;
    // Asks the engine (saving the records): a new profile holds none yet.
    void SyncAllPhoneInfo() override { m_phone.SyncAllPhoneInfo(true); }
    bool IsDeviceSupported(int deviceType) const override { return m_phone.IsDeviceSupported(deviceType); }
    int GetCanGet() const override;
    int GetCanDelete() const override;
    int GetMelodyFormat() const override;
    CPhoneBase* PhoneObject() override { return &m_phone; }
    void SetCurDevice(int deviceType) override { m_phone.SetCurDevice(deviceType); }
    bool IsSyncAllPhoneInfoDone() const override { return m_phone.IsSyncAllPhoneInfoDone(); }
    bool PrepareUsingDevice() override { return m_phone.PrepareUsingDevice(true); }
    bool WriteMelody(CScoreEditor& editor) override { return m_phone.WriteMelody(editor); }
    void SetNoConvertPrompt(bool noPrompt) override { m_phone.m_bNoConvertPrompt = noPrompt; }
    ReadResult ReadMelody(const std::function<void(const CSong&)>& take) override;
    bool EraseAllMelodies() override { return m_phone.EraseAllMelodies(); }
    bool HasMelodyReader() const override;
    bool BrowseFiles(QWidget* parent) override;
    void ShowNotSupportedMessage(int kind) override { m_phone.showNotSupportedMessage(kind); }
    bool InputManualCode(CScoreEditor& editor) override { return m_phone.InputManualCode(editor); }
    bool DisplayManualInputCode(CScoreEditor& editor) override { return m_phone.DisplayManualInputCode(editor); }
    bool SendMelodyBySms(CScoreEditor& editor) override { return m_phone.SendMelodyBySms(editor); }
    bool SendMelodyByInternet(CScoreEditor& editor) override { return m_phone.SendMelodyByInternet(editor); }
    bool SendRingtoneByMail() override { return m_phone.SendRingtoneByMail(); }
    bool SendRingtoneByInternet() override { return m_phone.SendRingtoneByInternet(); }

    // Replaces the melody reader (tests); the program's own decodes by the melody format.
    void SetMelodyDecoder(MainWindowMelodyDecoder decoder) { m_decoder = std::move(decoder); }

    bool IsTrackUnsupported(const CScoreEditor& editor) const override { return m_phone.IsTrackUnsupported(editor); }
    bool IsNoteUnsupported(const CNote& note) const override { return m_phone.IsNoteUnsupported(note); }

    CRingtonePhone& Phone() { return m_phone; }

private:
    CRingtonePhone m_phone;
    CRingtoneInfoCaps m_caps{m_phone};
    MainWindowMelodyDecoder m_decoder;
};
