#pragma once
// Typed text taken into the code page (CP932) at a dialog's OK. A character the code page
// cannot hold is never changed behind the user's back: the user is told which characters
// ("é € cannot be stored in this file."), the field gets the focus and nothing is returned,
// so the dialog stays open and nothing is stored.

#include <optional>
#include <string>

class QString;
class QWidget;

// text as CP932, or nullopt after telling the user; field is the control that holds text.
std::optional<std::string> VxuTakeTypedText(const QString& text, QWidget& field);
