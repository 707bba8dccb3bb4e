#pragma once
// Edits of CP932 text that may hold carrier pictographs: CSpecCharEdit on one line,
// CSpecCharMultiEdit (a mail body) on several.
//
// The text limit counts CP932 bytes, as the phone fields do: typing, pasting or inserting a
// pictograph that would pass it is refused whole. SetWindowText sets any text regardless of
// the limit, so a longer text loads and reads back whole.
//
// Text pasted or dropped into the multi-line edit comes in as the code page holds it (a
// character it cannot hold as its plain form, "?" where none exists), with a message saying
// how many characters were replaced.
//
// Both edits show each pictograph of their set as its image, a square one line high; the
// text itself keeps the character the code page gives the pictograph.

#include "vxext/SpecChar.h"
#include "ui/Cp932Text.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <optional>
#include <string>

class QSyntaxHighlighter;

class CSpecCharEdit : public QLineEdit {
public:
    // The largest limit the edit takes (also its starting limit).
    static constexpr int kMaxLimit = 0x7FFFFFFE;

    explicit CSpecCharEdit(int nSpecCharType = CSpecChar::None, QWidget* parent = nullptr);

    int GetSpecCharType() const { return m_specChar.GetSpecCharType(); }
    void ChangeSpecCharType(int nSpecCharType);
    const CSpecChar& GetSpecChar() const { return m_specChar; }

    void SetWindowText(const std::string& text);
    // The text as stored, "?" for a character CP932 cannot hold.
    std::string GetWindowText() const;
    // The text where it is used: its CP932 bytes, or nullopt after naming the characters CP932
    // cannot hold (worded by use) and focusing the edit.
    std::optional<std::string> TakeText(vxtext::TextUse use = vxtext::TextUse::Stored);

    // Most CP932 bytes the user may enter; 0 or less means kMaxLimit.
    void SetLimitText(int nMaxBytes);
    int GetLimitText() const { return m_nLimit; }

    // Inserts the character with this code (a pictograph's two-byte code, or a single byte
    // below 0x100) at the caret, replacing the selection. False when it would pass the limit
    // or code is 0; the text is then unchanged.
    bool CmdInsertChar(unsigned code);
    // Inserts CP932 text at the caret, replacing the selection: as many whole characters from
    // its start as keep the text within the limit. True when all of it went in.
    bool InsertText(const std::string& cp932Text);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    // True when replacing the selection by inserted (Qt text) keeps the text within the limit.
    bool Fits(const QString& inserted) const;

    CSpecChar m_specChar;
    int m_nLimit = kMaxLimit;
};

class CSpecCharMultiEdit : public QPlainTextEdit {
public:
    static constexpr int kMaxLimit = CSpecCharEdit::kMaxLimit;

    explicit CSpecCharMultiEdit(int nSpecCharType = CSpecChar::None, QWidget* parent = nullptr);

    int GetSpecCharType() const { return m_specChar.GetSpecCharType(); }
    void ChangeSpecCharType(int nSpecCharType);
    const CSpecChar& GetSpecChar() const { return m_specChar; }

    // Lines end in "\r\n" in CP932 text ("\n" alone is taken too).
    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;
    // As CSpecCharEdit::TakeText, with lines ending in "\r\n".
    std::optional<std::string> TakeText(vxtext::TextUse use = vxtext::TextUse::Stored);
    // CP932 bytes of GetWindowText().
    int GetWindowTextLength() const;

    // Most CP932 bytes the user may enter; 0 or less means kMaxLimit.
    void SetLimitText(int nMaxBytes);
    int GetLimitText() const { return m_nLimit; }

    // As CSpecCharEdit::CmdInsertChar.
    bool CmdInsertChar(unsigned code);
    // As CSpecCharEdit::InsertText; "\r\n" (or a lone "\r" or "\n") is one line end of two bytes.
    bool InsertText(const std::string& cp932Text);

    // The size the window needs to show its whole text, wrapped, at width pixels.
    QSize CalcWholeWndSize(int width) const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // True when replacing the selection by inserted (Qt text) keeps the text within the limit.
    bool Fits(const QString& inserted) const;

    CSpecChar m_specChar;
    int m_nLimit = kMaxLimit;
    QSyntaxHighlighter* m_pPictographSpace = nullptr;  // owned by the document
};
