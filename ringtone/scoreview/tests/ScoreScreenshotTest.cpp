#include "ScoreFixture.h"
#include "vxtest/DataDir.h"

#include <QtCore/QDir>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontInfo>
#include <QtWidgets/QScrollBar>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace scoretest;

namespace {

QString DataPath(const char* name)
{
    return QDir(QString::fromUtf8(vxtest::DataDir())).filePath(QStringLiteral("data/") + name);
}

// D major, a bar of each kind: marks, ties, triplets, rests, ledger lines, notes outside the
// test phone's range 55..84, a whole note, short dotted notes.
std::unique_ptr<CSong> FixtureSong()
{
    using A = CNote::Attr;
    return MakeSong(
        {
            {5, 62}, {7, 66, A::attrStaccato}, {7, 69}, {3, 74, A::attrTie},
            {5, 74}, {7, 76, A::attrTriplet}, {7, 78, A::attrTriplet}, {7, 79, A::attrTriplet},
            {5, -1}, {7, -1}, {7, 57, A::attrSlur},
            {4, 81}, {7, 83}, {5, 88}, {5, 40},
            {1, 60, A::attrTenuto},
            {9, 73}, {8, 71}, {11, 64}, {10, 65},
        },
        {4, 4, 0, 2, 0});
}

// Differences up to this much per channel count as equal (anti-aliasing between builds).
constexpr int kChannelTolerance = 24;
constexpr double kMaxDifferentShare = 0.002;

int CountDifferent(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > kChannelTolerance || std::abs(qGreen(p) - qGreen(q)) > kChannelTolerance ||
                std::abs(qBlue(p) - qBlue(q)) > kChannelTolerance)
                ++n;
        }
    return n;
}

TEST(ScoreScreenshotTest, FixtureSongMatchesTheReferencePicture)
{
    const QFont font(QStringLiteral("DejaVu Sans"));
    if (QFontInfo(font).family() != QStringLiteral("DejaVu Sans"))
        GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    RangePhone phone(55, 84);
    FixedChords chords({0, 7, 5, 0, 7});
    ViewHarness h(*FixtureSong(), {900, 220}, &phone);
    h.view->SetChordAnalysis(&chords);
    h.view->Relayout();
    h.editor->SetSelection(8, 10);
    ASSERT_FALSE(h.view->HorizontalScrollBar()->isVisible());
    ASSERT_EQ(h.view->Layout().TotalWidth(), 882);
    const QImage shot = h.Picture().convertToFormat(QImage::Format_RGB32);

    const QString refPath = DataPath("score_fixture.png");
    if (std::getenv("VX_UPDATE_SCREENSHOTS")) {
        ASSERT_TRUE(shot.save(refPath));
        GTEST_SKIP() << "reference written to " << refPath.toStdString();
    }
    const QImage ref = QImage(refPath).convertToFormat(QImage::Format_RGB32);
    const QString actualPath = QDir::current().filePath(QStringLiteral("score_fixture.actual.png"));
    if (ref.isNull() || ref.size() != shot.size()) {
        shot.save(actualPath);
        FAIL() << "no reference of the same size at " << refPath.toStdString() << "; picture saved to "
               << actualPath.toStdString();
    }
    const int different = CountDifferent(shot, ref);
    if (different > kMaxDifferentShare * shot.width() * shot.height()) {
        shot.save(actualPath);
        FAIL() << different << " pixels differ; picture saved to " << actualPath.toStdString();
    }
}

}  // namespace
