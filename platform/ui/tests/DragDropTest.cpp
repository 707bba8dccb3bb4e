#include "ui/DragDrop.h"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <gtest/gtest.h>

namespace {

TEST(DragDrop, PrivateBlockUnderItsOwnType)
{
    QMimeData mime;
    const std::vector<uint8_t> block{'I', 'n', 'b', 'o', 'x', 0};
    VxSetPrivateBlock(mime, "VelantrixMailRecord", block);
    EXPECT_EQ(mime.formats(), QStringList{QStringLiteral("application/x-VelantrixMailRecord")});
    EXPECT_TRUE(VxHasPrivateBlock(mime, "VelantrixMailRecord"));
    EXPECT_EQ(VxGetPrivateBlock(mime, "VelantrixMailRecord"), block);
    EXPECT_FALSE(VxHasPrivateBlock(mime, "Other"));
    EXPECT_EQ(VxGetPrivateBlock(mime, "Other"), std::nullopt);
}

TEST(DragDrop, FilesTravelAsLocalUris)
{
    // Japanese name (UTF-8 on disk), a space, '#' and a path longer than 260 bytes.
    const std::string longPath = "/tmp/" + std::string(300, 'a') + "/mail.eml";
    const std::vector<std::string> paths{"/tmp/\xE3\x83\xA1\xE3\x83\xBC\xE3\x83\xAB 1.eml", "/tmp/a#b.txt", longPath};
    QMimeData mime;
    VxSetDropFiles(mime, paths);
    EXPECT_TRUE(mime.hasFormat(QStringLiteral("text/uri-list")));
    EXPECT_EQ(mime.data(QStringLiteral("text/uri-list")).left(13), QByteArray("file:///tmp/%"));
    EXPECT_EQ(VxGetDropFiles(mime), paths);
}

TEST(DragDrop, OnlyLocalFilesAreTaken)
{
    QMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"),
                 "# comment\r\nhttp://example.com/a.eml\r\nfile:///tmp/one.eml\r\nsmb://host/share/b.eml\r\n"
                 "file:///tmp/%E3%83%A1.eml\r\nnot a url\r\n");
    EXPECT_EQ(VxGetDropFiles(mime), (std::vector<std::string>{"/tmp/one.eml", "/tmp/\xE3\x83\xA1.eml"}));
    EXPECT_TRUE(VxGetDropFiles(QMimeData()).empty());
}

TEST(DragDrop, TextIsCp932UpToANul)
{
    struct Case {
        std::string set;
        std::string bytes;  // what "text/plain" holds
    };
    const Case cases[] = {
        {"\xF8\x9F", "\xF8\x9F"},                       // a pictograph: lead, trail
        {"\x82\xA0" "abc", "\x82\xA0" "abc"},          // kana stays CP932
        {std::string("ab\0cd", 5), "ab"},
        {"", ""},
    };
    for (const Case& c : cases) {
        QMimeData mime;
        VxSetDropText(mime, c.set);
        EXPECT_EQ(mime.data(QStringLiteral("text/plain")).toStdString(), c.bytes);
        EXPECT_EQ(VxGetDropText(mime), c.bytes);
    }
    QMimeData withNul;
    withNul.setData(QStringLiteral("text/plain"), QByteArray("\xF8\x9F\0junk", 7));
    EXPECT_EQ(VxGetDropText(withNul), std::string("\xF8\x9F"));
    EXPECT_EQ(VxGetDropText(QMimeData()), std::nullopt);
}

} // namespace
