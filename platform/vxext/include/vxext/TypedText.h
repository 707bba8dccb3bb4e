#pragma once
// A dialog's typed text on its way into the code page (CP932): text holding a character the
// code page cannot hold is refused where it was typed, with a message naming the characters
// ("é € cannot be stored in this file."), the focus back on the field and nothing stored.

#include <QtCore/QString>

#include <string>

class QWidget;

namespace vxtyped {

// True when every character of text can be stored. Otherwise shows the message over parent,
// puts the focus on field (when given) and returns false.
[[nodiscard]] bool CheckStorable(const QString& text, QWidget* field, QWidget* parent);

// The same, with text's CP932 form in out when it can be stored (out untouched otherwise).
[[nodiscard]] bool StoreTyped(const QString& text, std::string& out, QWidget* field, QWidget* parent);

} // namespace vxtyped
