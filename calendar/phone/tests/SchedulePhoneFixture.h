/*
 * Builds calendar records byte by byte and gives each test its own sandbox, so record offsets and
 * the phone's store can be checked without the production code's help. SetUp makes the sandbox
 * before it saves the cable device and model, then starts capturing message boxes. A test next
 * saves its capabilities and store, and only then calls SyncedPhone, which reads what was saved.
 * TearDown undoes the shared current date as well as the folder.
 */
#pragma once
// A private configuration, data and program folder with the built engines and a model
// chosen in the shared settings; records written out byte by byte from the record table.

#include "calendarphone/SchedulePhone.h"
#include "calendarphone/SchedulePhoneRecord.h"

#include "engine/SimPhoneConfig.h"
#include "engine/SimScheduleStore.h"
#include "vxext/CommSet.h"
#include "ui/MessageBox.h"
#include "vxtest/PhoneSandbox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A 2154-byte record from (offset, value) pairs and texts at their offsets.
class ScheduleRecordBytes {
public:
    ScheduleRecordBytes() : m_bytes(2154, 0) { Int(0, 2154); }
    // Least significant byte first: 2154 is 0x086A and is stored as 6A 08 00 00. The unsigned copy
    // keeps the shifts well defined for negative values.
    ScheduleRecordBytes& Int(size_t offset, int32_t v)
    {
        const auto u = uint32_t(v);
        for (int i = 0; i < 4; ++i)
            m_bytes.at(offset + i) = uint8_t(u >> (8 * i));
        return *this;
    }
    // Adds no terminator. The zero after a text comes from the cleared buffer, so a text as long
    // as its field ends up unterminated.
    ScheduleRecordBytes& Text(size_t offset, const std::string& s)
    {
        std::memcpy(&m_bytes.at(offset), s.data(), s.size());
        return *this;
    }
    SchedulePhoneRecord Record() const
    {
        SchedulePhoneRecord r;
        std::memcpy(&r, m_bytes.data(), sizeof r);
        return r;
    }
    static int32_t IntAt(const SchedulePhoneRecord& r, size_t offset)
    {
        int32_t v;
        // Copied rather than read through an int pointer, because offsets such as 2146 are not
        // multiples of four.
        std::memcpy(&v, reinterpret_cast<const uint8_t*>(&r) + offset, 4);
        return v;
    }
    static std::string BytesAt(const SchedulePhoneRecord& r, size_t offset, size_t n)
    {
        return std::string(reinterpret_cast<const char*>(&r) + offset, n);
    }

private:
    std::vector<uint8_t> m_bytes;
};

class SchedulePhoneFixture : public ::testing::Test {
protected:
    static constexpr int kModel = 13001;
    static constexpr const char* kKey = "Zandor_ZX100";

    void SetUp() override
    {
        m_root = vxtest::MakePhoneSandbox("vxschedphone");
        CPhoneInfoBase::SetProfileProgram("SchedulePhoneTest");
        SetDevice(CE_DEVICE_CABLE);
        m_script = std::make_unique<CMessageBoxScript>();
    }
    void TearDown() override
    {
        SetScheduleCurrentDate(0);
        m_script.reset();
        vxtest::RemovePhoneSandbox(m_root);
    }
    static void SetDevice(int device)
    {
        CCommSet set;
        set.SetPHONEID(kModel);
        set.SetDeviceType(device);
        ASSERT_TRUE(set.SaveProfileSettings());
    }
    // Calendar capability at the record's offsets: CanSet, CanGet, CanErase at 36, alarm
    // time format at 140, title enabled and length at 124.
    static void SetCaps(CSimPhoneConfig& cfg, int device, int canSet, int canGet, int canErase, int alarmFmt = 1)
    {
        cfg.SetCapability(device, "Sd", 36, {canSet, canGet, canErase});
        cfg.SetCapability(device, "Sd", 124, {1, 320});
        cfg.SetCapability(device, "Sd", 140, {alarmFmt});
        cfg.SetCapabilitySize(device, "Sd", 296);
    }
    static void SetStore(const std::vector<SchedulePhoneRecord>& records)
    {
        ASSERT_TRUE(SaveSimSchedules(SimSchedulePath(kKey), records));
    }
    static std::vector<SchedulePhoneRecord> GetStore()
    {
        std::vector<SchedulePhoneRecord> records;
        // EXPECT, because a fatal ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(LoadSimSchedules(SimSchedulePath(kKey), records));
        return records;
    }
    static std::unique_ptr<CSchedulePhone> SyncedPhone()
    {
        auto phone = std::make_unique<CSchedulePhone>();
        phone->SyncAllPhoneInfo(true);
        return phone;
    }

    std::string m_root;
    std::unique_ptr<CMessageBoxScript> m_script;
};
