#pragma once
// Capability record of one data set for one connection device.
//
// Each program derives its record and overrides FillByDefault, LoadProfileSettings,
// SaveProfileSettings and FillByCommEng, calling the base first. The record persists in
// the program's profile under a section keyed by phone model and device
// (calcDeviceRegKey); loading reads the file once (in the base's LoadProfileSettings) and
// saving writes it once (FlushProfile, run by the phone object and the destructor).
//
// FillByCommEng reads an engine record only within its declared size: a field beyond it
// keeps its value. Use EngineView() in overrides.

#include "engine/CommEngine.h"
#include "engine/RecordView.h"

#include "core/IniFile.h"

#include <string>
#include <vector>

class CPhoneInfoBase {
public:
    explicit CPhoneInfoBase(int nDeviceType);
    virtual ~CPhoneInfoBase();
    CPhoneInfoBase(const CPhoneInfoBase&) = delete;
    CPhoneInfoBase& operator=(const CPhoneInfoBase&) = delete;

    virtual int FillByDefault();
    virtual int LoadProfileSettings();
    virtual int SaveProfileSettings();
    virtual std::string calcDeviceRegKey() const;
    // Copies the common head; 0 when the record is null or shorter than the head.
    virtual int FillByCommEng(const CE_PhoneInfoBase* info);

    // Writes what SaveProfileSettings stored; false when the file cannot be written.
    bool FlushProfile();

    int DeviceType() const { return m_nDeviceType; }
    int GetPhoneId() const { return m_nPhoneId; }
    // The record holds the phone's own data (filled from the engine).
    bool IsDeviceSupported() const { return m_bValid; }
    void MakeDeviceSupported(bool supported = true) { m_bValid = supported; }
    bool IsValid() const { return m_bValid; }
    void SetValid(bool valid) { m_bValid = valid; }
    // 0 none, 1 the phone lists its files, 2 it stores data as named files.
    int GetFileFlags() const { return m_nFileFlags; }

    // Profile values of this record's section. Loading keeps the value when it is missing;
    // an array loads at most count values and returns how many it found.
    bool LoadProfileValue(const std::string& name, int& value);
    int LoadProfileValue(const std::string& name, int* values, int count);
    void SaveProfileValue(const std::string& name, int value);
    void SaveProfileValue(const std::string& name, const int* values, int count);

    // Texts shown before and after a transfer over this record's device.
    std::string MsgBeforeWriting() const;
    std::string MsgAfterWriting() const;
    std::string MsgBeforeReading() const;
    std::string MsgAfterReading() const;

    static CEngineRecordView EngineView(const CE_PhoneInfoBase* info) { return CEngineRecordView::OfPhoneInfo(info); }
    // Program name whose profile holds the records; default: the running executable's name.
    static void SetProfileProgram(const std::string& programName);
    static std::string ProfilePath();

    // Capability items. Each loads and saves under a prefix (its value name) and reads its
    // engine form at an offset, returning the offset after it.
    class CItemStd {
    public:
        explicit CItemStd(bool enabled = false) : m_bEnabled(enabled) {}
        virtual ~CItemStd() = default;
        bool IsEnabled() const { return m_bEnabled; }
        void SetEnabled(bool enabled) { m_bEnabled = enabled; }
        virtual void LoadProfile(CPhoneInfoBase& owner, const std::string& prefix);
        virtual void SaveProfile(CPhoneInfoBase& owner, const std::string& prefix) const;
        // Engine form: enabled (32-bit).
        virtual size_t FillByCommEng(const CEngineRecordView& rec, size_t offset);

        bool m_bEnabled = false;
    };

    // A range of selectable values with a display name each.
    class CItemInt : public CItemStd {
    public:
        static constexpr int kMaxNames = 256;  // display names made at most
        CItemInt() = default;
        // format holds one "%d" for the value ("Alarm %d").
        void SetDispFormat(const std::string& format) { m_strDispFormat = format; BuildDispNames(); }
        void SetRange(int minValue, int maxValue);
        void LoadProfile(CPhoneInfoBase& owner, const std::string& prefix) override;
        void SaveProfile(CPhoneInfoBase& owner, const std::string& prefix) const override;
        // Engine form: enabled, minimum, maximum (32-bit each).
        size_t FillByCommEng(const CEngineRecordView& rec, size_t offset) override;

        int MinValue = 0;
        int MaxValue = -1;
        std::vector<std::string> DispNames;

    private:
        void BuildDispNames();
        std::string m_strDispFormat;
    };

    class CItemStr : public CItemStd {
    public:
        explicit CItemStr(bool enabled = false, int maxLen = 0) : CItemStd(enabled), MaxLen(maxLen) {}
        void LoadProfile(CPhoneInfoBase& owner, const std::string& prefix) override;
        void SaveProfile(CPhoneInfoBase& owner, const std::string& prefix) const override;
        // Engine form: enabled, maximum length (32-bit each); a negative length becomes 0.
        size_t FillByCommEng(const CEngineRecordView& rec, size_t offset) override;

        int MaxLen = 0;
    };

    // Record numbers the phone offers: MinNo..MaxNo.
    class CRecStd {
    public:
        CRecStd(int minNo = 0, int maxNo = 0) : MinNo(minNo), MaxNo(maxNo) {}
        // Records in the range; 0 when the range is empty or ends at 0.
        int NumValues() const;
        void LoadProfile(CPhoneInfoBase& owner, const std::string& prefix);
        void SaveProfile(CPhoneInfoBase& owner, const std::string& prefix) const;
        // Engine form: lowest, highest (32-bit each).
        size_t FillByCommEng(const CEngineRecordView& rec, size_t offset);

        int MinNo = 0;
        int MaxNo = 0;
    };

protected:
    int m_nDeviceType = 0;
    int m_nPhoneId = 0;
    bool m_bValid = false;
    int m_nFileFlags = 0;

private:
    void EnsureProfile();

    CIniFile m_profile;
    bool m_bProfileLoaded = false;
    bool m_bProfileDirty = false;
    std::string m_strDirtySection;  // section the unsaved values belong to
};
