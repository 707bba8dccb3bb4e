// VxMail: the mail program.
#include "mailwindow/VxMailApp.h"

#include <QtWidgets/QApplication>

#include <string>
#include <vector>

// QApplication takes the options it knows out of argc and argv first, so InitInstance gets the
// rest, without the program name.
int main(int argc, char* argv[])
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VxMail"));
    std::vector<std::string> args(argv + 1, argv + argc);
    CVxMailApp app;
    app.InitInstance(args);
    return app.ExitInstance();
}
