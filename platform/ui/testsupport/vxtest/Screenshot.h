/*
 * Supplies a fixed font for test widgets and compares a finished picture with its reference. Both
 * images are brought to RGB32 first so that their channels compare on equal terms. The assertions
 * and the skip leave only the helper, so the calling test runs on after them.
 */
#pragma once
// Comparing a widget's picture with a reference PNG in tests/data. With the environment
// variable VX_UPDATE_SCREENSHOTS set, the reference is written instead.

#include "vxtest/DataDir.h"

#include <QtCore/QDir>
#include <QtGui/QFont>
#include <QtGui/QFontInfo>
#include <QtGui/QImage>
#include <gtest/gtest.h>

#include <cstdlib>

namespace vxtest {

inline QFont FixedFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    return font;
}

inline bool HaveFixedFont()
{
    // QFont falls back to another family when the asked one is absent; QFontInfo names the one
    // really used.
    return QFontInfo(FixedFont()).family() == QStringLiteral("DejaVu Sans");
}

inline QString DataPath(const char* name)
{
    return QDir(QString::fromUtf8(vxtest::DataDir())).filePath(QStringLiteral("data/") + name);
}

// Pixels whose channels differ by more than a little (anti-aliasing between builds).
inline int CountDifferent(const QImage& a, const QImage& b)
{
    // A channel difference of 24 still counts as equal, 25 does not. The loop covers a's size, so
    // b must be no smaller.
    constexpr int kTolerance = 24;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > kTolerance || std::abs(qGreen(p) - qGreen(q)) > kTolerance ||
                std::abs(qBlue(p) - qBlue(q)) > kTolerance)
                ++n;
        }
    return n;
}

inline void ExpectMatchesReference(const QImage& picture, const char* name)
{
    const QImage shot = picture.convertToFormat(QImage::Format_RGB32);
    const QString path = DataPath(name);
    if (std::getenv("VX_UPDATE_SCREENSHOTS")) {
        ASSERT_TRUE(shot.save(path));
        GTEST_SKIP() << "reference written to " << path.toStdString();
    }
    const QImage ref = QImage(path).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(ref.isNull()) << "missing reference " << path.toStdString();
    ASSERT_EQ(ref.size(), shot.size());
    const int different = CountDifferent(ref, shot);
    // One pixel in 500 may differ, rounded down: 100 x 50 pixels allow 10, fewer than 500 pixels
    // allow none.
    if (different > shot.width() * shot.height() / 500)
        shot.save(QDir::current().filePath(QString::fromLatin1(name) + QStringLiteral(".actual.png")));
    EXPECT_LE(different, shot.width() * shot.height() / 500) << name;
}

} // namespace vxtest
