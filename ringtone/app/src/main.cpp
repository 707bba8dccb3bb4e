// VxRingtone: the ringtone composer.
#include "ringtone/RingtoneComposerApp.h"

#include <QtWidgets/QApplication>

#include <string>
#include <vector>

// Starts Qt, passes the arguments after the program name to CRingtoneComposerApp, and returns the
// result of ExitInstance as the exit code.
int main(int argc, char* argv[])
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VxRingtone"));
    std::vector<std::string> args(argv + 1, argv + argc);
    CRingtoneComposerApp app;
    app.InitInstance(args);
    return app.ExitInstance();
}
