#include "mailwindow/AddressComboBox.h"

#include "core/CodePage.h"
#include "core/Profile.h"
#include "ui/Cp932Text.h"
#include "ui/QtText.h"
#include "ui/Message.h"
#include "vxext/VxEmailUtil.h"

#include <QtGui/QValidator>
#include <QtWidgets/QLineEdit>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

std::string AddressItemEntry(int index)
{
    char name[16];
    std::snprintf(name, sizeof name, "Item%03d", index);
    return name;
}

// Typing and pasting stop at the limit; a longer text set by the program stays whole and
// may only get shorter by typing.
class CAddressLengthValidator : public QValidator {
public:
    // The edit's own text is already the candidate while it validates: the length before an
    // edit is kept from its changes.
    CAddressLengthValidator(QLineEdit* edit, int limit) : QValidator(edit), m_limit(limit), m_length(edit->text().size())
    {
        QObject::connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { m_length = t.size(); });
    }

    State validate(QString& input, int&) const override
    {
        return input.size() <= m_limit || input.size() <= m_length ? Acceptable : Invalid;
    }

private:
    int m_limit;
    qsizetype m_length;
};

} // namespace

CAddressComboBox::CAddressComboBox(QWidget* parent) : CHistoryComboBox(10, parent)
{
    setEditable(true);
    // Only typing counts: the list puts the chosen item into the edit before it reports it.
    // The typed text is kept as typed, also what the code page cannot hold (refused at Save,
    // naming it, never stored changed); the chosen address is appended to it.
    QObject::connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) { m_typed = text; });
    QObject::connect(this, &QComboBox::activated, this, [this](int index) {
        if (!isEnabled())
            return;
        const std::string typed = vxtext::ToCp932Marked(m_typed);
        const std::string joined = AppendAddress(typed, GetItemText(index));
        m_pending = m_typed + Cp932ToQString(joined.substr(typed.size()));
        VxPostCommand(this, ID_APPLY_CHOICE);
    });
}

bool CAddressComboBox::event(QEvent* e)
{
    if (e->type() == CVxMessageEvent::EventType()) {
        auto* m = static_cast<CVxMessageEvent*>(e);
        if (m->message() == WM_COMMAND && (m->wParam() & 0xFFFF) == ID_APPLY_CHOICE) {
            const QString text = m_pending;
            setEditText(text);  // keeps what the code page cannot hold, for Save to name
            m_pending.clear();
            m_typed = text;
            if (lineEdit())
                lineEdit()->end(false);
            return true;
        }
    }
    return CHistoryComboBox::event(e);
}

bool CAddressComboBox::CleanHistory(CProfile& profile, const std::string& section)
{
    // Items are numbered from 0, as the history combo writes them.
    const int stored = profile.GetProfileInt(section, "NumItems", 0);
    std::vector<std::string> kept;
    bool dropped = false;
    for (int i = 0; i < stored; ++i) {
        std::string item = profile.GetProfileString(section, AddressItemEntry(i));
        if (cp932::CharCount(item) >= size_t(kMaxAddressChars))
            dropped = true;
        else
            kept.push_back(std::move(item));
    }
    if (!dropped)
        return false;
    profile.DeleteSection(section);
    profile.WriteProfileInt(section, "NumItems", int(kept.size()));
    for (size_t i = 0; i < kept.size(); ++i)
        profile.WriteProfileString(section, AddressItemEntry(int(i)), kept[i]);
    return true;
}

void CAddressComboBox::Load(CProfile& profile, const std::string& section, const std::string& text)
{
    CleanHistory(profile, section);
    LoadHistory(profile, section);
    for (int i = count() - 1; i > 0; --i) {
        const std::string lower = cp932::ToLowerAscii(GetItemText(i));
        for (int j = 0; j < i; ++j)
            if (cp932::ToLowerAscii(GetItemText(j)) == lower) {
                removeItem(i);
                break;
            }
    }
    // The limit stops typing only: a longer address text loads and saves whole.
    SetTextLimit(0);
    if (lineEdit() && !lineEdit()->validator())
        lineEdit()->setValidator(new CAddressLengthValidator(lineEdit(), kTextLimit));
    SetWindowText(text);
}

void CAddressComboBox::SetWindowText(const std::string& text)
{
    CHistoryComboBox::SetWindowText(text);
    m_typed = currentText();
}

std::string CAddressComboBox::AppendAddress(const std::string& text, const std::string& address)
{
    const std::vector<std::string> parts = CVxEmailUtil::SplitEmailAddress(text);
    if (std::find(parts.begin(), parts.end(), address) != parts.end())
        return text;
    // A text that ends with its separator already takes the address as it is.
    const size_t last = text.find_last_not_of(" \t");
    if (last != std::string::npos && (text[last] == ',' || text[last] == ';'))
        return text + address;
    std::string out = text;
    CVxEmailUtil::ConcatEmailAddress(out, address);
    return out;
}
