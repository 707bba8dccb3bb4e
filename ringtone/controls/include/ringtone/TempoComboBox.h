#pragma once
// The main window's tempo box: the current phone's tempos, or a typed tempo of up to three
// digits. Notifications: activated() when the user picks a list item, killFocus() when the
// box loses the focus.

#include <QtWidgets/QComboBox>

class IRingtoneCaps;

class CTempoComboBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr int kControlId = 2016;
    static constexpr int kMinTempo = 10;
    static constexpr int kMaxTempo = 255;

    explicit CTempoComboBox(QWidget* parent = nullptr);

    // Lists the record's tempos (none for a null record) and shows tempo.
    void Fill(const IRingtoneCaps* caps, int tempo);
    // Shows tempo; selects the list item with exactly that text, or none.
    void SetTempo(int tempo);
    // The selected item's tempo, else the typed one (leading digits, 0 for none), clamped
    // to 10..255.
    int GetTempo() const;

Q_SIGNALS:
    void killFocus();

protected:
    void focusOutEvent(QFocusEvent* event) override;
};
