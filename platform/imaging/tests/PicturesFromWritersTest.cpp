// Pictures as Pillow and ImageMagick write them (tests/pictures_from_writers.py), from 1 x 1 to
// the size limits and one past them, and cut short: each opens with the pixels Pillow reads, an
// unedited save as BMP and as PNG gives Pillow the same pixels again, and each refusal says why.
#include "TestImages.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace {

// What Pillow made of one file. A refused file keeps zero sizes and a zero checksum, so check
// refused before comparing the others.
struct Seen {
    int width = 0, height = 0;
    uLong crc = 0;
    bool refused = false;
};

// Pillow's reading of each file named, by name (a name with ":size": its size only).
std::map<std::string, Seen> PillowReads(const std::string& dir, const std::vector<std::string>& names)
{
    // The names go unquoted into one shell command, so they must hold no spaces or shell
    // characters. One run of the script serves all files, which saves starting Python for each.
    std::string command = std::string("/usr/bin/python3 ") + testimg::DataDir() + "/pil_rgba_crcs.py " + dir;
    for (const std::string& n : names)
        command += " " + n;
    std::istringstream lines(testimg::Capture(command));
    std::map<std::string, Seen> out;
    // A line is either a name and "refused", or a name, width, height and checksum. The second
    // word is therefore read as text first and turned into a number only when it isn't "refused".
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string name, first;
        in >> name >> first;
        Seen s;
        if (first == "refused")
            s.refused = true;
        else
            s.width = std::stoi(first), in >> s.height >> s.crc;
        out[name] = s;
    }
    return out;
}

// CRC-32 of the bitmap as RGBA rows from the top (every pixel opaque), as Pillow's are counted.
uLong RgbaCrc(const CLeadBitmap& bmp)
{
    // Called with a null buffer, zlib's crc32 returns the starting value for a running checksum.
    uLong crc = crc32(0, nullptr, 0);
    std::vector<Bytef> row(size_t(bmp.Width()) * 4);
    for (int y = 0; y < bmp.Height(); ++y) {
        const uint8_t* src = bmp.Row(y);
        for (int x = 0; x < bmp.Width(); ++x) {
            // The three colour bytes are copied in the order the row holds them, and the fourth is
            // set to 255. A row of 2 pixels thus goes from 6 bytes to 8.
            std::copy(src + x * 3, src + x * 3 + 3, row.begin() + x * 4);
            row[size_t(x) * 4 + 3] = 255;
        }
        // Feeding the previous result back in gives the same checksum as one call over the whole
        // picture, so only one row is held as RGBA at a time.
        crc = crc32(crc, row.data(), uInt(row.size()));
    }
    return crc;
}

// The exact wording the refusal must contain. Both limits matter: 8192 x 8192 is just 67,108,864
// pixels and allowed, while 8193 x 8192 is refused although both sides are far below 32,767.
std::string LimitsText(int w, int h)
{
    return "(" + std::to_string(w) + " x " + std::to_string(h) +
           "): a picture may be 1 to 32,767 pixels wide and high and hold at most 67,108,864 pixels";
}

// Works in three passes: a script writes the pictures and lists what to expect of each, then each
// is loaded here and the smaller ones saved again, then Pillow reads originals and saved copies in
// one run and the results are compared.
TEST(PicturesFromWriters, OpenAsPillowReadsThemAndRefusalsSayWhy)
{
    ASSERT_TRUE(testimg::HavePillow());
    ASSERT_TRUE(testimg::HaveTool("command -v convert")) << "imagemagick is missing: run scripts/setup";
    testimg::TempDir dir;
    const std::string folder = dir.File("");
    std::istringstream manifest(testimg::Capture(std::string("/usr/bin/python3 ") + testimg::DataDir() +
                                                 "/pictures_from_writers.py " + folder));
    std::vector<std::pair<std::string, std::string>> files;  // name, expectation
    for (std::string name, expect; manifest >> name >> expect;)
        files.emplace_back(name, expect);
    // Stops a script that failed or wrote little from passing as a test with nothing to check.
    ASSERT_GE(files.size(), 70u);

    struct Ours {
        std::string expect;
        short rc = 0;
        std::string why;
        int width = 0, height = 0;
        uLong crc = 0;
    };
    // Our results wait here until Pillow's are known. Filling a map leaves its earlier entries in
    // place, so the reference taken in the loop stays valid.
    std::map<std::string, Ours> ours;
    std::vector<std::string> names;
    for (const auto& [name, expect] : files) {
        // Pictures refused as too large only need Pillow's size.
        names.push_back(expect == "large" ? name + ":size" : name);
        CMyLead lead;
        lead.SetEnableMethodErrors(false);
        Ours& o = ours[name];
        o.expect = expect;
        o.rc = lead.Load(dir.File(name), 0, 1, 0);
        o.why = lead.GetLastErrorText();
        // A refusal is not judged yet, since whether it is right depends on the expectation and on
        // Pillow's reading below. Such a file has no pixels to compare or save.
        if (o.rc != 0)
            continue;
        const CLeadBitmap* bmp = lead.Bitmap();
        ASSERT_NE(bmp, nullptr) << name;
        o.width = bmp->Width();
        o.height = bmp->Height();
        o.crc = RgbaCrc(*bmp);
        // A picture of 1000 x 1000 is still saved and one of 1001 x 1000 is not; the comparison
        // below allows for the absent copies.
        if (int64_t(o.width) * o.height > 1000000)
            continue;  // the saves of the small ones stand for them
        // Saved without an edit, at the depth read, as each lossless format.
        for (const auto& [format, ext] : {std::pair{FILE_BMP, ".bmp"}, std::pair{FILE_PNG, ".png"}}) {
            // The source's full name is kept inside the new one, so a.bmp and a.png give four
            // different saved files, and none overwrites an original.
            const std::string saved = "saved_" + name + ext;
            ASSERT_EQ(lead.Save(dir.File(saved), format, 0, 25, 0), 0) << saved << ": " << lead.GetLastErrorText();
            names.push_back(saved);
        }
    }

    // Must come after the loop above, because the saved copies have to be on disk before Pillow is
    // asked to read them.
    const std::map<std::string, Seen> pillow = PillowReads(folder, names);
    int opened = 0, large = 0, cut = 0;
    for (const auto& [name, o] : ours) {
        SCOPED_TRACE(name);
        // Results are looked up by the plain name, so the script has to print that name even when
        // it was asked for with ":size".
        ASSERT_TRUE(pillow.count(name));
        const Seen& p = pillow.at(name);
        // A cut file must be refused by both readers, and ours must give the reason as well as the
        // code.
        if (o.expect == "cut") {
            EXPECT_TRUE(p.refused);  // Pillow calls it truncated too
            EXPECT_EQ(o.rc, IMG_ERROR_FILE_CORRUPT) << o.why;
            EXPECT_NE(o.why.find("ends early"), std::string::npos) << o.why;
            ++cut;
            continue;
        }
        ASSERT_FALSE(p.refused);
        if (o.expect == "large") {
            EXPECT_EQ(o.rc, IMG_ERROR_TOO_LARGE) << o.why;
            // The size in the message is checked against the one Pillow read, so a refusal that
            // names wrong dimensions fails too.
            EXPECT_NE(o.why.find(LimitsText(p.width, p.height)), std::string::npos) << o.why;
            ++large;
            continue;
        }
        ASSERT_EQ(o.rc, 0) << o.why;
        EXPECT_EQ(o.width, p.width);
        EXPECT_EQ(o.height, p.height);
        EXPECT_EQ(o.crc, p.crc) << "pixels differ from Pillow's";
        for (const char* ext : {".bmp", ".png"}) {
            // No entry means the picture was over a million pixels and was not saved.
            const auto saved = pillow.find("saved_" + name + ext);
            if (saved == pillow.end())
                continue;
            ASSERT_FALSE(saved->second.refused) << ext;
            // The saved copy is compared with Pillow's reading of the original, not with our own
            // checksum, so an error in reading can't be hidden by the same error in writing.
            EXPECT_EQ(saved->second.crc, p.crc) << "saved as " << ext << " without an edit, the pixels changed";
        }
        ++opened;
    }
    std::cout << opened << " opened as Pillow reads them, " << large << " refused as too large, " << cut
              << " refused as cut\n";
}

} // namespace

namespace {

// A file that can't be opened gives an empty vector; the size check in the test below catches
// that.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Pictures of Pillow and ImageMagick cut after every byte past their first ones, in their tables
// as in their pixels: none opens, and each says it is short. A JPEG cut within its tables must not
// be told as bogus tables, nor a cut 8-bit PCX take its last scan bytes for the palette.
TEST(PicturesFromWriters, CutAnywhereIsRefusedAsCut)
{
    ASSERT_TRUE(testimg::HavePillow());
    ASSERT_TRUE(testimg::HaveTool("command -v convert")) << "imagemagick is missing: run scripts/setup";
    testimg::TempDir dir;
    const std::string src = dir.File("src.ppm");
    // A 64 x 48 picture whose three channels change at different rates, so the files hold real
    // detail. The 8-bit PCX is reduced to at most 200 colours. The script sits in single quotes
    // for the shell, so its own strings and the paths use double quotes.
    ASSERT_EQ(std::system(("/usr/bin/python3 -c 'from PIL import Image\n"
                           "im = Image.new(\"RGB\", (64, 48))\n"
                           "im.putdata([(x * 4, y * 5, (x * 7 + y * 13) & 255) for y in range(48) for x in range(64)])\n"
                           "im.save(\"" + src + "\")\n"
                           "im.save(\"" + dir.File("pil_baseline.jpg") + "\", quality=90)\n"
                           "im.save(\"" + dir.File("pil_progressive.jpg") + "\", quality=90, progressive=True)\n"
                           "im.save(\"" + dir.File("pil_24.pcx") + "\")\n"
                           "im.quantize(200).save(\"" + dir.File("pil_8.pcx") + "\")'")
                              .c_str()),
              0);
    for (const auto& [name, args] : {std::pair{"im_baseline.jpg", "-quality 85"}, std::pair{"im_progressive.jpg", "-interlace JPEG"},
                                     std::pair{"im_24.pcx", ""}, std::pair{"im_8.pcx", "-colors 16 -type Palette"}})
        ASSERT_EQ(std::system(("convert " + src + " " + args + " " + dir.File(name)).c_str()), 0) << name;

    // JPEG cuts start at 3 bytes, enough to be recognised by the opening bytes, and PCX cuts at
    // 128, the whole header. The 24-bit PCX files are cut at every fifth length, which keeps the
    // number of loads down.
    struct Cut {
        const char* name;
        size_t first, step;  // the cuts swept: from first bytes on, every step-th
        std::vector<std::string> reasons;  // one of them is told
    };
    const std::vector<std::string> jpegCut = {"JPEG: image data ends early"};
    const std::vector<std::string> pcxCut = {"image data ends early", "PCX data shorter than its header says"};
    const Cut cuts[] = {
        {"pil_baseline.jpg", 3, 1, jpegCut}, {"pil_progressive.jpg", 3, 1, jpegCut}, {"im_baseline.jpg", 3, 1, jpegCut},
        {"im_progressive.jpg", 3, 1, jpegCut}, {"pil_8.pcx", 128, 1, pcxCut}, {"im_8.pcx", 128, 1, pcxCut},
        {"pil_24.pcx", 128, 5, pcxCut}, {"im_24.pcx", 128, 5, pcxCut},
    };
    for (const Cut& c : cuts) {
        const std::vector<uint8_t> whole = FileBytes(dir.File(c.name));
        ASSERT_GT(whole.size(), 200u) << c.name;
        {
            // The whole file has to open first; otherwise the refusals of its cuts would prove
            // nothing about the cutting.
            CMyLead lead;
            lead.SetEnableMethodErrors(false);
            ASSERT_EQ(lead.Load(dir.File(c.name), 0, 1, 0), 0) << c.name << ": " << lead.GetLastErrorText();
        }
        int told = 0, opened = 0;
        // Stops one byte short of the whole file, so the smallest cut tried at step 1 lacks only
        // the last byte.
        for (size_t keep = c.first; keep < whole.size(); keep += c.step) {
            const std::string cut = dir.File("cut");
            // The unnamed stream is destroyed at the end of this statement, so the bytes are
            // flushed and the file closed before the load below. Opening it again also empties the
            // previous cut.
            std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(whole.data()), std::streamsize(keep));
            CMyLead lead;
            lead.SetEnableMethodErrors(false);
            const short rc = lead.Load(cut, 0, 1, 0);
            const std::string why = lead.GetLastErrorText();
            opened += rc == 0;
            // The code alone is not enough: the text must hold one of the reasons as well, so a
            // cut reported as some other damage fails.
            const bool said = rc == IMG_ERROR_FILE_CORRUPT &&
                              std::any_of(c.reasons.begin(), c.reasons.end(),
                                          [&](const std::string& r) { return why.find(r) != std::string::npos; });
            told += said;
            // Reports a refusal for the wrong reason at once, with the length that caused it. Cuts
            // that opened are only counted here and reported together after the sweep.
            if (!said && rc != 0)
                ADD_FAILURE() << c.name << " cut to " << keep << " of " << whole.size() << ": " << rc << " " << why;
        }
        EXPECT_EQ(opened, 0) << c.name << ": cut files that opened";
        std::cout << c.name << ": " << told << " cuts told as cut, " << opened << " opened\n";
    }
}

} // namespace

namespace {

// RGB rows from the top as ImageMagick reads the file.
std::vector<uint8_t> MagickRgb(const std::string& path)
{
    // The output is raw bytes with no header, three for each pixel, so a 64 x 48 picture gives
    // 9216. Nothing here checks that the command worked; the caller compares sizes.
    const std::string raw = testimg::Capture("convert '" + path + "' -depth 8 RGB:-");
    return {raw.begin(), raw.end()};
}

// Returns an empty vector when the load fails and, if why is given, puts the error text there.
std::vector<uint8_t> OurRgb(const std::string& path, std::string* why = nullptr)
{
    CMyLead lead;
    lead.SetEnableMethodErrors(false);
    if (lead.Load(path, 0, 1, 0) != 0) {
        if (why)
            *why = lead.GetLastErrorText();
        return {};
    }
    const CLeadBitmap* bmp = lead.Bitmap();
    std::vector<uint8_t> out;
    // Exactly width x 3 bytes are taken from each row, so the rows follow one another without
    // padding, as in ImageMagick's raw output.
    for (int y = 0; y < bmp->Height(); ++y)
        out.insert(out.end(), bmp->Row(y), bmp->Row(y) + size_t(bmp->Width()) * 3);
    return out;
}

// 16-bit bit-field bitmaps as ffmpeg and ImageMagick write them: each channel holds the bits
// ImageMagick reads, and a save without an edit as BMP and as PNG holds the same colours again.
TEST(PicturesFromWriters, SixteenBitFieldsSaveAsRead)
{
    ASSERT_TRUE(testimg::HaveTool("command -v convert")) << "imagemagick is missing: run scripts/setup";
    ASSERT_TRUE(testimg::HaveTool("command -v ffmpeg")) << "ffmpeg is missing: run scripts/setup";
    testimg::TempDir dir;
    const std::string src = dir.File("src.ppm");
    // Turning the second gradient makes it 48 x 64; the exclamation mark forces it back to 64 x 48
    // whatever its proportions, so the two can be added pixel by pixel.
    ASSERT_EQ(std::system(("convert -size 64x48 gradient:red-blue \\( -size 64x48 gradient:black-lime -rotate 90 "
                           "-resize 64x48! \\) -compose plus -composite " + src).c_str()),
              0);
    struct Row {
        const char* name;
        std::string command;
        int r, g, b;  // channel widths the writer uses
    };
    // The path is appended straight to each command, so the ending matters: ffmpeg's rows need the
    // closing space, while ImageMagick's end in "BMP:", which must touch the path to fix the
    // format.
    const std::vector<Row> rows = {
        {"ffmpeg_565.bmp", "ffmpeg -v error -y -i " + src + " -pix_fmt rgb565le ", 5, 6, 5},
        {"ffmpeg_555.bmp", "ffmpeg -v error -y -i " + src + " -pix_fmt rgb555le ", 5, 5, 5},
        {"ffmpeg_444.bmp", "ffmpeg -v error -y -i " + src + " -pix_fmt rgb444le ", 4, 4, 4},
        {"im_565.bmp", "convert " + src + " -define bmp:subtype=RGB565 BMP:", 5, 6, 5},
        {"im_555.bmp", "convert " + src + " -define bmp:subtype=RGB555 BMP:", 5, 5, 5},
        {"im_4444.bmp", "convert " + src + " -alpha set -define bmp:subtype=ARGB4444 BMP:", 4, 4, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = dir.File(row.name);
        ASSERT_EQ(std::system((row.command + file).c_str()), 0);
        std::string why;
        const std::vector<uint8_t> ours = OurRgb(file, &why);
        const std::vector<uint8_t> magick = MagickRgb(file);
        // 64 x 48 x 3 is 9216 bytes. A failed load gives an empty vector and stops here with its
        // reason, before any channel is compared.
        ASSERT_EQ(ours.size(), size_t(64 * 48 * 3)) << why;
        ASSERT_EQ(magick.size(), ours.size());
        const int widths[3] = {row.r, row.g, row.b};
        int differ = 0;
        // Readers may widen a 5-bit value to 8 bits differently, so only the bits the file holds
        // are compared. With a width of 5, 128 and 132 both shift to 16 and agree, while 136 gives
        // 17 and counts as different. The index modulo 3 picks the channel's width.
        for (size_t i = 0; i < ours.size(); ++i)
            differ += (ours[i] >> (8 - widths[i % 3])) != (magick[i] >> (8 - widths[i % 3]));
        EXPECT_EQ(differ, 0) << "channel values whose bits differ from ImageMagick's";

        CMyLead lead;
        lead.SetEnableMethodErrors(false);
        ASSERT_EQ(lead.Load(file, 0, 1, 0), 0);
        for (const auto& [format, ext] : {std::pair{FILE_BMP, ".bmp"}, std::pair{FILE_PNG, ".png"}}) {
            const std::string saved = file + ".saved" + ext;
            ASSERT_EQ(lead.Save(saved, format, 0, 25, 0), 0) << ext << ": " << lead.GetLastErrorText();
            // Our own two readings must match in all 8 bits, which is stricter than the comparison
            // with ImageMagick above.
            EXPECT_EQ(OurRgb(saved), ours) << "saved as " << ext << " without an edit, the pixels changed";
            // The saved bitmap is compared with ImageMagick's reading of the original bitmap, so
            // both sides are widened by the same program. The PNG is compared with our pixels, the
            // 8-bit values it was saved from.
            if (format == FILE_BMP)
                EXPECT_EQ(MagickRgb(saved), magick) << "ImageMagick reads the saved bitmap otherwise";
            else
                EXPECT_EQ(MagickRgb(saved), ours) << "ImageMagick reads the saved PNG otherwise";
        }
    }
}

} // namespace
