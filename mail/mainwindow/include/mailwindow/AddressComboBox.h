#pragma once
// The To, Cc and Bcc combos of the message window: an address history in the profile and a
// list whose chosen entry is appended to the typed addresses.

#include "common/HistoryComboBox.h"

#include <QtCore/QString>

#include <string>

class CProfile;

class CAddressComboBox : public CHistoryComboBox {
public:
    static constexpr int kMaxAddressChars = 1000;  // a stored item this long is dropped
    static constexpr int kTextLimit = 1500;
    static constexpr unsigned ID_APPLY_CHOICE = 32771;

    explicit CAddressComboBox(QWidget* parent = nullptr);

    // Drops stored items of kMaxAddressChars characters or more and renumbers the rest; true
    // when the section was rewritten.
    static bool CleanHistory(CProfile& profile, const std::string& section);
    // Cleans and loads the history (an entry equal to an earlier one ignoring ASCII case is
    // left out), then shows text.
    void Load(CProfile& profile, const std::string& section, const std::string& text);
    // Shows text (CP932) as the base does; a history entry picked next is appended to it.
    void SetWindowText(const std::string& text);
    // text with address appended after "," (after the "," or ";" text ends with, blanks
    // aside); unchanged when it already holds that exact address. Only ever appends.
    static std::string AppendAddress(const std::string& text, const std::string& address);

protected:
    bool event(QEvent* e) override;

private:
    QString m_typed;    // the text as typed, before the list changed it
    QString m_pending;  // applied by the posted command
};
