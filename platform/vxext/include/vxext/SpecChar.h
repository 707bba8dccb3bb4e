#pragma once
// Carrier pictographs of phone text.
//
// A set is numbered 0 none, 1 DoCoMo, 2 au, 3 J-PHONE, 4 DDI POCKET. Sets 1-3 are the
// Shift-JIS codes of the DoCoMo, KDDI and SoftBank columns of the system's EmojiSources.txt,
// ascending; a pictograph's index is its position. Without that file, and always for sets 0
// and 4, a set is empty and every text is plain text. Codes are matched as bytes before any
// code-page conversion (J-PHONE's FB41-FBD7 are CP932 kanji elsewhere).
//
// A set's image holds its pictographs in rows of 8 at a 17-pixel pitch, each a 15 x 15 cell
// at (k mod 8) x 17 + 1, (k div 8) x 17 + 1, drawn from the colour emoji font on the mask
// colour; no drawn pixel equals the mask colour. Images need a QGuiApplication; pictographs
// have a single frame.

#include <string>

#include <QtGui/QRgb>

class QFontMetrics;
class QImage;
class QPainter;
class QRect;

class CSpecChar {
public:
    enum : int { None = 0, DoCoMo = 1, Au = 2, JPhone = 3, DdiPocket = 4 };
    // The character a pictograph becomes in plain text.
    static constexpr unsigned kReplacementChar = 0x81AC;
    static constexpr int kCellSize = 15;
    static constexpr int kCellPitch = 17;
    static constexpr int kCellsPerRow = 8;

    CSpecChar() = default;
    // Sets outside 0..4 become 0.
    explicit CSpecChar(int nSpecCharType);

    int GetSpecCharType() const { return m_nType; }
    // True for the code of a pictograph of this set.
    bool IsSpecChar(unsigned code) const;
    // True when the CP932 text holds a pictograph of this set.
    bool HasSpecChar(const std::string& text) const;

    int NumSpecChars() const;
    // The code of pictograph `index`; 0 outside 0..NumSpecChars()-1.
    unsigned IndexToShiftJis(int index) const;
    // The index of a code; -1 when it is no pictograph of this set.
    int ShiftJisToIndex(unsigned code) const;

    // Width in pixels of the CP932 text as DrawSpecialText draws it with fm's font; a
    // pictograph is a square one line high.
    int GetSpecialTextExtent(const QFontMetrics& fm, const std::string& text) const;
    // Draws the CP932 text on one line inside rect with Qt alignment flags (horizontal and
    // vertical), in the painter's font and pen; nothing is clipped.
    void DrawSpecialText(QPainter& painter, const QRect& rect, const std::string& text, int alignment) const;
    // Draws pictograph `index` of frame `frame` scaled into rect; with `transparent` the mask
    // colour is left out, otherwise it is painted. Nothing for an index or frame out of range.
    void DrawSpecialCharByIndex(QPainter& painter, const QRect& rect, int index, bool transparent, int frame) const;

    // The set's still image (null for an empty set or without a QGuiApplication).
    const QImage* GetDefaultDib() const;
    // Animation frame j (0 is the still image); null out of range.
    const QImage* GetCurrentDib(int j) const;
    // Number of frame images: 1, or 0 for an empty set.
    int GetCurrentDibNum() const;
    // Frames of pictograph `index`: 1, or 0 out of range.
    int GetCurrentAnimationSize(int index) const;
    // Animation step 0..719 of the picker; drawing shows step mod a pictograph's frames.
    void SetAnimation(int step) { m_nAnimationStep = step; }
    QRgb GetCurrentMaskColor() const;

    // The text with every pictograph of this set replaced by kReplacementChar.
    std::string TransSpecialChar(const std::string& text) const;
    // Converts the pictographs of an old J-PHONE text into the current codes; no conversion
    // is defined, so the text comes back unchanged.
    static std::string TransJPhoneChar(const std::string& text);

private:
    int m_nType = None;
    int m_nAnimationStep = 0;
};
