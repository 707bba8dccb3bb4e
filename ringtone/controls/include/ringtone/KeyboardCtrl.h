#pragma once
// The on-screen piano keyboard: 61 keys, MIDI pitches 36..96. A press on a key posts
// WM_COMMAND (the control's id, notification 0, lParam the control) to the window that
// handles commands; the handler reads the pitch with GetPressedKey.

#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <climits>
#include <memory>
#include <string>
#include <vector>

class CKeyboardCtrl : public QWidget {
public:
    static constexpr int kControlId = 2014;
    static constexpr int kKeyCount = 61;
    static constexpr int kFirstPitch = 36;
    static constexpr int kNoKey = INT_MAX;

    explicit CKeyboardCtrl(QWidget* parent = nullptr);
    ~CKeyboardCtrl() override;

    // Shows count keys from the key of firstPitch (the first key when none has it); the
    // count is cut to the keys that remain.
    void SetRange(int firstPitch, int count);
    // Pitch of the key the last press hit; kNoKey when it hit none.
    int GetPressedKey() const;

    // Pitch of the key at point (control coordinates); kNoKey for none.
    int HitTest(QPoint point) const;
    // Rectangle of the key of pitch; empty when it is not shown.
    QRect GetKeyRect(int pitch) const;
    // The key shown pressed; kNoKey for none.
    int GetDrawnPressedKey() const;

    // Where a white key's letter and octave bars go: the letter's top and the bars' centre
    // lines, top to bottom. The letter sits (width * 2 / 3) above the key's bottom with the
    // bars width / 5 apart, moved down and packed closer only as far as needed to keep every
    // bar below the black keys (which end at blackBottom) and inside the key.
    struct LabelLayout {
        int textTop = 0;
        std::vector<int> bars;
    };
    static LabelLayout LayOutLabel(const QRect& key, int blackBottom, int textHeight, int octave);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Key {
        int pitch = 0;
        bool black = false;
        std::string name;  // letter of a white key
        int octave = 0;
        QRect rect;        // empty while outside the shown range
        bool pressedDrawn = false;
        Key* prev = nullptr;
        Key* next = nullptr;
    };

    void Layout();
    void RedrawBitmap();
    void DrawKey(QPainter& painter, const Key& key) const;
    void SetKeyState(Key* key, bool pressed);
    Key* KeyAt(QPoint point) const;
    bool Hits(const Key& key, QPoint point) const;
    void Press(QPoint point);
    void Release();

    std::vector<std::unique_ptr<Key>> m_keys;
    int m_nFirst = 0;
    int m_nCount = kKeyCount;
    QPixmap m_bitmap;
    bool m_bCaptured = false;
    Key* m_pPressed = nullptr;      // drawn pressed
    Key* m_pLastPressed = nullptr;  // hit by the last press
};
