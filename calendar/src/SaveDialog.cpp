#include "calendar/VxScheduleDoc.h"

#include <QApplication>
#include <QFileDialog>

std::optional<std::string> CVxScheduleDoc::AskSavePath(const std::string& suggested)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(),
                                                      QString::fromStdString(suggested),
                                                      QString::fromLatin1(kFilter));
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}
