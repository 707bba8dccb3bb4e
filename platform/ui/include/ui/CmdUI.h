#pragma once
// The state an update handler gives one command: enabled, check mark, radio mark, text.
// A handler sets only what it decides; whatever it leaves unset stays as it is on screen.
// The state then goes to every menu item, toolbar button and control with the command's id.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

class QAction;
class QWidget;

class CMyCmdUI {
public:
    explicit CMyCmdUI(unsigned id) : m_nID(id) {}

    void Enable(bool on = true) { m_enabled = on; }
    // 0 clear, 1 checked, 2 indeterminate (a menu item shows it checked).
    void SetCheck(int check = 1) { m_check = check; }
    void SetRadio(bool on = true) { m_radio = on; }
    // text is CP932 bytes; for menu items '&' marks the access key and "\t" starts the
    // shortcut text.
    void SetText(const std::string& text) { m_text = text; }

    const std::optional<bool>& enabled() const { return m_enabled; }
    const std::optional<int>& check() const { return m_check; }
    const std::optional<bool>& radio() const { return m_radio; }
    const std::optional<std::string>& text() const { return m_text; }

    void Apply(QAction* action) const;
    // Buttons take the check or radio mark, every control the enabled state; text goes to
    // buttons, labels, group boxes and line edits.
    void Apply(QWidget* control) const;

    // Runs the update handler of each id through window's command router and applies the
    // result to every item with that id under window (menus, toolbar, controls).
    static void DoUpdateEx(QWidget* window, std::initializer_list<unsigned> ids);
    static void DoUpdateEx(QWidget* window, unsigned id) { DoUpdateEx(window, {id}); }

    const unsigned m_nID;

private:
    std::optional<bool> m_enabled;
    std::optional<int> m_check;
    std::optional<bool> m_radio;
    std::optional<std::string> m_text;
};
