/*
 * Checks typed text before converting it to CP932, showing a message and returning focus to the
 * field when it cannot be stored.
 */
#include "vxext/TypedText.h"

#include "ui/Cp932Text.h"
#include "ui/MessageBox.h"

#include <QtWidgets/QWidget>

namespace vxtyped {

bool CheckStorable(const QString& text, QWidget* field, QWidget* parent)
{
    const QString message = vxtext::UnstorableMessage(text);
    if (message.isEmpty())
        return true;
    VxMessageBoxQt(message, MB_OK | MB_ICONEXCLAMATION, parent);
    if (field)
        field->setFocus();
    return false;
}

bool StoreTyped(const QString& text, std::string& out, QWidget* field, QWidget* parent)
{
    // A failed check returns before conversion, so out stays unchanged.
    if (!CheckStorable(text, field, parent))
        return false;
    return vxtext::ToCp932Strict(text, out);
}

} // namespace vxtyped
