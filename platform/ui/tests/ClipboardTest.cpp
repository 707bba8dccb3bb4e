/*
 * Checks that a block of bytes put on the clipboard comes back unchanged under its own format
 * name, and that other contents displace it. The tests use the application's real clipboard
 * object, so each sets the contents it needs first.
 */
#include "ui/Clipboard.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <gtest/gtest.h>

namespace {

TEST(Clipboard, BlockTravelsUnderItsOwnMimeTypeOnly)
{
    // Zero bytes at the start and in the middle would cut the block short if it were handled as a
    // C string.
    const std::vector<uint8_t> block{0x00, 0x01, 0xFF, 0x00, 0x7F};
    ASSERT_TRUE(VxSetClipboardBlock("VxTestFormat", block));
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    // The complete list is compared, so no text or other format may be offered beside the block.
    EXPECT_EQ(mime->formats(), QStringList{QStringLiteral("application/x-VxTestFormat")});
    EXPECT_TRUE(VxIsClipboardFormatAvailable("VxTestFormat"));
    EXPECT_EQ(VxGetClipboardBlock("VxTestFormat"), block);  // embedded zeros kept
    EXPECT_FALSE(VxIsClipboardFormatAvailable("VxOtherFormat"));
    EXPECT_EQ(VxGetClipboardBlock("VxOtherFormat"), std::nullopt);
}

TEST(Clipboard, OtherContentsReplaceTheBlock)
{
    ASSERT_TRUE(VxSetClipboardBlock("VxTestFormat", {1, 2, 3}));
    QGuiApplication::clipboard()->setText(QStringLiteral("plain text"));
    EXPECT_FALSE(VxIsClipboardFormatAvailable("VxTestFormat"));
    EXPECT_EQ(VxGetClipboardBlock("VxTestFormat"), std::nullopt);
    // An empty block is still a block.
    ASSERT_TRUE(VxSetClipboardBlock("VxTestFormat", {}));
    EXPECT_TRUE(VxIsClipboardFormatAvailable("VxTestFormat"));
    // An empty vector means a block without bytes; nullopt, as above, means no block of that
    // format.
    EXPECT_EQ(VxGetClipboardBlock("VxTestFormat"), std::vector<uint8_t>{});
}

} // namespace
