// VxScreen: the image editor.
#include "screenmain/VxScreenApp.h"

#include <QtWidgets/QApplication>

#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VxScreen"));
    // Copied after QApplication has removed its own options from argv.
    std::vector<std::string> args(argv + 1, argv + argc);
    CVxScreenApp app;
    int rc = 0;
    // When InitInstance returns false the event loop is skipped and 0 returned; ExitInstance runs
    // either way.
    if (app.InitInstance(args))
        rc = qapp.exec();
    app.ExitInstance();
    return rc;
}
