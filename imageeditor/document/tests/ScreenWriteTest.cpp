// The write command's fitness check: one question with every reason, then the conversions.
#include "screendoc/ScreenDocument.h"

#include "imagephone/ImagePhone.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

namespace {

// One case for the fitness check: the document's size, frame count and depth going in, the
// questions expected, and the size and depth coming out.
struct FitRow {
    const char* name;
    int w, h, frames, bits;
    std::vector<const char*> reasons;  // beginnings of the reasons, in order
    // Expected only together with reasons: a row with an empty reasons list must bring up no box
    // at all.
    bool secondQuestion;               // 10026 for animations
    int wantW, wantH, wantBits;
};

TEST(ScreenWrite, FitnessAsksOnceThenConverts)
{
    const FitRow rows[] = {
        {"large_true_colour", 320, 240, 1, 24,
         {"The image is too large", "The color depth of the image is too big!"}, false, 128, 128, 16},
        {"animation", 64, 64, 2, 24,
         {"The color depth of the image is too big!", "The Image Editor will reduce the color depth"}, true, 64, 64, 8},
        {"fits", 100, 100, 1, 16, {}, false, 100, 100, 16},
    };
    // Each row gets its own phone info, document and message box script, so no conversion or
    // leftover answer reaches the next row.
    for (const FitRow& r : rows) {
        SCOPED_TRACE(r.name);
        CImagePhoneInfo info(0);
        info.BitsPixelDisplay = 16;
        info.BitsPixelImage = 16;
        info.NumPalEntries = 0;
        info.DispWidth = info.MaxWidth = 128;
        info.DispHeight = info.MaxHeight = 128;
        CImagePhone phone;
        CScreenDocument doc;
        for (int f = 0; f < r.frames; ++f)
            ASSERT_EQ(doc.GetLead().InsertBitmapListItem(-1, CLeadBitmap(r.w, r.h, 24, RGB(10, 20 + f, 30)), 100), 0);
        doc.GetLead().SetBitmapListIndex(0);
        // The document's depth is set apart from its frames': the "fits" row inserts a 24-bit
        // frame but declares 16 bits, and no depth question is expected.
        doc.SetBitsPixel(r.bits);
        CMessageBoxScript boxes;
        // Answers are queued in asking order: OK for the conversion question, Yes for the
        // animation one. Rows with fewer questions leave answers unused.
        boxes.Queue(IDOK);
        boxes.Queue(IDYES);
        ASSERT_TRUE(doc.CheckPhoneFitness(info, phone, false));
        const auto texts = boxes.Texts();
        // Stops the test on a wrong count, so texts[0] below exists whenever reasons are expected.
        ASSERT_EQ(texts.size(), r.reasons.empty() ? 0u : (r.secondQuestion ? 2u : 1u));
        if (!r.reasons.empty()) {
            size_t at = 0;
            for (const char* reason : r.reasons) {
                // Searching on from the previous hit enforces the order; after a miss, at is npos
                // and the later reasons fail too.
                at = texts[0].find(reason, at);
                EXPECT_NE(at, std::string::npos) << reason;
            }
        }
        EXPECT_EQ(doc.GetLead().GetBitmapWidth(), r.wantW);
        EXPECT_EQ(doc.GetLead().GetBitmapHeight(), r.wantH);
        EXPECT_EQ(doc.GetBitsPixel(), r.wantBits);
    }
}

// At 320 x 240 on a 128 x 128 phone the question must come up; Cancel makes the check return false
// with size and depth as they were.
TEST(ScreenWrite, CancelChangesNothing)
{
    CImagePhoneInfo info(0);
    info.BitsPixelDisplay = info.BitsPixelImage = 16;
    info.DispWidth = info.MaxWidth = info.DispHeight = info.MaxHeight = 128;
    CImagePhone phone;
    CScreenDocument doc;
    ASSERT_EQ(doc.GetLead().InsertBitmapListItem(-1, CLeadBitmap(320, 240), 100), 0);
    doc.GetLead().SetBitmapListIndex(0);
    CMessageBoxScript boxes;
    boxes.Queue(IDCANCEL);
    EXPECT_FALSE(doc.CheckPhoneFitness(info, phone, false));
    EXPECT_EQ(doc.GetLead().GetBitmapWidth(), 320);
    EXPECT_EQ(doc.GetBitsPixel(), 24);
}

}  // namespace
