// The image phone against the simulated phone: the shipped samples, errors, devices that
// never ask the engine, the phone model list and the write check.
#include "imagephone/ImagePhone.h"

#include "engine/SimPhoneConfig.h"
#include "ui/MessageBox.h"
#include "vxext/CommSet.h"
#include "vxtest/PhoneSandbox.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Runs CImagePhone against the simulated phone and checks what a sync leaves in the info record of
// a device. A test first saves model and device with Choose, then builds a new CImagePhone and
// syncs it, and builds another one whenever the choice changes. Synced records are kept in the
// profile inside the sandbox, so a later phone object in the same test can fall back on them. The
// remaining tests cover the model list, the write check and the binding of the engine's functions.
class ImagePhoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = vxtest::MakePhoneSandbox("vximgphone");
        CPhoneInfoBase::SetProfileProgram("ImagePhoneTest");
    }
    void TearDown() override { vxtest::RemovePhoneSandbox(m_root); }

    // ASSERT_TRUE needs a function returning void and leaves only this function when it fails; the
    // calling test carries on with the failure recorded.
    static void Choose(int model, int device)
    {
        CCommSet set;
        set.SetPHONEID(model);
        set.SetDeviceType(device);
        ASSERT_TRUE(set.SaveProfileSettings());
    }

    std::string m_root;
};

struct SampleCase {
    const char* key;
    int model;
    int formats, bitsDisplay, bitsImage, usable, palEntries, areas, fileFlags, width, height, maxFileSize;
};

TEST_F(ImagePhoneTest, ShippedSamplesSyncOverCable)
{
    // The usable depth follows from the columns before and after it. ZX135 has a 16-bit screen and
    // 24-bit images, which gives 16; ZX142 has 8 and 8, but its 16 palette entries lower that to
    // 5.
    const SampleCase cases[] = {
        {"Zandor_ZX121", 13004, 1, 1, 1, 1, 0, 1, 0, 96, 64, 0},            // raw mono
        {"Zandor_ZX128", 13005, 1, 12, 12, 12, 0, 1, 0, 128, 128, 0},       // raw colour
        {"Zandor_ZX135", 13006, 24, 16, 24, 16, 0, 1, 2, 176, 220, 102400}, // named PNG/JPEG files
        {"Samsung_SGHE800", 17018, 4, 16, 8, 8, 0, 1, 0, 128, 128, 12288},  // GIF only
        {"Zandor_ZX142", 13007, 4, 8, 8, 5, 16, 2, 0, 120, 160, 30720},     // 16 colours, two areas
    };
    for (const SampleCase& c : cases) {
        // Adds the sample's key to failure messages, as all rows share the same checks.
        SCOPED_TRACE(c.key);
        Choose(c.model, CE_DEVICE_CABLE);
        CImagePhone phone;
        ASSERT_TRUE(phone.SyncAllPhoneInfo(true));
        const CImagePhoneInfo* info = phone.GetImageInfo(CE_DEVICE_CABLE);
        ASSERT_TRUE(info->IsDeviceSupported());
        EXPECT_EQ(info->ImageFormats, c.formats);
        EXPECT_EQ(info->BitsPixelDisplay, c.bitsDisplay);
        EXPECT_EQ(info->BitsPixelImage, c.bitsImage);
        EXPECT_EQ(info->GetUsableDepth(), c.usable);
        EXPECT_EQ(info->NumPalEntries, c.palEntries);
        EXPECT_EQ(info->NumImageAreas, c.areas);
        EXPECT_EQ(info->GetFileFlags(), c.fileFlags);
        int w = 0, h = 0;
        info->GetDisplaySize(w, h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(info->MaxFileSize, c.maxFileSize);
        EXPECT_EQ(info->CanSet, 1);
    }
}

TEST_F(ImagePhoneTest, SixteenColourSampleCarriesPaletteAndAreas)
{
    Choose(13007, CE_DEVICE_CABLE);
    CImagePhone phone;
    ASSERT_TRUE(phone.SyncAllPhoneInfo(true));
    const CImagePhoneInfo* info = phone.GetImageInfo(CE_DEVICE_CABLE);
    // The low byte is red, so 0x80 there is a red of 128 with no green or blue.
    EXPECT_EQ(info->UserPalette[1], 0x000080);   // dark red: red in the low byte
    EXPECT_EQ(info->UserPalette[12], 0xFF0000);  // blue
    EXPECT_EQ(info->UserPalette[15], 0xFFFFFF);
    EXPECT_EQ(info->Animation, 1);
    EXPECT_EQ(info->ImageAreas[1].AreaNo, 2);
    EXPECT_EQ(info->ImageAreas[1].RecomHeight, 120);
    EXPECT_EQ(info->ImageAreas[1].Animation, 1);
    EXPECT_EQ(CImagePhoneInfo::PurposeText(info->ImageAreas[1].Purpose), "Screen Saver");
}

TEST_F(ImagePhoneTest, NoDataKeepsTheProfileOtherErrorsFail)
{
    Choose(13007, CE_DEVICE_CABLE);
    {
        // The scope makes sure the first phone is finished, with its record in the profile, before
        // the configuration changes.
        CImagePhone phone;
        ASSERT_TRUE(phone.SyncAllPhoneInfo(true));  // saves the cable record
    }
    // The model's own INI file replaces the sample: no image data for any device.
    CSimPhoneConfig cfg("Zandor_ZX142");
    // Gives the model a capability for "Sd" only. The image calls use the "Wu" set, so they find
    // no data.
    cfg.SetCapability(CE_DEVICE_CABLE, "Sd", 36, {1});
    ASSERT_TRUE(cfg.Save());
    {
        CImagePhone phone;
        // Missing data is not an error. The 16 entries and the width of 120 below come from the
        // profile saved by the first phone.
        EXPECT_TRUE(phone.SyncAllPhoneInfo(true));
        const CImagePhoneInfo* info = phone.GetImageInfo(CE_DEVICE_CABLE);
        EXPECT_EQ(info->NumPalEntries, 16);
        EXPECT_EQ(info->DispWidth, 120);
    }
    // Unlike missing data, this error from the engine call must make the whole sync fail, although
    // a saved profile exists.
    cfg.SetFailure("CE_WuGetPhoneInfo", 23);
    ASSERT_TRUE(cfg.Save());
    CImagePhone phone;
    EXPECT_FALSE(phone.SyncAllPhoneInfo(true));
}

TEST_F(ImagePhoneTest, MailManualAndUnaskedSyncsNeverCallTheEngine)
{
    Choose(13007, CE_DEVICE_CABLE);
    CImagePhone phone;  // no engine created: a call would fail with "not open"
    // Mail and manual devices return true with 17 even when asked, and so do cable and infrared
    // when not asked. The last row is the counter-check: an asked cable device does reach the
    // engine and fails, because none was created.
    struct Case {
        int device;
        bool ask;
        bool result;
        int error;
    } cases[] = {{CE_DEVICE_MAIL, true, true, 17},  {CE_DEVICE_MANUAL, true, true, 17},
                 {CE_DEVICE_CABLE, false, true, 17}, {CE_DEVICE_IRDA, false, true, 17},
                 {CE_DEVICE_CABLE, true, false, CE_ERR_NOT_OPEN}};
    for (const Case& c : cases) {
        // Starts at a value no row expects, so an error code that was never set shows up.
        int error = -1;
        EXPECT_EQ(phone.onSyncPhoneInfo(phone.GetPhoneInfo(c.device), c.ask, false, error), c.result) << c.device;
        EXPECT_EQ(error, c.error) << c.device;
    }
}

TEST_F(ImagePhoneTest, InternetDeviceFallsBackToTheModelList)
{
    Choose(15066, CE_DEVICE_INTERNET);  // in the shipped list: formats 15, 16 bits, 128 x 128
    CImagePhone phone;
    ASSERT_TRUE(phone.SyncAllPhoneInfo(true));
    const CImagePhoneInfo* info = phone.GetImageInfo(CE_DEVICE_INTERNET);
    EXPECT_TRUE(info->IsDeviceSupported());
    // The list's 15 is moved up one bit to 30.
    EXPECT_EQ(info->ImageFormats, 30);
    EXPECT_EQ(info->Animation, 1);
    EXPECT_EQ(info->DispWidth, 128);
    EXPECT_EQ(info->BitsPixelImage, 16);
    // A list entry for the chosen model does not make its other devices supported.
    EXPECT_FALSE(phone.GetImageInfo(CE_DEVICE_MAIL)->IsDeviceSupported());

    Choose(13007, CE_DEVICE_INTERNET);  // not in the list
    CImagePhone other;
    // A model without a list entry still syncs successfully; it is the device that stays
    // unsupported.
    ASSERT_TRUE(other.SyncAllPhoneInfo(true));
    EXPECT_FALSE(other.GetImageInfo(CE_DEVICE_INTERNET)->IsDeviceSupported());
}

TEST_F(ImagePhoneTest, PrepareForWritingNeedsCanSet)
{
    // Catches the message boxes of the whole test, so the counts below add up over both phones.
    CMessageBoxScript script;
    Choose(13007, CE_DEVICE_CABLE);
    CImagePhone phone;
    ASSERT_TRUE(phone.SyncAllPhoneInfo(true));
    EXPECT_TRUE(phone.PrepareForWriting());
    EXPECT_TRUE(script.Texts().empty());

    // Changes the synced record in memory, so the refusal can only come from CanSet.
    phone.GetCurImageInfo()->CanSet = 0;
    EXPECT_FALSE(phone.PrepareForWriting());
    ASSERT_EQ(script.Texts().size(), 1u);
    EXPECT_NE(script.Texts()[0].find("does not support writing"), std::string::npos);

    // With model 0 writing is refused as well, with one more box, which makes two in all.
    Choose(0, CE_DEVICE_CABLE);
    CImagePhone none;
    EXPECT_FALSE(none.PrepareForWriting());
    EXPECT_EQ(script.Texts().size(), 2u);
}

TEST_F(ImagePhoneTest, BindsTheImageEntryPoints)
{
    Choose(13007, CE_DEVICE_CABLE);
    CImagePhone phone;
    CImagePhoneDll* dll = phone.GetImageDll();
    // The first member carries the structure's size, followed by model, tool and the model's key.
    CE_CommEnginePhone id{sizeof(CE_CommEnginePhone), 13007, CImagePhone::kToolId, "Zandor_ZX142"};
    // The function pointers are checked only after Create has succeeded. The checks use EXPECT, so
    // Destroy still runs if one of them fails.
    ASSERT_EQ(dll->Create(&id), 1);
    EXPECT_NE(dll->m_pfnGetPhoneInfo, nullptr);
    EXPECT_NE(dll->m_pfnReadFolderList, nullptr);
    EXPECT_NE(dll->m_pfnReadOneFile, nullptr);
    dll->Destroy();
}

} // namespace
