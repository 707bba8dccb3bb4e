// Leaks one block of ours on purpose after drawing text (which loads fontconfig and its
// caches): under the address sanitizer with the project's leak suppressions, the report must
// name this leak and none inside the system libraries.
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
    QApplication app(argc, argv);
    QImage image(64, 32, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.drawText(2, 20, QStringLiteral("Velantrix"));
    painter.end();
    VxDeliberateLeak();
    return 0;
}
