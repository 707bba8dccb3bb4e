#pragma once
// CP932 text from the models as Qt strings, where it enters a widget.

#include "core/CodePage.h"

#include <QtCore/QString>

#include <string>

inline QString Cp932ToQString(const std::string& cp932Text)
{
    return QString::fromStdString(cp932::ToUtf8(cp932Text));
}
