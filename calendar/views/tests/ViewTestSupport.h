/*
 * Keeps the tests off the user's own settings by pointing XDG_CONFIG_HOME at a temporary directory
 * and putting the old value back afterwards. A fixture that overrides SetUp or TearDown must call
 * the version here, SetUp before a profile is read and TearDown after the last write.
 */
#pragma once
// A private configuration folder per test, and capability records built field by field.

#include "calendarphone/ScheduleCapability.h"

#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace schedviewtest {

class ConfigFolder : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_oldConfig = old ? std::string(old) : std::string();
        // Tells an unset variable from one set to an empty string, as m_oldConfig is empty in both
        // cases.
        m_hadConfig = old != nullptr;
        setenv("XDG_CONFIG_HOME", m_dir.path().toUtf8().constData(), 1);
    }
    void TearDown() override
    {
        if (m_hadConfig)
            setenv("XDG_CONFIG_HOME", m_oldConfig.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    // Removes the directory when the fixture is destroyed, which is after TearDown.
    QTemporaryDir m_dir;
    std::string m_oldConfig;
    bool m_hadConfig = false;
};

// A record of a phone that stores nothing but the begin date and time.
inline std::unique_ptr<CScheduleCapability> BareCapability()
{
    auto cap = std::make_unique<CScheduleCapability>(0);
    CScheduleCapability& c = *cap;
    c.m_dateEnd.EnableDate = c.m_dateEnd.EnableTime = false;
    c.m_title.MaxLen = c.m_memo.MaxLen = c.m_place.MaxLen = c.m_telNo.MaxLen = 0;
    c.m_url.MaxLen = c.m_geoPos.MaxLen = 0;
    c.m_bEnableAllDay = c.m_bEnableAlarm = c.m_bEnableVibrator = false;
    c.m_nAlarmTimeFmt = 0;
    for (CPhoneInfoBase::CItemInt* item : {&c.m_alarmSound, &c.m_alarmVolume, &c.m_repeatRule, &c.m_repeatNum,
                                            &c.m_alarmIcon, &c.m_eventType}) {
        item->SetEnabled(false);
        // An upper bound below the lower one makes the range empty.
        item->SetRange(0, -1);
    }
    c.m_repeatUntilDate.EnableDate = c.m_repeatUntilDate.EnableTime = false;
    c.m_bEnableRepeatWday = c.m_bEnableHoliday = c.m_bEnableSecret = false;
    c.m_bEnableProtect = c.m_bEnableIconDisp = false;
    return cap;
}

} // namespace schedviewtest
