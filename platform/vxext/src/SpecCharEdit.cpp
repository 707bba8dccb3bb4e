#include "vxext/SpecCharEdit.h"

#include "core/CodePage.h"

#include <QtGui/QValidator>

namespace {

// Refuses input whose CP932 form passes the edit's byte limit.
class CByteLimitValidator : public QValidator {
public:
    explicit CByteLimitValidator(const CSpecCharEdit* edit) : QValidator(const_cast<CSpecCharEdit*>(edit)), m_edit(edit) {}

    State validate(QString& input, int&) const override
    {
        const size_t bytes = cp932::FromUtf8(input.toStdString()).size();
        return bytes <= static_cast<size_t>(m_edit->GetLimitText()) ? Acceptable : Invalid;
    }

private:
    const CSpecCharEdit* m_edit;
};

} // namespace

CSpecCharEdit::CSpecCharEdit(int nSpecCharType, QWidget* parent)
    : QLineEdit(parent), m_specChar(nSpecCharType)
{
    setValidator(new CByteLimitValidator(this));
}

void CSpecCharEdit::SetWindowText(const std::string& text)
{
    setText(QString::fromStdString(cp932::ToUtf8(text)));
}

std::string CSpecCharEdit::GetWindowText() const
{
    return cp932::FromUtf8(text().toStdString());
}

void CSpecCharEdit::SetLimitText(int nMaxBytes)
{
    m_nLimit = nMaxBytes > 0 ? nMaxBytes : kMaxLimit;
}
