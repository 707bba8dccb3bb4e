#pragma once
// Carrier pictographs of phone text.
//
// A set is numbered 0 none, 1 DoCoMo, 2 au, 3 J-PHONE, 4 DDI POCKET. Until the carriers'
// images exist, a pictograph is a double-byte code of the rows F040-F9FC: it is drawn as
// the font's glyph for the code when the font has one, otherwise as a square placeholder
// one line high. A set of 0 draws every text as plain text.

#include <string>

class QFontMetrics;
class QPainter;
class QRect;

class CSpecChar {
public:
    enum : int { None = 0, DoCoMo = 1, Au = 2, JPhone = 3, DdiPocket = 4 };

    CSpecChar() = default;
    // Sets outside 0..4 become 0.
    explicit CSpecChar(int nSpecCharType);

    int GetSpecCharType() const { return m_nType; }
    // True for the code of a pictograph of this set (never for set 0).
    bool IsSpecChar(unsigned code) const;
    // True when the CP932 text holds a pictograph of this set.
    bool HasSpecChar(const std::string& text) const;

    // Width in pixels of the CP932 text as DrawSpecialText draws it with fm's font.
    int GetSpecialTextExtent(const QFontMetrics& fm, const std::string& text) const;
    // Draws the CP932 text on one line inside rect with Qt alignment flags (horizontal and
    // vertical), in the painter's font and pen; nothing is clipped.
    void DrawSpecialText(QPainter& painter, const QRect& rect, const std::string& text, int alignment) const;

    // Converts the pictographs of an old J-PHONE text into the current codes.
    // Until the pictograph set exists the text comes back unchanged.
    static std::string TransJPhoneChar(const std::string& text);

private:
    int m_nType = None;
};
