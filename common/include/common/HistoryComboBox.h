#pragma once
// Editable combo box that keeps the last entries typed into it, newest first, in a profile
// section as "NumItems" and "Item000", "Item001", ... Texts are CP932.

#include "common/LimitControls.h"
#include "ui/Cp932Text.h"

#include <string>

class CProfile;

class CHistoryComboBox : public CLimitComboBox {
public:
    // nMaxItems of 1 or more entries are kept.
    explicit CHistoryComboBox(int nMaxItems = 10, QWidget* parent = nullptr);

    int GetMaxItems() const { return m_nMaxItems; }
    // Text limit of the edit in characters; 0 or less: none.
    void SetTextLimit(int nChars);
    // Puts text first, removing an equal older entry and the oldest beyond the maximum;
    // an empty text is ignored.
    void AddString(const std::string& text);
    std::string GetItemText(int index) const;
    // The edit's text as stored ("?" for a character CP932 cannot hold).
    std::string GetWindowText() const;
    // The edit's text where it is used: false, with the characters CP932 cannot hold named
    // over the box's window (worded by use) and the edit focused, text untouched, when it holds any.
    [[nodiscard]] bool GetStorableText(std::string& text, vxtext::TextUse use = vxtext::TextUse::Stored);
    void SetWindowText(const std::string& text);

    // Replaces the entries by the section's; at most the maximum, empty ones skipped.
    void LoadHistory(const CProfile& profile, const std::string& section);
    // Writes the entries; false when the profile could not be written.
    bool SaveHistory(CProfile& profile, const std::string& section) const;

private:
    int m_nMaxItems = 10;
};
