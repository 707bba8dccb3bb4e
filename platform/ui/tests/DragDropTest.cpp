/*
 * Checks how private blocks, file lists and text are put into QMimeData and read back. Blocks
 * travel as raw bytes under a type built from their name, files as a list of URIs, and text as
 * UTF-8, although callers hand over and receive CP932. Most tests make a round trip through a
 * fresh QMimeData; others fill it directly, as another program would, to pin what is accepted and
 * what is ignored.
 */
#include "ui/DragDrop.h"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <gtest/gtest.h>

namespace {

TEST(DragDrop, PrivateBlockUnderItsOwnType)
{
    QMimeData mime;
    // The zero at the end is part of the data: the block has to come back at full length, not cut
    // like a C string.
    const std::vector<uint8_t> block{'I', 'n', 'b', 'o', 'x', 0};
    VxSetPrivateBlock(mime, "VelantrixMailRecord", block);
    EXPECT_EQ(mime.formats(), QStringList{QStringLiteral("application/x-VelantrixMailRecord")});
    EXPECT_TRUE(VxHasPrivateBlock(mime, "VelantrixMailRecord"));
    EXPECT_EQ(VxGetPrivateBlock(mime, "VelantrixMailRecord"), block);
    EXPECT_FALSE(VxHasPrivateBlock(mime, "Other"));
    // A missing type gives nullopt, which a caller can tell apart from a block without bytes.
    EXPECT_EQ(VxGetPrivateBlock(mime, "Other"), std::nullopt);
}

TEST(DragDrop, FilesTravelAsLocalUris)
{
    // Japanese name (UTF-8 on disk), a space, '#' and a path longer than 260 bytes.
    const std::string longPath = "/tmp/" + std::string(300, 'a') + "/mail.eml";
    // Unescaped, the # would start a URL fragment and cut the second name short.
    const std::vector<std::string> paths{"/tmp/\xE3\x83\xA1\xE3\x83\xBC\xE3\x83\xAB 1.eml", "/tmp/a#b.txt", longPath};
    QMimeData mime;
    VxSetDropFiles(mime, paths);
    EXPECT_TRUE(mime.hasFormat(QStringLiteral("text/uri-list")));
    // The thirteenth character is the percent sign that begins the escaped Japanese name.
    EXPECT_EQ(mime.data(QStringLiteral("text/uri-list")).left(13), QByteArray("file:///tmp/%"));
    EXPECT_EQ(VxGetDropFiles(mime), paths);
}

TEST(DragDrop, OnlyLocalFilesAreTaken)
{
    QMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"),
                 "# comment\r\nhttp://example.com/a.eml\r\nfile:///tmp/one.eml\r\nsmb://host/share/b.eml\r\n"
                 "file:///tmp/%E3%83%A1.eml\r\nnot a url\r\n");
    // The comment, the http and smb entries and the line that is no URL are skipped without
    // stopping the list, so the file after them is still found. Its %E3%83%A1 comes back as the
    // three raw bytes.
    EXPECT_EQ(VxGetDropFiles(mime), (std::vector<std::string>{"/tmp/one.eml", "/tmp/\xE3\x83\xA1.eml"}));
    EXPECT_TRUE(VxGetDropFiles(QMimeData()).empty());
}

TEST(DragDrop, TextTravelsAsUtf8FromAndToCp932)
{
    struct Case {
        const char* name;
        std::string set;   // CP932 handed to the helper
        std::string utf8;  // what "text/plain" holds
        std::string back;  // CP932 read back
    };
    // Lengths are given where a text holds a zero byte, because a plain literal would end there
    // and the bytes after it would never reach the helper. What follows the zero is not sent.
    const Case cases[] = {
        {"ascii", "abc", "abc", "abc"},
        // U+3042 HIRAGANA A, U+6F22 (kanji) from the CP932 table.
        {"japanese", "\x82\xA0\x8A\xBF" "abc", "\xE3\x81\x82\xE6\xBC\xA2" "abc", "\x82\xA0\x8A\xBF" "abc"},
        // The user-defined row F040 starts U+E000: F89F is 8 * 188 + 94 = 0x63E past it.
        {"pictograph", "\xF8\x9F", "\xEE\x98\xBE", "\xF8\x9F"},
        {"nul ends", std::string("ab\0cd", 5), "ab", "ab"},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData mime;
        VxSetDropText(mime, c.set);
        EXPECT_EQ(mime.data(QStringLiteral("text/plain")).toStdString(), c.utf8);
        EXPECT_EQ(VxGetDropText(mime), c.back);
    }
}

TEST(DragDrop, TextFromOtherProgramsIsReadAsUtf8)
{
    // changed: the characters replaced by their plain form (or '?'), for the caller's notice.
    struct Case {
        const char* name;
        QString type;
        QByteArray data;
        std::optional<std::string> cp932;
        int changed;
    };
    // The explicit lengths take in the bytes after the zero: 3 + 1 + 4 = 8 for the first such row.
    // An é behind the zero is neither returned nor counted. In the row with all of them, é, ü, ß,
    // the en dash, € and the emoji make 6, while the kana has a code and is not counted.
    const Case cases[] = {
        {"japanese", QStringLiteral("text/plain"), "\xE3\x81\x82", std::string("\x82\xA0"), 0},
        {"charset type", QStringLiteral("text/plain;charset=utf-8"), "\xEE\x98\xBE", std::string("\xF8\x9F"), 0},
        {"nul ends", QStringLiteral("text/plain"), QByteArray("\xEE\x98\xBE\0junk", 8), std::string("\xF8\x9F"), 0},
        {"nothing after a nul counts", QStringLiteral("text/plain"), QByteArray("ab\0\xC3\xA9", 5), std::string("ab"), 0},
        {"e acute", QStringLiteral("text/plain"), "Caf\xC3\xA9 \xE5\x86\x99\xE7\x9C\x9F",
         std::string("Cafe \x8E\xCA\x90\x5E"), 1},
        {"u umlaut", QStringLiteral("text/plain"), "F\xC3\xBCr Elise", std::string("Fur Elise"), 1},
        {"euro", QStringLiteral("text/plain"), "10 \xE2\x82\xAC", std::string("10 EUR"), 1},
        {"en dash", QStringLiteral("text/plain"), "a \xE2\x80\x93 b", std::string("a - b"), 1},
        {"no plain form", QStringLiteral("text/plain"), "\xF0\x9F\x98\x80", std::string("?"), 1},
        {"all of them", QStringLiteral("text/plain"),
         "Caf\xC3\xA9, F\xC3\xBC\xC3\x9F \xE2\x80\x93 10 \xE2\x82\xAC \xF0\x9F\x98\x80 \xE3\x81\x82",
         std::string("Cafe, Fuss - 10 EUR ? \x82\xA0"), 6},
        {"uri list is no text", QStringLiteral("text/uri-list"), "file:///tmp/a.txt\r\n", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData mime;
        mime.setData(c.type, c.data);
        EXPECT_EQ(VxGetDropText(mime), c.cp932);
        int changed = -1;
        // The count is optional, and asking for it must not alter the text. It is written even
        // when there is no text: the row with the URI list expects 0, not the -1 set before.
        EXPECT_EQ(VxGetDropText(mime, &changed), c.cp932);
        EXPECT_EQ(changed, c.changed);
    }
    EXPECT_EQ(VxGetDropText(QMimeData()), std::nullopt);
}

} // namespace
