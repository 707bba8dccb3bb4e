/*
 * Sets up a sandboxed simulated phone that mail tests describe on disk before the mail code talks
 * to it. A test saves the capabilities and box contents first, then creates a CMailPhone, which
 * finds the device and model in the shared settings. After a transfer the test reads the phone's
 * boxes back from their files. Message boxes go to a script, whose recorded texts show what the
 * user would have been told.
 */
#pragma once
// A private configuration, data and program folder with the built engines, a DoCoMo
// model chosen in the shared settings, and helpers to fill the simulated phone's mail.

#include "mailstore/MailBox.h"
#include "mailstore/MailPhone.h"

#include "engine/SimMailBox.h"
#include "engine/SimPhoneConfig.h"
#include "vxext/CommSet.h"
#include "core/IniFile.h"
#include "ui/MessageBox.h"
#include "vxtest/PhoneSandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

class MailPhoneFixture : public ::testing::Test {
protected:
    // SetDevice saves this number while the helpers find the phone's files by kKey, so both must
    // stand for the same model.
    static constexpr int kModel = 13001;  // a DoCoMo model
    static constexpr const char* kKey = "Zandor_ZX100";

    void SetUp() override
    {
        m_root = vxtest::MakePhoneSandbox("vxmailphone");
        CPhoneInfoBase::SetProfileProgram("MailPhoneTest");
        SetDevice(CE_DEVICE_CABLE);
        m_script = std::make_unique<CMessageBoxScript>();
    }
    void TearDown() override
    {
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
    // Mail capabilities of a device: in-box and out-box max get, separate attachments, and
    // the base record's file flags.
    static void SetMailCaps(CSimPhoneConfig& cfg, int device, int inMax, int outMax, int apart = 0, int fileFlags = 0,
                            int inErase = 1)
    {
        // These calls change cfg in memory; the caller must save it before a phone is synced.
        cfg.SetCapability(device, "Ml", 16, {fileFlags});
        cfg.SetCapability(device, "Ml", CE_ML_OUTBOX_MAX_GET, {outMax});
        cfg.SetCapability(device, "Ml", CE_ML_INBOX_MAX_GET, {inMax, inErase});
        cfg.SetCapability(device, "Ml", CE_ML_SEPARATE_ATTACH, {apart});
        cfg.SetCapabilitySize(device, "Ml", CE_ML_INFO_SIZE);
    }
    static void SetBox(bool inbox, const std::vector<SimMail>& mails)
    {
        ASSERT_TRUE(SaveSimMailBox(SimMailBoxPath(kKey, inbox), mails));
    }
    static std::vector<SimMail> GetBox(bool inbox)
    {
        std::vector<SimMail> mails;
        // EXPECT, because gtest's ASSERT macros need a function that returns void.
        EXPECT_TRUE(LoadSimMailBox(SimMailBoxPath(kKey, inbox), mails));
        return mails;
    }
    static void SetIni(const std::string& section, const std::string& key, int value)
    {
        CIniFile ini(CSimPhoneConfig(kKey).IniPath());
        ini.SetInt(section, key, value);
        ASSERT_TRUE(ini.Save());
    }
    static SimMail Mail(int status, std::string from, std::string subject, std::string date = "20030512T102030")
    {
        SimMail m;
        m.status = status;
        m.from = std::move(from);
        m.to = "me@example.jp";
        m.subject = std::move(subject);
        m.date = std::move(date);
        m.body = "body";
        return m;
    }

    std::string m_root;
    // A pointer, so that a test can drop the script and start a fresh one midway.
    std::unique_ptr<CMessageBoxScript> m_script;
};
