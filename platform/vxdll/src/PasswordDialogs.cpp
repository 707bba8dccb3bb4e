#include "vxdll/PasswordDialogs.h"

#include "core/CodePage.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

CPasswordDialogScript* g_script = nullptr;

QLineEdit* AddMaskedField(QDialog& dlg, QVBoxLayout& layout, const QString& prompt, const QString& text)
{
    layout.addWidget(new QLabel(prompt, &dlg));
    auto* edit = new QLineEdit(&dlg);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(int(CPasswordDialogs::kMaxLength));
    edit->setText(text);
    layout.addWidget(edit);
    return edit;
}

// Masked entry; the text is cut to kMaxLength bytes of CP932 without splitting a character.
// With a confirmation prompt a second masked field must repeat a non-empty entry before OK
// is enabled; both start with initial, so keeping it needs no retyping.
std::optional<std::string> AskPassword(const QString& title, const QString& prompt, const std::string& initial,
                                       const QString& confirmPrompt = {})
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    QDialog dlg(QApplication::activeWindow());
    dlg.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dlg);
    const QString initialText = QString::fromStdString(cp932::ToUtf8(initial));
    QLineEdit* edit = AddMaskedField(dlg, *layout, prompt, initialText);
    edit->setObjectName(QStringLiteral("password"));
    QLineEdit* confirm = nullptr;
    if (!confirmPrompt.isEmpty()) {
        confirm = AddMaskedField(dlg, *layout, confirmPrompt, initialText);
        confirm->setObjectName(QStringLiteral("confirm"));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    const auto matches = [edit, confirm] { return !confirm || edit->text().isEmpty() || edit->text() == confirm->text(); };
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    if (confirm) {
        const auto update = [ok, matches] { ok->setEnabled(matches()); };
        QObject::connect(edit, &QLineEdit::textChanged, ok, update);
        QObject::connect(confirm, &QLineEdit::textChanged, ok, update);
    }
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, [&dlg, matches] {
        if (matches())
            dlg.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    if (dlg.exec() != QDialog::Accepted || !matches())
        return std::nullopt;
    return cp932::CutBytes(cp932::FromUtf8(edit->text().toStdString()), CPasswordDialogs::kMaxLength);
}

class CQtPasswordDialogs : public CPasswordDialogs {
public:
    std::optional<std::string> GetPasswordToUnlock() override
    {
        return AskPassword(QObject::tr("Password"), QObject::tr("Enter the password of this file:"), {});
    }
    std::optional<std::string> GetPasswordToLock(const std::string& current) override
    {
        return AskPassword(QObject::tr("Password Setting"),
                           QObject::tr("Enter the new password (leave it empty for none):"), current,
                           QObject::tr("Enter the new password again:"));
    }
};

} // namespace

CPasswordDialogs& CPasswordDialogs::Current()
{
    static CQtPasswordDialogs qtDialogs;
    if (g_script)
        return *g_script;
    return qtDialogs;
}

CPasswordDialogScript::CPasswordDialogScript()
{
    if (g_script)
        throw std::logic_error("a password dialog script is already installed");
    g_script = this;
}

CPasswordDialogScript::~CPasswordDialogScript()
{
    g_script = nullptr;
}

CPasswordDialogScript* CPasswordDialogScript::Active()
{
    return g_script;
}

std::optional<std::string> CPasswordDialogScript::Next()
{
    if (m_answers.empty())
        return std::nullopt;
    auto answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
}

std::optional<std::string> CPasswordDialogScript::GetPasswordToUnlock()
{
    m_asked.push_back({Kind::unlock, {}});
    return Next();
}

std::optional<std::string> CPasswordDialogScript::GetPasswordToLock(const std::string& current)
{
    m_asked.push_back({Kind::lock, current});
    return Next();
}

std::optional<std::string> VxuGetPasswordToUnlock()
{
    return CPasswordDialogs::Current().GetPasswordToUnlock();
}

std::optional<std::string> VxuGetPasswordToLock(const std::string& current)
{
    return CPasswordDialogs::Current().GetPasswordToLock(current);
}
