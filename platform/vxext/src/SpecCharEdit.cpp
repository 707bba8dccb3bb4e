#include "vxext/SpecCharEdit.h"

#include "core/CodePage.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QTextDocument>
#include <QtGui/QKeyEvent>
#include <QtCore/QMimeData>
#include <QtGui/QTextCursor>
#include <QtGui/QValidator>
#include <QtWidgets/QApplication>

#include <algorithm>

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

// The character of a code as Qt text; empty for 0.
QString SpecCharCodeText(unsigned code)
{
    std::string bytes;
    if (code > 0xFF)
        bytes += static_cast<char>((code >> 8) & 0xFF);
    if (code != 0)
        bytes += static_cast<char>(code & 0xFF);
    return QString::fromStdString(cp932::ToUtf8(bytes));
}

// CP932 bytes of Qt text whose lines end in "\n", each line end counted as "\r\n".
std::string MultiEditBytes(QString text)
{
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return cp932::FromUtf8(text.toStdString());
}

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

bool CSpecCharEdit::CmdInsertChar(unsigned code)
{
    const QString ch = SpecCharCodeText(code);
    if (ch.isEmpty())
        return false;
    const QString before = text();
    insert(ch);
    return text() != before;
}

CSpecCharMultiEdit::CSpecCharMultiEdit(int nSpecCharType, QWidget* parent)
    : QPlainTextEdit(parent), m_specChar(nSpecCharType)
{
}

void CSpecCharMultiEdit::SetWindowText(const std::string& text)
{
    QString q = QString::fromStdString(cp932::ToUtf8(text));
    q.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    setPlainText(q);
}

std::string CSpecCharMultiEdit::GetWindowText() const
{
    return MultiEditBytes(toPlainText());
}

int CSpecCharMultiEdit::GetWindowTextLength() const
{
    return static_cast<int>(GetWindowText().size());
}

void CSpecCharMultiEdit::SetLimitText(int nMaxBytes)
{
    m_nLimit = nMaxBytes > 0 ? nMaxBytes : kMaxLimit;
}

bool CSpecCharMultiEdit::Fits(const QString& inserted) const
{
    const QTextCursor c = textCursor();
    const QString all = toPlainText();
    const QString candidate = all.left(c.selectionStart()) + inserted + all.mid(c.selectionEnd());
    return MultiEditBytes(candidate).size() <= static_cast<size_t>(m_nLimit);
}

bool CSpecCharMultiEdit::CmdInsertChar(unsigned code)
{
    const QString ch = SpecCharCodeText(code);
    if (ch.isEmpty() || !Fits(ch))
        return false;
    insertPlainText(ch);
    return true;
}

void CSpecCharMultiEdit::keyPressEvent(QKeyEvent* e)
{
    QString typed = e->text();
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        typed = QStringLiteral("\n");
    const bool printable = !typed.isEmpty() && (typed == QStringLiteral("\n") || typed.at(0).isPrint() || typed.at(0) == QLatin1Char('\t'));
    if (printable && !(e->modifiers() & Qt::ControlModifier) && !Fits(typed)) {
        QApplication::beep();
        e->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void CSpecCharMultiEdit::inputMethodEvent(QInputMethodEvent* e)
{
    if (!e->commitString().isEmpty() && !Fits(e->commitString())) {
        // Drop the committed text but end the composition.
        QInputMethodEvent cleared;
        QPlainTextEdit::inputMethodEvent(&cleared);
        QApplication::beep();
        return;
    }
    QPlainTextEdit::inputMethodEvent(e);
}

void CSpecCharMultiEdit::insertFromMimeData(const QMimeData* source)
{
    if (source && source->hasText() && !Fits(source->text())) {
        QApplication::beep();
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

QSize CSpecCharMultiEdit::CalcWholeWndSize(int width) const
{
    const int frame = 2 * frameWidth();
    const int margin = 2 * int(document()->documentMargin());
    const QMargins vm = viewportMargins();
    const int textWidth = std::max(1, width - frame - margin - vm.left() - vm.right());
    const QFontMetrics fm(font());
    const QString text = toPlainText().isEmpty() ? QStringLiteral(" ") : toPlainText();
    const QRect r = fm.boundingRect(QRect(0, 0, textWidth, 1 << 24), Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
    return QSize(width, r.height() + frame + margin + vm.top() + vm.bottom());
}
