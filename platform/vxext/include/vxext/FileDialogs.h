#pragma once
// The file dialogs a program window asks for, behind an interface so tests script them.

#include <functional>
#include <optional>
#include <string>

class QWidget;

// File dialogs. Filters are in the "Text (*.a;*.b)|*.a;*.b||" form; paths are local file-name
// bytes. nullopt means the user cancelled.
class IRingtoneFileDialogs {
public:
    virtual ~IRingtoneFileDialogs() = default;
    // The file must exist.
    virtual std::optional<std::string> GetOpenFileName(QWidget* parent, const std::string& filter) = 0;
    // Asks before overwriting; defaultExt (no dot) is added to a name typed without one. A
    // name that refuse answers with a text (UTF-8) is refused with it before that question,
    // and another name asked for.
    using Refusal = std::function<std::string(const std::string& path)>;
    virtual std::optional<std::string> GetSaveFileName(QWidget* parent, const std::string& filter,
                                                       const std::string& defaultExt,
                                                       const std::string& initialName,
                                                       const Refusal& refuse = {}) = 0;
    // The melody file dialog, which previews songs; samples starts it in the sample songs'
    // folder, specCharType is the pictograph set of the titles.
    virtual std::optional<std::string> GetMelodyFileName(QWidget* parent, const std::string& filter, bool samples,
                                                         int specCharType)
    {
        (void)samples;
        (void)specCharType;
        return GetOpenFileName(parent, filter);
    }
};
