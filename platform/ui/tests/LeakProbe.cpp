// Leaks one block of ours on purpose after drawing Latin and Japanese text (fontconfig then
// builds the fallback fonts' character sets, which it keeps): under the address sanitizer with
// the project's leak suppressions, the report must name this leak and none inside the system
// libraries.
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <cstdlib>
#include <cstring>

namespace {

char* volatile g_leakProbeBlock = nullptr;

__attribute__((noinline)) void VxDeliberateLeak()
{
    auto* block = static_cast<char*>(std::malloc(96));
    std::memset(block, 1, 96);
    g_leakProbeBlock = block;
    g_leakProbeBlock = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    // Kept to the end, as the test programs keep theirs: fontconfig's data then stays too.
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    QImage image(64, 32, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.drawText(2, 20, QStringLiteral("Velantrix"));
    painter.drawText(2, 30, QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"));  // 日本語
    painter.end();
    VxDeliberateLeak();
    return 0;
}
