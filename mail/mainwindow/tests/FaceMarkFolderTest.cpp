/*
 * Runs PrepareFaceMarkFolder on real folders and checks what it leaves on disk. An old user folder
 * gives way to a copy of the library, a current one stays untouched, and a library that is missing
 * or fails to copy leaves the user's files alone. Each test builds its own temporary tree with the
 * helpers, so the tests share no state.
 */
#include "mailwindow/FaceMarkFolder.h"

#include "core/Profile.h"

#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& p, const std::string& text)
{
    // Creating the parents first lets a test name a nested file directly; an ofstream makes no
    // folders.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string ReadText(const fs::path& p)
{
    // A missing file reads as an empty string, so comparing with non-empty text also proves that
    // the file exists.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int Version(const fs::path& folder)
{
    // The default 0 stands for a missing file or key, so an expected 100 can only come from the
    // ini.
    return CProfile::AtPath((folder / "MailFaceMarks.ini").string()).GetProfileInt("MailFaceMarks", "Version", 0);
}

struct FaceMarkDirs {
    // Must stay first: the initializers of both paths below call tmp.path(). They only compose
    // names and create no folder.
    QTemporaryDir tmp;
    fs::path user = fs::path(tmp.path().toStdString()) / "Documents" / "MailFaceMarks";
    fs::path library = fs::path(tmp.path().toStdString()) / "program" / "MailFaceMarks";
};

TEST(FaceMarkFolder, OldFolderIsReplacedByTheWholeLibrary)
{
    FaceMarkDirs d;
    WriteText(d.user / "Mine.txt", "user's own");
    WriteText(d.library / "Genre" / "\xE9\xA1\x94.txt", "(^_^)");
    WriteText(d.library / "Top.txt", "top");
    ASSERT_TRUE(mailwindow::PrepareFaceMarkFolder(d.user.string(), d.library.string()));
    EXPECT_EQ(ReadText(d.user / "Genre" / "\xE9\xA1\x94.txt"), "(^_^)");
    EXPECT_EQ(ReadText(d.user / "Top.txt"), "top");
    EXPECT_FALSE(fs::exists(d.user / "Mine.txt"));
    EXPECT_EQ(Version(d.user), 100);
    // Nothing is left beside it, and a current folder is kept as it is.
    EXPECT_EQ(std::distance(fs::directory_iterator(d.user.parent_path()), fs::directory_iterator()), 1);
    // The library has no Added.txt, so a second replacement would lose it.
    WriteText(d.user / "Added.txt", "later");
    ASSERT_TRUE(mailwindow::PrepareFaceMarkFolder(d.user.string(), d.library.string()));
    EXPECT_EQ(ReadText(d.user / "Added.txt"), "later");
}

TEST(FaceMarkFolder, MissingOrUncopyableLibraryKeepsTheUsersFolder)
{
    FaceMarkDirs d;
    WriteText(d.user / "Mine.txt", "user's own");
    EXPECT_FALSE(mailwindow::PrepareFaceMarkFolder(d.user.string(), d.library.string()));
    EXPECT_EQ(ReadText(d.user / "Mine.txt"), "user's own");

    // A library entry that cannot be copied (a pipe, whatever the user's rights) fails the copy.
    WriteText(d.library / "Good.txt", "x");
    ASSERT_EQ(::mkfifo((d.library / "Pipe").c_str(), 0600), 0);
    EXPECT_FALSE(mailwindow::PrepareFaceMarkFolder(d.user.string(), d.library.string()));
    EXPECT_EQ(ReadText(d.user / "Mine.txt"), "user's own");
    EXPECT_EQ(std::distance(fs::directory_iterator(d.user.parent_path()), fs::directory_iterator()), 1);
}

TEST(FaceMarkFolder, MissingUserFolderIsCreated)
{
    // Not even the parent of the user folder exists here, so it has to be made too.
    FaceMarkDirs d;
    WriteText(d.library / "Top.txt", "top");
    ASSERT_TRUE(mailwindow::PrepareFaceMarkFolder(d.user.string(), d.library.string()));
    EXPECT_EQ(ReadText(d.user / "Top.txt"), "top");
}

} // namespace
