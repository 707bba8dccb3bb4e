#pragma once
// Drop-down list of keys, shown in a fixed-pitch variant of the control's font.

#include "ringtone/KeyScale.h"

#include <QtWidgets/QComboBox>

class CKeyCombo : public QComboBox {
public:
    explicit CKeyCombo(QWidget* parent = nullptr);

    // Replaces the items by the keys' display texts, each with its key number as data.
    void Fill(const CKeyList& list);
    // Key of the selected item; -1 when nothing is selected.
    int GetSelectedKey() const;
    // Selects the first item holding key; when none does, clears the selection and returns false.
    bool SelectKey(int key);

private:
    bool m_bFixedFont = false;  // the fixed-pitch font is made once, at the first fill
};
