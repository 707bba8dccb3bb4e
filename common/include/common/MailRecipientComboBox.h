#pragma once
// The recipient box of the sending dialogs: a history combo box whose entries (mail
// addresses, newest first, at most 10) are shared by every program in the profile "VxInet",
// section "RecipientHistory".

#include "common/HistoryComboBox.h"

class CMailRecipientComboBox : public CHistoryComboBox {
public:
    static constexpr const char* kProfileName = "VxInet";
    static constexpr const char* kSection = "RecipientHistory";

    explicit CMailRecipientComboBox(QWidget* parent = nullptr) : CHistoryComboBox(10, parent) {}

    using CHistoryComboBox::LoadHistory;
    using CHistoryComboBox::SaveHistory;
    void LoadHistory();
    // False when the profile could not be written.
    bool SaveHistory() const;
};
