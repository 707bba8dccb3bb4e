#pragma once
// File-dialog filters in the "Text (*.a;*.b)|*.a;*.b||" form, turned into Qt's form.

#include <string>

// "A (*.a;*.b)|*.a;*.b||" -> "A (*.a *.b)" entries joined by ";;"; a name without its
// patterns in parentheses gets them added.
std::string ToQtFileFilter(const std::string& filter);
