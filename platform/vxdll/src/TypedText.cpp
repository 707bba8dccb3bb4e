/*
 * Converts a field's typed text to CP932 bytes, or reports what cannot be stored, refocuses the
 * field and returns nullopt.
 */
#include "vxdll/TypedText.h"

#include "ui/Cp932Text.h"
#include "ui/MessageBox.h"

#include <QtWidgets/QWidget>

std::optional<std::string> VxuTakeTypedText(const QString& text, QWidget& field)
{
    std::string bytes;
    if (vxtext::ToCp932Strict(text, bytes))
        return bytes;
    VxMessageBoxQt(vxtext::UnstorableMessage(text), MB_OK | MB_ICONEXCLAMATION, field.window());
    field.setFocus();
    return std::nullopt;
}
