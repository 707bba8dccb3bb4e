// Animations as Pillow, ImageMagick and gifsicle write them (sweep_animations.py), saved by
// the control unedited, with one middle frame edited and at a chosen depth. Each frame of
// the saved file is composed by Pillow and by ImageMagick and compared in RGBA (see-through
// pixels by their alpha alone) with the same reader's frame of the original; at a chosen
// depth, with the frames the control shows. The table gives the frames kept per file by
// Pillow (P) and ImageMagick (M), and (d) the frames of the original the two readers compose
// differently (restore-previous on the first image, background without a transparent index):
// a save follows one of them there, and only there may a reader see a change.
#include "TestImages.h"

#include "Codecs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <zlib.h>

namespace gifsweep {

std::vector<unsigned long> Crcs(const char* reader, const std::string& path)
{
    std::istringstream out(testimg::Capture(std::string("/usr/bin/python3 ") + testimg::DataDir() + "/rgba_crcs.py " +
                                            reader + " " + path));
    int w = 0, h = 0;
    out >> w >> h;
    std::vector<unsigned long> crcs;
    for (unsigned long crc = 0; out >> crc;)
        crcs.push_back(crc);
    return crcs;
}

std::string Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// The frame as an opaque RGBA picture.
unsigned long OpaqueCrc(const CLeadBitmap& bmp)
{
    std::vector<uint8_t> rgba;
    rgba.reserve(bmp.Pixels().size() / 3 * 4);
    for (size_t i = 0; i < bmp.Pixels().size(); i += 3) {
        rgba.insert(rgba.end(), bmp.Pixels().begin() + long(i), bmp.Pixels().begin() + long(i + 3));
        rgba.push_back(255);
    }
    return crc32(0, rgba.data(), uInt(rgba.size()));
}

struct Kept {
    int pillow = 0, magick = 0, of = 0;
    int disputed = 0;  // frames of the original the two readers compose differently
    int misses = 0;    // frames a reader composes differently after the save, where they agreed
    bool pillowReads = true;
};

// Frames of the saved file each reader composes as it composed the original, leaving out
// `skip`. Where Pillow cannot compose the original (it fails on some tables), ImageMagick
// alone counts.
Kept Compare(const std::string& original, const std::string& saved, int skip)
{
    Kept k;
    const auto pa = Crcs("pillow", original), pb = Crcs("pillow", saved);
    const auto ma = Crcs("magick", original), mb = Crcs("magick", saved);
    k.pillowReads = !pa.empty();
    for (size_t i = 0; i < ma.size(); ++i) {
        if (int(i) == skip)
            continue;
        ++k.of;
        const bool agreed = k.pillowReads && i < pa.size() && pa[i] == ma[i];
        k.disputed += !agreed;
        const bool pillowSame = k.pillowReads && pb.size() == pa.size() && i < pa.size() && pa[i] == pb[i];
        const bool magickSame = mb.size() == ma.size() && ma[i] == mb[i];
        k.pillow += pillowSame;
        k.magick += magickSame;
        k.misses += agreed && (!pillowSame || !magickSame);
    }
    return k;
}

TEST(GifSweep, ThreeWritersFrameByFrame)
{
    ASSERT_TRUE(testimg::HavePillow());
    ASSERT_TRUE(testimg::HaveTool("command -v gifsicle")) << "gifsicle is missing: run scripts/setup";
    ASSERT_TRUE(testimg::HaveTool("command -v convert")) << "ImageMagick is missing: run scripts/setup";
    testimg::TempDir dir;
    std::istringstream names(testimg::Capture(std::string("/usr/bin/python3 ") + testimg::DataDir() +
                                              "/sweep_animations.py " + dir.File("")));
    int files = 0, unedited = 0, edited = 0, depth = 0;
    std::printf("[ sweep    ] %-36s %-21s %-21s %s\n", "file", "unedited P M /of (d)", "middle edited", "depth 4");
    for (std::string name; names >> name; ++files) {
        SCOPED_TRACE(name);
        const std::string path = dir.File(name + ".gif");
        CMyLead lead;
        ASSERT_EQ(lead.Load(path, 0, 1, 0), IMG_SUCCESS) << lead.GetLastErrorText();
        const int n = lead.GetBitmapListCount();
        std::vector<uint8_t> bytes;
        ASSERT_EQ(lead.SaveMemory(&bytes, FILE_GIF, 8, 25), IMG_SUCCESS);
        const Kept asIs = Compare(path, Write(dir.File("unedited.gif"), bytes), -1);

        const int mid = n / 2;
        CMyLead edit;
        ASSERT_EQ(edit.Load(path, 0, 1, 0), IMG_SUCCESS);
        ASSERT_EQ(edit.SetBitmapListIndex(mid), IMG_SUCCESS);
        CLeadBitmap changed = *edit.Bitmap();
        changed.SetPixel(changed.Width() / 2, changed.Height() / 2, RGB(1, 2, 3));
        ASSERT_EQ(edit.SetBitmap(&changed), IMG_SUCCESS);
        ASSERT_EQ(edit.SaveMemory(&bytes, FILE_GIF, 8, 25), IMG_SUCCESS);
        const Kept oneEdited = Compare(path, Write(dir.File("edited.gif"), bytes), mid);

        CMyLead reduced;
        ASSERT_EQ(reduced.Load(path, 0, 1, 0), IMG_SUCCESS);
        ASSERT_EQ(reduced.ColorResList(4, CRP_OPTIMIZEDPALETTE, 0, 0), IMG_SUCCESS);
        ASSERT_EQ(reduced.SaveMemory(&bytes, FILE_GIF, 4, 25), IMG_SUCCESS);
        const auto pil = Crcs("pillow", Write(dir.File("depth.gif"), bytes));
        int shown = 0;
        for (int f = 0; f < n && size_t(n) == pil.size(); ++f)
            shown += OpaqueCrc(*reduced.BitmapListItem(f)) == pil[size_t(f)];

        auto column = [](const Kept& k) {
            char text[32];
            std::snprintf(text, sizeof text, "%2s %2d /%2d (%d)", k.pillowReads ? std::to_string(k.pillow).c_str() : "-",
                          k.magick, k.of, k.disputed);
            return std::string(text);
        };
        std::printf("[ sweep    ] %-36s %-21s %-21s %2d of %2d\n", name.c_str(), column(asIs).c_str(),
                    column(oneEdited).c_str(), shown, n);
        unedited += asIs.pillow == asIs.of && asIs.magick == asIs.of;
        edited += oneEdited.pillow == oneEdited.of && oneEdited.magick == oneEdited.of;
        depth += shown == n;
        EXPECT_EQ(asIs.misses, 0);
        EXPECT_EQ(oneEdited.misses, 0);
        EXPECT_EQ(shown, n);
    }
    std::printf("[ sweep    ] %d files, every frame kept by both readers: unedited %d, middle edited %d; depth 4 "
                "as shown %d\n", files, unedited, edited, depth);
    EXPECT_GE(files, 30);
}

// Where the two readers compose a file differently, a save keeps each reader's own frames
// only when it writes the images as read: ImageMagick's images wholly beyond the screen draw
// nothing, the first one too, and are no reason to compose the frames after them. Frames after an edited one
// keep their colours: of 255 colours and see-through pixels, the pixels behind the
// see-through ones are no colour of theirs; where the screen holds more colours than a
// table, only what a frame changes is indexed. Each reader's frames of the save (but the
// edited one) are its frames of the original.
TEST(GifSweep, EachReaderKeepsItsFrames)
{
    ASSERT_TRUE(testimg::HavePillow());
    ASSERT_TRUE(testimg::HaveTool("command -v convert")) << "ImageMagick is missing: run scripts/setup";
    testimg::TempDir dir;
    std::istringstream rows(testimg::Capture(std::string("/usr/bin/python3 ") + testimg::DataDir() +
                                             "/edge_animations.py " + dir.File("")));
    int files = 0;
    std::string name;
    for (int editMiddle = 0; rows >> name >> editMiddle; ++files) {
        SCOPED_TRACE(name);
        const std::string path = dir.File(name + ".gif");
        CMyLead lead;
        ASSERT_EQ(lead.Load(path, 0, 1, 0), IMG_SUCCESS) << lead.GetLastErrorText();
        const int mid = editMiddle ? lead.GetBitmapListCount() / 2 : -1;
        if (editMiddle) {
            ASSERT_EQ(lead.SetBitmapListIndex(mid), IMG_SUCCESS);
            CLeadBitmap changed = *lead.Bitmap();
            changed.SetPixel(changed.Width() / 2, changed.Height() / 2, RGB(1, 2, 3));
            ASSERT_EQ(lead.SetBitmap(&changed), IMG_SUCCESS);
        }
        std::vector<uint8_t> bytes;
        ASSERT_EQ(lead.SaveMemory(&bytes, FILE_GIF, 8, 25), IMG_SUCCESS);
        const Kept k = Compare(path, Write(dir.File("saved.gif"), bytes), mid);
        ASSERT_TRUE(k.pillowReads);
        ASSERT_GT(k.of, 1) << "ImageMagick read no frames";
        EXPECT_EQ(k.pillow, k.of);
        EXPECT_EQ(k.magick, k.of);
    }
    EXPECT_EQ(files, 15);
}

}  // namespace gifsweep
