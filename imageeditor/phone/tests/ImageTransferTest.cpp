// Writing images to the simulated phone: raw screens, image files with their size limit,
// image areas and named files, read back from the phone's store.
#include "imagephone/ImagePhone.h"

#include "engine/SimPhoneConfig.h"
#include "imaging/Lead.h"
#include "ui/MessageBox.h"
#include "vxext/CommSet.h"
#include "vxext/MyFileDialog.h"
#include "vxtest/Command.h"
#include "vxtest/PhoneSandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstring>
#include <optional>

namespace {

namespace fs = std::filesystem;

// Writes images through CImagePhone to the simulated phone and compares the files that arrive in
// its store. A test chooses the model, builds and syncs a phone, loads a CMyLead with pictures,
// calls WriteImage or SendGifFile and reads the folder back with Stored. Choices a user would make
// come from the area chooser, the name chooser or a file dialog script, and message boxes are
// collected in m_boxes. Files in the Images folder are named area number, title and engine code,
// as in 1_anim.32; named files go to the Files folder under their own name.
class ImageTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = vxtest::MakePhoneSandbox("vximgxfer");
        CPhoneInfoBase::SetProfileProgram("ImageTransferTest");
        m_boxes = std::make_unique<CMessageBoxScript>();
        CPhoneBase::EnableSound(false);
    }
    void TearDown() override
    {
        // The choosers are static and hold lambdas that refer to a test's local variables. They
        // must go before the next test, also when this one stopped early.
        CImagePhone::SetAreaChooser(nullptr);
        CImagePhone::SetNameChooser(nullptr);
        m_boxes.reset();
        vxtest::RemovePhoneSandbox(m_root);
    }
    static void Choose(int model)
    {
        CCommSet set;
        set.SetPHONEID(model);
        set.SetDeviceType(CE_DEVICE_CABLE);
        ASSERT_TRUE(set.SaveProfileSettings());
    }
    // Files of a store folder: name -> bytes.
    static std::map<std::string, std::vector<uint8_t>> Stored(const std::string& folder)
    {
        std::map<std::string, std::vector<uint8_t>> out;
        // A folder that was never created counts as empty, so "nothing written" needs no special
        // case in the tests.
        if (!fs::exists(folder))
            return out;
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::ifstream in(entry.path(), std::ios::binary);
            out[entry.path().filename().string()] =
                std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return out;
    }
    static std::string Images(const char* key) { return CSimPhoneConfig::ModelFolder(key) + "/Images"; }

    std::string m_root;
    std::unique_ptr<CMessageBoxScript> m_boxes;
};

TEST_F(ImageTransferTest, RawScreens)
{
    // The mono phone stores one byte per pixel, the colour phone three.
    struct Row {
        const char* key;
        int model;
        int w, h;
        size_t bytesPerPixel;
    };
    const Row rows[] = {{"Zandor_ZX121", 13004, 96, 64, 1}, {"Zandor_ZX128", 13005, 128, 128, 3}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        Choose(r.model);
        CImagePhone phone;
        ASSERT_TRUE(phone.SyncAllPhoneInfo(true));
        CMyLead lead;
        // A white 2 x 2 picture with one black pixel at the top left makes its position on the
        // screen easy to find.
        CLeadBitmap bmp(2, 2, 24, RGB(255, 255, 255));
        bmp.SetPixel(0, 0, RGB(0, 0, 0));
        lead.SetBitmap(&bmp);
        ImageWriteFormat format;
        ASSERT_TRUE(phone.WriteImage(lead, 16, format, "photo"));
        const auto stored = Stored(Images(r.key));
        ASSERT_EQ(stored.size(), 1u);
        ASSERT_TRUE(stored.count("0_photo.1"));
        const std::vector<uint8_t>& data = stored.at("0_photo.1");
        // The whole screen is sent, not just the picture: 96 * 64 = 6144 bytes for mono and 128 *
        // 128 * 3 = 49152 for colour.
        ASSERT_EQ(data.size(), size_t(r.w) * r.h * r.bytesPerPixel);
        // The picture is centred, so its black corner sits one row above and one column left of
        // the middle. On 96 x 64 that is row 31, column 47, byte 31 * 96 + 47 = 3023.
        const size_t black = (size_t(r.h / 2 - 1) * r.w + size_t(r.w / 2 - 1)) * r.bytesPerPixel;
        size_t nonWhite = 0;
        // Steps by whole pixels. In mono a set byte of 1 means black, so adding the bytes counts
        // the black pixels; in colour the first byte of a pixel is enough, as the picture has only
        // black and white.
        for (size_t i = 0; i < data.size(); i += r.bytesPerPixel)
            nonWhite += r.bytesPerPixel == 1 ? data[i] : (data[i] != 255 ? 1 : 0);
        EXPECT_EQ(nonWhite, 1u);
        EXPECT_EQ(data[black], r.bytesPerPixel == 1 ? 1 : 0);
    }
}

// GIF files on the two-area phone: the chosen area, engine code 32 with the loop count for
// an animation, Cancel writes nothing and shows nothing.
TEST_F(ImageTransferTest, AreasAndAnimation)
{
    // Pillow reads the finished file further down, so its absence is reported here under its own
    // message.
    ASSERT_EQ(std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1"), 0) << "python3-pil is missing";
    Choose(13007);
    CImagePhone phone;
    ASSERT_TRUE(phone.SyncAllPhoneInfo(true));
    std::vector<std::string> offered;
    // A negative answer stands for Cancel; 0 and up pick an entry of the offered list.
    int answer = -1;
    size_t boxesBeforeChoice = 0;
    // Captures by reference, so changing answer later steers the same chooser. The number of boxes
    // is taken at the moment of the choice, which lets the test tell boxes shown before it from
    // those after it.
    CImagePhone::SetAreaChooser([&](const std::vector<std::string>& names) {
        offered = names;
        boxesBeforeChoice = m_boxes->asked().size();
        return answer;
    });
    CMyLead lead;
    // Two frames of different colour, enough to make the GIF an animation.
    for (int f = 0; f < 2; ++f)
        ASSERT_EQ(lead.InsertBitmapListItem(-1, CLeadBitmap(8, 8, 24, RGB(200 * f, 30, 30)), 100), IMG_SUCCESS);
    ImageWriteFormat format;
    ASSERT_TRUE(ApplyWriteFormatChoice(format, FILE_GIF, 25, 0, 0));
    EXPECT_FALSE(phone.WriteImage(lead, 9, format, "anim"));
    EXPECT_EQ(offered.size(), 2u);
    EXPECT_TRUE(Stored(Images("Zandor_ZX142")).empty());
    EXPECT_EQ(m_boxes->asked().size(), boxesBeforeChoice);  // no error after Cancel
    // An entry is the purpose's name and a number; only the second area supports animation and
    // says so.
    EXPECT_EQ(offered, (std::vector<std::string>{"Wallpaper1", "Screen Saver2(Animation Available)"}));

    answer = 1;
    ASSERT_TRUE(phone.WriteImage(lead, 9, format, "anim"));
    // 1 is the chosen area and 32 the engine code of an animated GIF.
    const std::string path = Images("Zandor_ZX142") + "/1_anim.32";
    ASSERT_TRUE(fs::exists(path));
    const std::string info = vxtest::CaptureOutput(
        "/usr/bin/python3 -c 'import sys;from PIL import Image;im=Image.open(sys.argv[1]);"
        "print(im.n_frames, im.info.get(\"loop\"))' " + path);
    // Two frames, and the loop count of 9 that was passed to WriteImage.
    EXPECT_EQ(info, "2 9\n");
}

// A file exactly as long as the phone's limit is written; one byte more gives 10052.
TEST_F(ImageTransferTest, MaxFileSizeBoundary)
{
    CMyLead lead;
    ASSERT_EQ(lead.InsertBitmapListItem(-1, CLeadBitmap(16, 16, 24, RGB(1, 2, 3)), 100), IMG_SUCCESS);
    std::vector<uint8_t> gif;
    // Must equal the 16 later passed to WriteImage. The loop count is part of the file, and the
    // stored bytes are compared with this one.
    lead.SetAnimationLoopCount(16);
    ASSERT_EQ(lead.SaveMemory(&gif, FILE_GIF, 8, 25), IMG_SUCCESS);
    // With 0 the limit equals the file's length; with -1 the limit is one byte lower, so the same
    // file is one byte too long.
    for (int extra : {0, -1}) {
        CSimPhoneConfig cfg("Zandor_ZX142");
        // The offsets are those of the engine's record: rights at 36, screen at 48, counts at 832,
        // the area at 840, flags and limits at 1480.
        cfg.SetCapability(CE_DEVICE_CABLE, "Wu", 36, {1, 1, 1});
        cfg.SetCapability(CE_DEVICE_CABLE, "Wu", 48, {8, 120, 160, 0});
        // Room for 8 images in one area.
        cfg.SetCapability(CE_DEVICE_CABLE, "Wu", 832, {8, 1});
        cfg.SetCapability(CE_DEVICE_CABLE, "Wu", 840, {0, 120, 160, 0, 1});
        // Flag 2 allows still GIF files only; the third number is the file size limit under test.
        cfg.SetCapability(CE_DEVICE_CABLE, "Wu", 1480, {2, 24, int32_t(gif.size()) + extra, 120, 160});
        ASSERT_TRUE(cfg.Save());
        Choose(13007);
        CImagePhone phone;
        ASSERT_TRUE(phone.SyncAllPhoneInfo(true));
        ImageWriteFormat format;
        ASSERT_TRUE(ApplyWriteFormatChoice(format, FILE_GIF, 25, 0, 0));
        // A new script for each round, so the texts checked below belong to this write alone.
        m_boxes = std::make_unique<CMessageBoxScript>();
        const bool written = phone.WriteImage(lead, 16, format, "still");
        EXPECT_EQ(written, extra == 0) << extra;
        const auto texts = m_boxes->Texts();
        // rfind with position 0 matches only at the start of the text, which leaves the sizes in
        // the message open.
        const bool tooLarge = std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
            return t.rfind("The file size, ", 0) == 0;
        });
        EXPECT_EQ(tooLarge, extra != 0) << extra;
        if (written) {
            EXPECT_EQ(Stored(Images("Zandor_ZX142")).at("0_still.2"), gif);
        }
    }
}

// Named files: the chosen name's title (CP932) made phone-safe as on the other roads
// (lower-cased ASCII, one "_" for every other character), with the format's extension,
// within 63 bytes.
TEST_F(ImageTransferTest, NamedFiles)
{
    Choose(13006);
    CImagePhone phone;
    ASSERT_TRUE(phone.SyncAllPhoneInfo(true));
    struct Row {
        std::string answer;
        std::string stored;
    };
    const std::string seventy(70, 'A');
    // The 70 letters are cut to 59, because 59 + 4 for ".png" is the limit of 63. In the last row
    // two double-byte characters and the space give three "_", one per character and not per byte.
    // The extension typed by the user is replaced by that of the format.
    const Row rows[] = {
        {"Holiday.JPEG", "holiday.png"},
        {seventy + ".jpg", std::string(59, 'a') + ".png"},
        {"\x8e\xca\x90\x5e Photo.jpg", "___photo.png"},  // "写真 Photo.jpg" in CP932, as the dialog gives it
    };
    std::string answer;
    std::string extension;
    // Keeps the extension offered to the user and returns the current row's answer; an empty
    // string means Cancel.
    CImagePhone::SetNameChooser([&](const std::vector<std::string>&, const std::string& ext) {
        extension = ext;
        return answer;
    });
    CMyLead lead;
    ASSERT_EQ(lead.InsertBitmapListItem(-1, CLeadBitmap(16, 16, 24, RGB(9, 99, 199)), 100), IMG_SUCCESS);
    ImageWriteFormat format;
    ASSERT_TRUE(ApplyWriteFormatChoice(format, FILE_PNG, 25, 0, 0));
    std::vector<uint8_t> png;
    // Uses the depth that ApplyWriteFormatChoice put into format, so these bytes can be compared
    // with the written file.
    ASSERT_EQ(lead.SaveMemory(&png, FILE_PNG, format.bitsPixel, 0), IMG_SUCCESS);
    const std::string folder = CSimPhoneConfig::ModelFolder("Zandor_ZX135") + "/Files";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.answer);
        answer = r.answer;
        // Without clearing the folder, the earlier rows' files would break the check for exactly
        // one file.
        fs::remove_all(folder);
        // The title passed here must not appear in the store, since the chosen name takes its
        // place.
        ASSERT_TRUE(phone.WriteImage(lead, 16, format, "unused"));
        const auto files = Stored(folder);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files.begin()->first, r.stored);
        EXPECT_EQ(files.begin()->second, png);
        EXPECT_EQ(extension, ".png");
    }

    answer.clear();  // Cancel
    fs::remove_all(folder);
    EXPECT_FALSE(phone.WriteImage(lead, 16, format, "unused"));
    EXPECT_TRUE(Stored(folder).empty());
}

}  // namespace

namespace {

// Gives the same answer to whatever file dialog is opened; no value stands for Cancel.
class GifFileScript : public IFileDialogScript {
public:
    std::optional<std::string> answer;
    std::optional<std::string> Answer(const CMyFileDialog::Request&) override { return answer; }
};

// GIF-only phones take a chosen file unchanged up to 12000 bytes; 801 above, the file
// unread; Cancel of the file dialog writes nothing.
TEST_F(ImageTransferTest, GifFilesSentUnchanged)
{
    Choose(17018);
    CImagePhone phone;
    ASSERT_TRUE(phone.SyncAllPhoneInfo(true));
    GifFileScript script;
    // Install hands back the script that was active before, which the end of the test puts back.
    IFileDialogScript* previous = IFileDialogScript::Install(&script);
    struct Row {
        size_t size;
        bool written;
    };
    // The limit of 12000 is separate from the 12288 in this phone's record: 12001 bytes would
    // still fit the record but are refused.
    for (const Row& r : {Row{12000, true}, Row{12001, false}}) {
        // The path is UTF-8 here. Its two Japanese characters and the space become three "_", and
        // with the one after the area number the stored name starts with 0____.
        const std::string path = m_root + "/\xe5\x86\x99\xe7\x9c\x9f Photo.GIF";
        std::vector<uint8_t> bytes(r.size, 0x5A);
        // Only the signature is real GIF data and the rest is filler, so the file can arrive only
        // if it is passed on without being decoded.
        std::memcpy(bytes.data(), "GIF89a", 6);
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before SendGifFile opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        script.answer = path;
        m_boxes = std::make_unique<CMessageBoxScript>();
        EXPECT_EQ(phone.SendGifFile(), r.written) << r.size;
        const auto stored = Stored(Images("Samsung_SGHE800"));
        if (r.written) {
            ASSERT_TRUE(stored.count("0____photo.gif.2")) << stored.size();
            EXPECT_EQ(stored.at("0____photo.gif.2"), bytes);
        } else {
            const auto texts = m_boxes->Texts();
            EXPECT_FALSE(texts.empty());
            // The refusal must be the last box shown; its text carries the code 801.
            EXPECT_NE(texts.back().find("801"), std::string::npos) << texts.back();
        }
        // Empties the store so that the next round, and the Cancel check after the loop, start
        // with nothing in it.
        fs::remove_all(Images("Samsung_SGHE800"));
    }
    script.answer.reset();
    EXPECT_FALSE(phone.SendGifFile());
    EXPECT_TRUE(Stored(Images("Samsung_SGHE800")).empty());
    // Has to happen before the local script goes out of scope.
    IFileDialogScript::Install(previous);
}

}  // namespace
