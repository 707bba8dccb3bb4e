// The clipboard's image: an encoded image is sized from its header and refused beyond the
// control's limits before it is decoded; images within them arrive whole.
#include "screendoc/ClipboardImage.h"

#include "imaging/ImagingError.h"

#include <QtCore/QBuffer>
#include <QtCore/QMimeData>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

QByteArray Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 80);  // quick, light compression
    return bytes;
}

long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A white PNG of w x h pixels as another program would offer it.
QByteArray WhitePng(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    return Png(image);
}

// 40000 x 400 pixels: wider than the control takes, and 64 MB once decoded, which Qt's
// reader would do. Refused from its header, it costs nothing; measured in a child process,
// whose peak starts at the fork.
TEST(ClipboardImage, OversizedEncodedImageIsRefusedBeforeDecoding)
{
    const QByteArray png = WhitePng(40000, 400);
    EXPECT_EXIT(
        {
            QMimeData data;
            data.setData("image/png", png);
            const long before = PeakKiB();
            const bool refused = ReadClipboardImage(&data).isNull();
            const long grown = PeakKiB() - before;
            std::fprintf(stderr, "refused %d, peak grew by %ld KiB\n", int(refused), grown);
            std::_Exit(refused && grown < 16 * 1024 ? 0 : 1);  // no exit handlers in the child
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ClipboardImage, ImagesWithinTheLimitsArrive)
{
    QImage picture(5, 3, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    picture.setPixel(4, 2, qRgb(250, 0, 90));
    struct Row {
        const char* name;
        const char* format;  // encoded form; null: a decoded image of this process
        QByteArray bytes;
        QSize size;          // empty: refused
    };
    const Row rows[] = {
        {"png", "image/png", Png(picture), QSize(5, 3)},
        {"decoded", nullptr, {}, QSize(5, 3)},
        {"png_at_the_limit", "image/png", WhitePng(kMaxImageDimension, 1), QSize(kMaxImageDimension, 1)},
        {"png_one_beyond", "image/png", WhitePng(kMaxImageDimension + 1, 1), QSize()},
        {"not_an_image", "image/png", QByteArray("\x89PNG but no more"), QSize()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QMimeData data;
        if (r.format)
            data.setData(r.format, r.bytes);
        else
            data.setImageData(picture);
        EXPECT_TRUE(OffersImage(&data));
        const QImage got = ReadClipboardImage(&data);
        if (r.size.isValid())
            EXPECT_EQ(got.size(), r.size);
        else
            EXPECT_TRUE(got.isNull());
        if (r.size == picture.size()) {
            EXPECT_EQ(got.pixel(0, 0), qRgb(10, 200, 30));
            EXPECT_EQ(got.pixel(4, 2), qRgb(250, 0, 90));
        }
    }
    QMimeData text;
    text.setText("no picture");
    EXPECT_FALSE(OffersImage(&text));
    EXPECT_TRUE(ReadClipboardImage(&text).isNull());
    EXPECT_TRUE(ReadClipboardImage(nullptr).isNull());
}

}  // namespace
