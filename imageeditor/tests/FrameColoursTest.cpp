// An opened animation saved without an edit keeps every frame's colours, whatever table each
// frame has; a depth the user chooses applies to every frame. The files are written by Pillow
// (pil_table_pairs.py), compared frame by frame by Pillow and read by gifsicle.
#include "imageeditor/ImageStrings.h"
#include "imageeditor/VxScreenDoc.h"

#include "vxtest/Command.h"
#include "vxtest/DataDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

class QuietDoc : public CVxScreenDoc {
public:
    std::vector<int> asked;
    std::vector<int> messages;

protected:
    bool AskYesNo(int id, const std::string&) override
    {
        asked.push_back(id);
        return true;
    }
    void ShowMessage(int id, const std::string&) override { messages.push_back(id); }
};

class TempDir {
public:
    TempDir()
    {
        char tmpl[] = "/tmp/vxframecoloursXXXXXX";
        m_path = mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

bool Have(const std::string& check) { return std::system((check + " >/dev/null 2>&1").c_str()) == 0; }

std::string Script(const char* name) { return std::string("/usr/bin/python3 ") + vxtest::DataDir() + "/" + name; }

void RequireReaders()
{
    ASSERT_TRUE(Have("command -v gifsicle")) << "gifsicle is missing: run scripts/setup";
    ASSERT_TRUE(Have("/usr/bin/python3 -c 'import PIL'")) << "python3-pil is missing: run scripts/setup";
}

// gifsicle reads the whole file without a complaint.
std::string GifsicleComplaint(const std::string& path)
{
    const std::string out = vxtest::CaptureOutput("gifsicle --info '" + path + "' 2>&1 >/dev/null; echo rc=$?");
    return out == "rc=0\n" ? std::string() : out;
}

// Pillow's frame-by-frame comparison of each (source, saved) pair: "frames frames equal [differing]".
std::vector<std::string> ComparePairs(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& pairs)
{
    const std::string list = dir.File("pairs.txt");
    {
        std::ofstream out(list);
        for (const auto& [a, b] : pairs)
            out << a << "\t" << b << "\n";
    }
    std::istringstream in(vxtest::CaptureOutput(Script("pil_same_frames.py") + " < " + list));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Colours of each frame as Pillow composes it.
std::vector<int> ColoursPerFrame(const std::string& path)
{
    std::istringstream in(vxtest::CaptureOutput(
        "/usr/bin/python3 -c 'import sys;from PIL import Image\n"
        "im=Image.open(sys.argv[1])\n"
        "for i in range(im.n_frames):\n"
        " im.seek(i);c=im.convert(\"RGB\").getcolors(4096);print(len(c) if c else 4097)' '" + path + "'"));
    std::vector<int> counts;
    for (int n = 0; in >> n;)
        counts.push_back(n);
    return counts;
}

// Opens the file and saves it under another name with no edit; the questions asked.
std::vector<int> SaveUnedited(const std::string& source, const std::string& saved)
{
    QuietDoc doc;
    EXPECT_TRUE(doc.OnOpenDocument(source)) << source;
    EXPECT_TRUE(doc.OnSaveDocument(saved)) << source;
    EXPECT_TRUE(doc.messages.empty()) << source;
    return doc.asked;
}

// Every pair of first-frame and later-frame colour counts, with local tables and one global
// table, with and without a transparent index, 80 seeded random animations and the issue's
// own files: each frame of the saved file equals the source's, no question is asked,
// gifsicle reads it.
TEST(FrameColours, UneditedSaveKeepsEveryFrame)
{
    RequireReaders();
    TempDir dir;
    std::istringstream names(vxtest::CaptureOutput(Script("pil_table_pairs.py") + " --sweep " + dir.Path()));
    std::vector<std::string> sources;
    for (std::string name; std::getline(names, name);)
        sources.push_back(name);
    ASSERT_EQ(sources.size(), 100u);
    // Seeded random animations besides: sizes, frame counts, colour counts, tables,
    // transparency and disposal.
    std::istringstream randoms(vxtest::CaptureOutput(Script("pil_table_pairs.py") + " --random " + dir.Path() + " 80 92"));
    for (std::string name; std::getline(randoms, name);)
        sources.push_back(name);
    ASSERT_EQ(sources.size(), 180u);
    // A first frame of a 4-entry table, later frames of 256, 240 and 243 colours in local
    // tables; a 4 x 4 picture whose second frame has 16 colours.
    const struct {
        const char* name;
        const char* args;
    } named[] = {{"four_then_256_240_243.gif", "24 16 4 256,240,243 local 0"},
                 {"\xe5\x86\x99\xe7\x9c\x9f 4x4 second of 16.gif", "4 4 2 16 local 0"}};
    for (const auto& n : named) {
        const std::string path = dir.File(n.name);
        vxtest::CaptureOutput(Script("pil_table_pairs.py") + " '" + path + "' " + n.args);
        ASSERT_TRUE(std::filesystem::exists(path)) << n.name;
        sources.push_back(path);
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& source : sources) {
        const std::string saved = source.substr(0, source.size() - 4) + ".saved.gif";
        EXPECT_EQ(SaveUnedited(source, saved), std::vector<int>{}) << source;
        EXPECT_EQ(GifsicleComplaint(saved), "") << saved;
        pairs.emplace_back(source, saved);
    }
    const std::vector<std::string> results = ComparePairs(dir, pairs);
    ASSERT_EQ(results.size(), pairs.size());
    int whole = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        std::istringstream r(results[i]);
        int framesA = 0, framesB = 0, equal = 0;
        r >> framesA >> framesB >> equal;
        EXPECT_GT(framesA, 1) << pairs[i].first;
        EXPECT_EQ(framesB, framesA) << pairs[i].first;
        EXPECT_EQ(equal, framesA) << pairs[i].first << ": " << results[i];
        whole += equal == framesA && framesB == framesA;
    }
    std::printf("%d of %zu files keep every frame\n", whole, pairs.size());
}

// A depth the user chooses applies to every frame: after Colour Depth 16 colours each frame
// of the saved file holds at most 16 colours. The deepest frame gives the document's depth.
TEST(FrameColours, ChosenDepthAppliesToEveryFrame)
{
    RequireReaders();
    TempDir dir;
    const std::string source = dir.File("four_then_256.gif");
    vxtest::CaptureOutput(Script("pil_table_pairs.py") + " " + source + " 24 16 4 256,240,243 local 0");
    QuietDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(source));
    EXPECT_EQ(doc.GetBitsPixel(), 8);
    EXPECT_NE(doc.GetTitle().find("256-Color"), std::string::npos) << doc.GetTitle();
    ASSERT_TRUE(doc.ReduceColors(false, 4));
    const std::string saved = dir.File("saved.gif");
    ASSERT_TRUE(doc.OnSaveDocument(saved));
    EXPECT_EQ(GifsicleComplaint(saved), "");
    const std::vector<int> counts = ColoursPerFrame(saved);
    EXPECT_EQ(counts.size(), 4u);
    for (size_t i = 0; i < counts.size(); ++i)
        EXPECT_LE(counts[i], 16) << "frame " << i;
}

// A depth below a frame's own table (a phone's) holds for the frames still the file's too:
// with the first frame edited, a 4-colour save of 16-colour frames gives at most 4 a frame.
TEST(FrameColours, LowerDepthHoldsForFramesOfTheFile)
{
    RequireReaders();
    TempDir dir;
    const std::string source = dir.File("sixteen.gif");
    vxtest::CaptureOutput(Script("pil_table_pairs.py") + " " + source + " 24 16 16 16 local 1 4");
    CMyLead lead;
    ASSERT_EQ(lead.Load(source, 0, 1, 0), IMG_SUCCESS);
    ASSERT_EQ(lead.SetPixel(0, 0, RGB(1, 2, 3)), IMG_SUCCESS);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(lead.SaveMemory(&bytes, FILE_GIF, 2, 25), IMG_SUCCESS);
    const std::string saved = dir.File("four.gif");
    std::ofstream(saved, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_EQ(GifsicleComplaint(saved), "");
    const std::vector<int> counts = ColoursPerFrame(saved);
    EXPECT_EQ(counts.size(), 4u);
    for (size_t i = 0; i < counts.size(); ++i)
        EXPECT_LE(counts[i], 4) << "frame " << i;
}

}  // namespace

namespace {

// One frame edited: the frames before it are written as read, it and those after it as the
// document shows them; Pillow finds only the edited frame changed.
TEST(FrameColours, EditedFrameChangesOnlyItself)
{
    RequireReaders();
    TempDir dir;
    for (const char* transparent : {"0", "1"}) {
        SCOPED_TRACE(transparent);
        const std::string source = dir.File(std::string("edited_t") + transparent + ".gif");
        vxtest::CaptureOutput(Script("pil_table_pairs.py") + " " + source + " 24 16 4 16 local " + transparent + " 4");
        QuietDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(source));
        ASSERT_TRUE(doc.NextFrame());
        CLead13 view;
        doc.CopyCurrentFrameTo(view);
        CLeadBitmap edited = *view.Bitmap();
        // A colour the frame has elsewhere: the frame keeps its 16 colours.
        ASSERT_NE(edited.GetPixel(23, 15), edited.GetPixel(22, 15));
        edited.SetPixel(23, 15, edited.GetPixel(22, 15));
        view.SetBitmap(&edited);
        doc.CommitFrame(view);
        const std::string saved = dir.File(std::string("edited_t") + transparent + ".saved.gif");
        ASSERT_TRUE(doc.OnSaveDocument(saved));
        EXPECT_EQ(GifsicleComplaint(saved), "");
        EXPECT_EQ(ComparePairs(dir, {{source, saved}}), std::vector<std::string>{"4 4 3 1"});
    }
}

}  // namespace
