// VxSchedule: the calendar.
#include "calendarmain/VxScheduleApp.h"

#include <QtWidgets/QApplication>

#include <string>
#include <vector>

// Enters the event loop only when InitInstance returns true; ExitInstance runs either way, and a
// start that InitInstance declines exits with 0.
int main(int argc, char* argv[])
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VxSchedule"));
    std::vector<std::string> args(argv + 1, argv + argc);
    CVxScheduleApp app;
    int rc = 0;
    if (app.InitInstance(args))
        rc = qapp.exec();
    app.ExitInstance();
    return rc;
}
