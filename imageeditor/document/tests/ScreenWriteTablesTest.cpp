// Communication > Write and Send Image to the simulated phones, by table: the questions asked,
// the conversion and what the phone keeps, read back by PIL.
#include "../../dialogs/tests/ScreenFixture.h"

#include "screendoc/ScreenDocument.h"
#include "screendialogs/PhoneWriteDlgs.h"
#include "screendialogs/WriteFormatDlg.h"

#include "engine/SimPhoneConfig.h"
#include "imagephone/ImagePhone.h"
#include "vxtest/Command.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <QtWidgets/QComboBox>

using namespace screentest;

namespace {

class ScreenWriteTablesTest : public ScreenFolders {
protected:
    void SetUp() override
    {
        ScreenFolders::SetUp();
        CPhoneBase::EnableSound(false);
    }
    void TearDown() override
    {
        CScreenDocument::SetWriteContext({});
        CScreenDocument::SetWriteFormatAsker(nullptr);
        CImagePhone::SetAreaChooser(nullptr);
        ScreenFolders::TearDown();
    }
    // The files the model's phone keeps.
    static std::vector<std::string> StoredImages(const char* model)
    {
        std::vector<std::string> files;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(CSimPhoneConfig::ModelFolder(model) + "/Images", ec))
            files.push_back(e.path().string());
        return files;
    }
};

// The 128 x 128, 16-bit phone (Zandor_ZX149, GIF, PNG and animated GIF): a 320 x 240 photo
// asks once with both reasons and arrives as a 128 x 128 PNG at 16 bits; a two-frame
// animation asks 10070, then 10026, and arrives as an animated GIF (engine code 32) with the
// document's loop count.
TEST_F(ScreenWriteTablesTest, FittedWritesArrive)
{
    ASSERT_EQ(std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1"), 0)
        << "python3-pil is missing: run scripts/setup";
    struct Row {
        const char* name;
        int w, h, frames;
        std::vector<const char*> reasons;  // in the one conversion question, in order
        bool cannotReverse;                // 10026 asked after it
        int chosenFormat;                  // answered in the format dialog (0: not shown)
        const char* suffix;                // engine format code of the stored file
        const char* pil;                   // format, size, frames and loop as PIL reads them
        int docBits;
    } rows[] = {
        {"photo_png", 320, 240, 1, {"The image is too large", "The color depth of the image is too big!"}, false,
         FILE_PNG, ".8", "PNG (128, 128) 1 -", 16},
        {"animation_gif", 64, 64, 2,
         {"The color depth of the image is too big!", "The Image Editor will reduce the color depth"}, true, 0, ".32",
         "GIF (64, 64) 2 5", 8},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::filesystem::remove_all(CSimPhoneConfig::ModelFolder("Zandor_ZX149") + "/Images");
        SelectModel(13008, CE_DEVICE_CABLE);
        CImagePhone phone;
        ASSERT_TRUE(phone.SyncAllPhoneInfo(true));
        CScreenDocument::WriteContext context;
        context.phone = [&phone] { return &phone; };
        CScreenDocument::SetWriteContext(context);
        int formatAsked = 0;
        CScreenDocument::SetWriteFormatAsker([&](CWriteFormatDlg& dlg) {
            ++formatAsked;
            dlg.SelectFormat(r.chosenFormat);
            return true;
        });
        CImagePhone::SetAreaChooser([](const std::vector<std::string>&) { return 0; });
        CScreenDocument doc;
        for (int f = 0; f < r.frames; ++f) {
            CLeadBitmap bmp(r.w, r.h, 24);
            for (int y = 0; y < r.h; ++y)
                for (int x = 0; x < r.w; ++x)
                    bmp.SetPixel(x, y, RGB(x * 255 / r.w, y * 255 / r.h, f * 200));
            ASSERT_EQ(doc.GetLead().InsertBitmapListItem(-1, bmp, 100), 0);
        }
        doc.GetLead().SetBitmapListIndex(0);
        doc.SetBitsPixel(24);
        doc.SetLoopCount(5);
        doc.SetPathName(m_root + "/photo.bmp");
        m_boxes = std::make_unique<CMessageBoxScript>();
        EXPECT_TRUE(doc.OnCommWrite());
        const auto texts = m_boxes->Texts();
        ASSERT_GE(texts.size(), r.cannotReverse ? 2u : 1u);
        EXPECT_EQ(texts[0].rfind("The Image Editor cannot send the image", 0), 0u);
        size_t at = 0;
        for (const char* reason : r.reasons) {
            at = texts[0].find(reason, at);
            EXPECT_NE(at, std::string::npos) << reason;
        }
        EXPECT_EQ(texts.size() > 1 && texts[1].find("cannot be reversed") != std::string::npos, r.cannotReverse) << texts.back();
        EXPECT_EQ(formatAsked, r.chosenFormat ? 1 : 0);
        EXPECT_EQ(doc.GetBitsPixel(), r.docBits);
        const auto stored = StoredImages("Zandor_ZX149");
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].substr(stored[0].size() - std::string(r.suffix).size()), r.suffix);
        EXPECT_NE(stored[0].find("_photo."), std::string::npos) << stored[0];
        EXPECT_EQ(vxtest::CaptureOutput("/usr/bin/python3 -c 'import sys;from PIL import Image;i=Image.open(sys.argv[1]);"
                                        "print(i.format,i.size,getattr(i,\"n_frames\",1),i.info.get(\"loop\",\"-\"))' " +
                                        stored[0] + " 2>&1"),
                  std::string(r.pil) + "\n");
    }
}

// 8,200 frames of 1 x 1 on a 200 x 200 screen do not fit the 128 x 128 phone together
// (134,348,800 pixels): the write says why, with the limit, changes no frame and sends nothing.
TEST_F(ScreenWriteTablesTest, RefusedFitSaysWhyAndWritesNothing)
{
    std::filesystem::remove_all(CSimPhoneConfig::ModelFolder("Zandor_ZX149") + "/Images");
    SelectModel(13008, CE_DEVICE_CABLE);
    CImagePhone phone;
    ASSERT_TRUE(phone.SyncAllPhoneInfo(true));
    CScreenDocument::WriteContext context;
    context.phone = [&phone] { return &phone; };
    CScreenDocument::SetWriteContext(context);
    CImagePhone::SetAreaChooser([](const std::vector<std::string>&) { return 0; });
    // "GIF89a", a 200 x 200 screen with a two-entry global table, then 8,200 images of 1 x 1
    // (LZW minimum code size 2: clear, index 1, end), trailer.
    const unsigned char head[] = {'G', 'I', 'F', '8', '9', 'a', 200, 0, 200, 0, 0x80, 0, 0, 255, 255, 255, 0, 0, 0};
    const unsigned char image[] = {',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0};
    std::string bytes(reinterpret_cast<const char*>(head), sizeof head);
    for (int i = 0; i < 8200; ++i)
        bytes.append(reinterpret_cast<const char*>(image), sizeof image);
    bytes += ";";
    const std::string path = m_root + "/\xe7\x82\xb9.gif";  // 点.gif
    std::ofstream(path, std::ios::binary) << bytes;
    CScreenDocument doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    m_boxes = std::make_unique<CMessageBoxScript>();
    EXPECT_FALSE(doc.OnCommWrite());
    const auto texts = m_boxes->Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "Unable to change the image size to 128 x 128.\n\nThe frames are too large together for this "
                            "change: 8,200 frames of 128 x 128 pixels make 134,348,800 pixels, and all frames together "
                            "may hold at most 134,217,728 (16,368 a frame for 8,200 frames).");
    EXPECT_EQ(doc.GetLead().GetBitmapWidth(), 200);
    EXPECT_FALSE(doc.GetLead().GetBitmapList().OwnsPixels(8199));
    EXPECT_TRUE(StoredImages("Zandor_ZX149").empty());
}

// A document with the default title (the Easy Wizard's new one) is written under the name the
// application remembered, lower-cased without its extension; without one under the default.
TEST_F(ScreenWriteTablesTest, RememberedNameForUntitledDocument)
{
    struct Row {
        const char* remembered;
        const char* stored;
    } rows[] = {{"Sunset.JPG", "0_sunset.1"}, {"", "0_velantrix.1"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.remembered);
        const std::string images = CSimPhoneConfig::ModelFolder("Zandor_ZX128") + "/Images";
        std::filesystem::remove_all(images);
        SelectModel(13005, CE_DEVICE_CABLE);
        CImagePhone phone;
        ASSERT_TRUE(phone.SyncAllPhoneInfo(true));
        CScreenDocument::WriteContext context;
        context.phone = [&phone] { return &phone; };
        context.currentImageName = [&r] { return std::string(r.remembered); };
        CScreenDocument::SetWriteContext(context);
        CScreenDocument doc;
        CLeadBitmap bmp(128, 128, 24, RGB(40, 80, 120));
        ASSERT_EQ(doc.GetLead().SetBitmap(&bmp), 0);
        doc.SetBitsPixel(12);
        m_boxes = std::make_unique<CMessageBoxScript>();
        EXPECT_TRUE(doc.OnCommWrite());
        EXPECT_TRUE(std::filesystem::exists(images + "/" + r.stored));
    }
}

// A phone that lists its files (Zandor_ZX156) offers the names ending exactly in ".png",
// ".jpg", ".gif" or ".bmp"; the chosen name arrives lower-cased with the format's extension.
TEST_F(ScreenWriteTablesTest, FileListFilterAndNamedFile)
{
    const std::string files = CSimPhoneConfig::ModelFolder("Zandor_ZX156") + "/Files";
    std::filesystem::remove_all(files);
    std::filesystem::create_directories(files);
    for (const char* name : {"wall.png", "photo.jpg", "anim.gif", "pic.bmp", "Logo.GIF", "song.mid", "photo.jpeg",
                             "notes.png.txt"})
        std::ofstream(files + "/" + name) << "x";
    SelectModel(13009, CE_DEVICE_CABLE);
    CImagePhone phone;
    ASSERT_TRUE(phone.SyncAllPhoneInfo(true));
    std::vector<std::string> offered;
    CImagePhone::SetNameChooser([&offered](const std::vector<std::string>& names, const std::string&) {
        offered = names;
        return std::string("Beach.JPG");
    });
    CMyLead lead;
    ASSERT_EQ(lead.InsertBitmapListItem(-1, CLeadBitmap(16, 16, 24, RGB(9, 99, 199)), 100), 0);
    ImageWriteFormat format;
    ASSERT_TRUE(ApplyWriteFormatChoice(format, FILE_PNG, 25, 0, 0));
    m_boxes = std::make_unique<CMessageBoxScript>();
    EXPECT_TRUE(phone.WriteImage(lead, 16, format, "unused"));
    CImagePhone::SetNameChooser(nullptr);
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, (std::vector<std::string>{"anim.gif", "photo.jpg", "pic.bmp", "wall.png"}));
    EXPECT_TRUE(std::filesystem::exists(files + "/beach.png"));
}

// The file name dialog refuses a name whose file as written (lower-cased, one "_" for each
// other character) has the title of a file the phone lists, so no listed file is replaced
// without the question, and a name with characters CP932 cannot hold, naming them; an accepted
// name arrives as the dialog's check computed it.
TEST_F(ScreenWriteTablesTest, FileNameDialogGuardsListedFiles)
{
    const std::string files = CSimPhoneConfig::ModelFolder("Zandor_ZX156") + "/Files";
    const char* kExists = "The specified file name already exists\nPlease specify different name.";
    struct Row {
        std::vector<std::string> listed;
        QString typed;
        const char* written;  // null: refused, nothing written
        const char* told;     // the refusal's message
    } rows[] = {
        {{"my_photo.jpg", "photo.jpg"}, QStringLiteral("My Photo"), nullptr, kExists},
        {{"my_photo.jpg", "photo.jpg"}, QStringLiteral("Photo"), nullptr, kExists},
        {{"my_photo.jpg", "photo.jpg"}, QStringLiteral("My Photo 2"), "my_photo_2.jpg", nullptr},
        {{"__.jpg"}, QString::fromUtf8("\xe5\x86\x99\xe7\x9c\x9f"), nullptr, kExists},         // "写真"
        {{"___.jpg"}, QString::fromUtf8("\xe5\x86\x99\xe7\x9c\x9f"), "__.jpg", nullptr},
        {{"photo.jpg"}, QString::fromUtf8("\xe5\x86\x99\xe7\x9c\x9f Photo"), "___photo.jpg", nullptr},
        {{"photo.jpg"}, QString::fromUtf8("Caf\xc3\xa9"), nullptr, "\xc3\xa9 cannot be stored in this file."},
        {{"photo.jpg"}, QString::fromUtf8("F\xc3\xbcr Elise"), nullptr, "\xc3\xbc cannot be stored in this file."},
        {{"photo.jpg"}, QString::fromUtf8("\xe2\x82\xac""5"), nullptr, "\xe2\x82\xac cannot be stored in this file."},
        {{"photo.jpg"}, QString::fromUtf8("a\xe2\x80\x93""b"), nullptr, "\xe2\x80\x93 cannot be stored in this file."},
        {{"photo.jpg"}, QString::fromUtf8("\xe5\x86\x99\xf0\x9f\x98\x80"), nullptr,
         "\xf0\x9f\x98\x80 cannot be stored in this file."},
    };
    CMyLead lead;
    ASSERT_EQ(lead.InsertBitmapListItem(-1, CLeadBitmap(16, 16, 24, RGB(9, 99, 199)), 100), 0);
    ImageWriteFormat format;
    ASSERT_TRUE(ApplyWriteFormatChoice(format, FILE_JPEG, 25, 0, 0));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed.toStdString());
        std::filesystem::remove_all(files);
        std::filesystem::create_directories(files);
        for (const std::string& name : r.listed)
            std::ofstream(files + "/" + name) << "x";
        SelectModel(13009, CE_DEVICE_CABLE);
        CImagePhone phone;
        ASSERT_TRUE(phone.SyncAllPhoneInfo(true));
        // The dialog as the program runs it; a refused name is followed by Cancel.
        CImagePhone::SetNameChooser([&r](const std::vector<std::string>& offered, const std::string& extension) {
            CPhoneFileNameDlg dlg(offered, extension);
            dlg.Combo()->setEditText(r.typed);
            dlg.accept();
            return dlg.result() == QDialog::Accepted ? dlg.Name() : std::string();
        });
        m_boxes = std::make_unique<CMessageBoxScript>();
        EXPECT_EQ(phone.WriteImage(lead, 16, format, "unused"), r.written != nullptr);
        CImagePhone::SetNameChooser(nullptr);
        const auto texts = m_boxes->Texts();
        if (r.told) {
            EXPECT_EQ(std::count(texts.begin(), texts.end(), r.told), 1);
        }
        EXPECT_EQ(std::count(texts.begin(), texts.end(), kExists), r.told == kExists ? 1 : 0);
        std::set<std::string> expected(r.listed.begin(), r.listed.end());
        if (r.written)
            expected.insert(r.written);
        std::set<std::string> stored;
        for (const auto& e : std::filesystem::directory_iterator(files)) {
            const std::string name = e.path().filename().string();
            stored.insert(name);
            std::ifstream in(e.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (std::count(r.listed.begin(), r.listed.end(), name))
                EXPECT_EQ(bytes, "x") << name << " was replaced";
            else
                EXPECT_EQ(bytes.substr(0, 3), "\xff\xd8\xff") << name;  // a JPEG file
        }
        EXPECT_EQ(stored, expected);
    }
}

// The colour reduction through the palette the 16-colour phone reports (Zandor_ZX142, 8-bit
// screen): every frame reaches 4 bits with only the phone's colours.
TEST_F(ScreenWriteTablesTest, ReduceColorsToThePhonePalette)
{
    SelectModel(13007, CE_DEVICE_CABLE);
    CImagePhone phone;
    ASSERT_TRUE(phone.SyncAllPhoneInfo(true));
    ASSERT_TRUE(phone.PrepareForWriting());
    const CImagePhoneInfo* info = phone.GetCurImageInfo();
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->NumPalEntries, 16);
    // The VGA colours of the model file.
    const std::set<COLORREF> vga = {RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(0, 128, 0),     RGB(128, 128, 0),
                                    RGB(0, 0, 128),   RGB(128, 0, 128), RGB(0, 128, 128),   RGB(192, 192, 192),
                                    RGB(128, 128, 128), RGB(255, 0, 0), RGB(0, 255, 0),     RGB(255, 255, 0),
                                    RGB(0, 0, 255),   RGB(255, 0, 255), RGB(0, 255, 255),   RGB(255, 255, 255)};
    std::set<COLORREF> reported;
    for (int i = 0; i < 16; ++i)
        reported.insert(COLORREF(info->UserPalette[i]));
    EXPECT_EQ(reported, vga);
    CMyLead lead;
    for (int f = 0; f < 2; ++f) {
        CLeadBitmap bmp(40, 30, 24);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                bmp.SetPixel(x, y, RGB(x * 6, y * 8 + f * 10, (x * y) & 0xFF));
        ASSERT_EQ(lead.InsertBitmapListItem(-1, bmp, 100), 0);
    }
    ASSERT_TRUE(phone.ReduceColors(lead, true, 4));
    for (int f = 0; f < 2; ++f) {
        const CLeadBitmap* frame = lead.BitmapListItem(f);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->Bits(), 4);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_TRUE(vga.count(frame->GetPixel(x, y))) << f << " " << x << "," << y;
    }
}

} // namespace
