// Communication > Write of a document to the simulated phone, end to end: the fitness
// question, the conversion and the picture the phone keeps.
#include "../../dialogs/tests/ScreenFixture.h"

#include "screendoc/ScreenDocument.h"

#include "engine/SimPhoneConfig.h"
#include "imagephone/ImagePhone.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace screentest;

namespace {

class ScreenWriteSimTest : public ScreenFolders {
protected:
    void SetUp() override
    {
        ScreenFolders::SetUp();
        CPhoneBase::EnableSound(false);
    }
    void TearDown() override
    {
        CScreenDocument::SetWriteContext({});
        ScreenFolders::TearDown();
    }
};

// The raw-screen phone of 128 x 128 at 12 bits (Zandor_ZX128, model 13005) takes three bytes a
// pixel; a 320 x 240 photo.bmp asks once, is fitted and arrives under the name photo.
TEST_F(ScreenWriteSimTest, LargeImageAsksOnceThenArrivesFitted)
{
    struct Row {
        int answer;
        bool arrives;
    } rows[] = {{IDOK, true}, {IDCANCEL, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.answer);
        const std::string images = CSimPhoneConfig::ModelFolder("Zandor_ZX128") + "/Images";
        std::filesystem::remove_all(images);
        SelectModel(13005, CE_DEVICE_CABLE);
        CImagePhone phone;
        ASSERT_TRUE(phone.SyncAllPhoneInfo(true));
        CScreenDocument::WriteContext context;
        context.phone = [&phone] { return &phone; };
        CScreenDocument::SetWriteContext(context);
        CScreenDocument doc;
        CLeadBitmap bmp(320, 240, 24, RGB(255, 255, 255));
        ASSERT_EQ(doc.GetLead().SetBitmap(&bmp), 0);
        doc.SetBitsPixel(24);
        doc.SetPathName(m_root + "/photo.bmp");
        m_boxes = std::make_unique<CMessageBoxScript>();
        m_boxes->Queue(r.answer);
        EXPECT_EQ(doc.OnCommWrite(), r.arrives);
        const auto texts = m_boxes->Texts();
        ASSERT_FALSE(texts.empty());
        EXPECT_NE(texts[0].find("The image is too large"), std::string::npos);
        EXPECT_NE(texts[0].find("The color depth of the image is too big!"), std::string::npos);
        const std::string stored = images + "/0_photo.1";
        ASSERT_EQ(std::filesystem::exists(stored), r.arrives);
        if (!r.arrives) {
            EXPECT_EQ(doc.GetLead().GetBitmapWidth(), 320);
            EXPECT_EQ(doc.GetBitsPixel(), 24);
            continue;
        }
        EXPECT_EQ(std::filesystem::file_size(stored), 128u * 128u * 3u);
        EXPECT_EQ(doc.GetLead().GetBitmapWidth(), 128);
        EXPECT_EQ(doc.GetLead().GetBitmapHeight(), 128);
        EXPECT_EQ(doc.GetBitsPixel(), 12);
    }
}

}  // namespace
