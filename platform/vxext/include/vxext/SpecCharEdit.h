#pragma once
// One-line edit of CP932 text that may hold carrier pictographs.
//
// The text limit counts CP932 bytes, as the phone fields do: typing or pasting that would
// pass it is refused whole. SetWindowText sets any text regardless of the limit.

#include "vxext/SpecChar.h"

#include <QtWidgets/QLineEdit>
#include <string>

class CSpecCharEdit : public QLineEdit {
public:
    // The largest limit the edit takes (also its starting limit).
    static constexpr int kMaxLimit = 0x7FFFFFFE;

    explicit CSpecCharEdit(int nSpecCharType = CSpecChar::None, QWidget* parent = nullptr);

    int GetSpecCharType() const { return m_specChar.GetSpecCharType(); }
    void ChangeSpecCharType(int nSpecCharType) { m_specChar = CSpecChar(nSpecCharType); }
    const CSpecChar& GetSpecChar() const { return m_specChar; }

    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;

    // Most CP932 bytes the user may enter; 0 or less means kMaxLimit.
    void SetLimitText(int nMaxBytes);
    int GetLimitText() const { return m_nLimit; }

private:
    CSpecChar m_specChar;
    int m_nLimit = kMaxLimit;
};
