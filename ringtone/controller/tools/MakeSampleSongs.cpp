// Builds song files from plain-text descriptions: MakeSampleSongs <out folder> <description>...
// Each description NAME.txt becomes <out folder>/NAME.vxm.
#include "SongDescription.h"

#include "ringtone/ScoreEditor.h"
#include "ringtone/SongFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

// Stops at the first description that cannot be read, built or saved and returns 1; songs saved
// before it stay in the folder. Wrong usage returns 2.
int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <out folder> <description>...\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The iterators read the buffer directly and leave the stream state as opening set it, so
        // a file that could not be opened is caught here.
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "%s: cannot read\n", argv[i]);
            return 1;
        }
        CScoreEditor editor;
        std::string error;
        if (!songdesc::Build(text, editor, error)) {
            std::fprintf(stderr, "%s: %s\n", argv[i], error.c_str());
            return 1;
        }
        // stem() drops the folder and the last extension, so a/Tune.txt and b/Tune.txt both go to
        // Tune.vxm.
        const std::filesystem::path target = out / std::filesystem::path(argv[i]).stem().concat(".vxm");
        if (!SaveSongFile(target.string(), editor.Song())) {
            std::fprintf(stderr, "%s: cannot write\n", target.c_str());
            return 1;
        }
    }
    return 0;
}
