#include "vxext/FileFilter.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

std::string ToQtFileFilter(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        // Qt reads the patterns from the parentheses at the end, separated by spaces.
        const QString raw = parts[i + 1];
        QString patterns = raw;
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString name = parts[i];
        const QString shown = QStringLiteral(" (") + raw + QLatin1Char(')');
        if (name.endsWith(shown))
            name.chop(shown.size());
        out << name + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;")).toStdString();
}
