/*
 * Asks for document passwords through an interface with two implementations: Qt dialogs and a
 * script with queued answers. The entry points look up Current() on each call, so a script takes
 * effect as soon as it is constructed and the Qt dialogs return when it is destroyed. Both Qt
 * prompts share AskPassword, where the presence of a confirmation field decides how strictly the
 * text is checked before OK.
 */
#include "vxdll/PasswordDialogs.h"

#include "core/CodePage.h"
#include "ui/Cp932Text.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// The installed script, not owned; its constructor sets the pointer and its destructor clears it.
CPasswordDialogScript* g_script = nullptr;

QLineEdit* AddMaskedField(QDialog& dlg, QVBoxLayout& layout, const QString& prompt, const QString& text)
{
    layout.addWidget(new QLabel(prompt, &dlg));
    auto* edit = new QLineEdit(&dlg);
    edit->setEchoMode(QLineEdit::Password);
    // This limit counts UTF-16 units, not CP932 bytes, so AskPassword still has to cut the
    // converted text.
    edit->setMaxLength(int(CPasswordDialogs::kMaxLength));
    edit->setText(text);
    layout.addWidget(edit);
    return edit;
}

// Masked entry; the text is cut to kMaxLength bytes of CP932 without splitting a character.
// With a confirmation prompt a second masked field must repeat a non-empty entry before OK
// is enabled; both start with initial, so keeping it needs no retyping. There a line names
// any character of either field the code page cannot hold, and OK stays disabled meanwhile.
// Without one, such an entry comes back unmatchable.
std::optional<CPasswordEntry> AskPassword(const QString& title, const QString& prompt, const std::string& initial,
                                          const QString& confirmPrompt = {})
{
    // Widgets need a QApplication; a plain QCoreApplication, or none, counts as Cancel.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    QDialog dlg(QApplication::activeWindow());
    dlg.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dlg);
    const QString initialText = QString::fromStdString(cp932::ToUtf8(initial));
    QLineEdit* edit = AddMaskedField(dlg, *layout, prompt, initialText);
    edit->setObjectName(QStringLiteral("password"));
    QLineEdit* confirm = nullptr;
    QLabel* refusal = nullptr;
    if (!confirmPrompt.isEmpty()) {
        confirm = AddMaskedField(dlg, *layout, confirmPrompt, initialText);
        confirm->setObjectName(QStringLiteral("confirm"));
        refusal = new QLabel(&dlg);
        refusal->setObjectName(QStringLiteral("unstorable"));
        refusal->setWordWrap(true);
        layout->addWidget(refusal);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    // One test serves the OK button, the accepted signal and the check after exec(), so they
    // cannot disagree. An empty first field needs no match, since it means no password, but the
    // second field must still hold storable text.
    const auto acceptable = [edit, confirm] {
        if (!confirm)
            return true;
        const bool matches = edit->text().isEmpty() || edit->text() == confirm->text();
        return matches && vxtext::IsStorable(edit->text()) && vxtext::IsStorable(confirm->text());
    };
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    if (confirm) {
        const auto update = [ok, acceptable, edit, confirm, refusal] {
            const QString message = vxtext::UnstorableMessage(edit->text() + confirm->text());
            refusal->setText(message);
            refusal->setVisible(!message.isEmpty());
            ok->setEnabled(acceptable());
        };
        QObject::connect(edit, &QLineEdit::textChanged, ok, update);
        QObject::connect(confirm, &QLineEdit::textChanged, ok, update);
        // Sets the message and the OK button for the initial text, before any textChanged signal
        // arrives.
        update();
    }
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, [&dlg, acceptable] {
        if (acceptable())
            dlg.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    // Tests once more, which also covers an accept() called directly on the dialog.
    if (dlg.exec() != QDialog::Accepted || !acceptable())
        return std::nullopt;
    std::string bytes;
    // Without a confirmation field nothing was checked before OK, so unstorable text is turned
    // into an unmatchable entry here.
    if (!vxtext::ToCp932Strict(edit->text(), bytes))
        return CPasswordEntry{{}, false};
    // 150 characters of two bytes pass the field's limit but make 300 bytes; 99 whole characters,
    // 198 bytes, remain.
    return CPasswordEntry{cp932::CutBytes(bytes, CPasswordDialogs::kMaxLength)};
}

class CQtPasswordDialogs : public CPasswordDialogs {
public:
    std::optional<CPasswordEntry> GetPasswordToUnlock() override
    {
        return AskPassword(QObject::tr("Password"), QObject::tr("Enter the password of this file:"), {});
    }
    std::optional<std::string> GetPasswordToLock(const std::string& current) override
    {
        const auto entry = AskPassword(QObject::tr("Password Setting"),
                                       QObject::tr("Enter the new password (leave it empty for none):"), current,
                                       QObject::tr("Enter the new password again:"));
        // Keeps Cancel (nullopt) apart from an empty password, which removes the protection.
        return entry ? std::optional<std::string>(entry->password) : std::nullopt;
    }
};

} // namespace

// A returned script is valid only while it stays installed, so fetch the reference anew for each
// use.
CPasswordDialogs& CPasswordDialogs::Current()
{
    static CQtPasswordDialogs qtDialogs;
    if (g_script)
        return *g_script;
    return qtDialogs;
}

CPasswordDialogScript::CPasswordDialogScript()
{
    // Throwing here leaves the first script installed: the destructor does not run for an object
    // whose constructor threw.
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

std::optional<CPasswordEntry> CPasswordDialogScript::Next()
{
    // Running out of answers reads as Cancel, so a test with too few answers ends instead of
    // waiting.
    if (m_answers.empty())
        return std::nullopt;
    auto answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
}

std::optional<CPasswordEntry> CPasswordDialogScript::GetPasswordToUnlock()
{
    // Recorded before the answer is taken, so cancelled prompts show up in asked() too.
    m_asked.push_back({Kind::unlock, {}});
    return Next();
}

std::optional<std::string> CPasswordDialogScript::GetPasswordToLock(const std::string& current)
{
    m_asked.push_back({Kind::lock, current});
    const auto answer = Next();
    // Only the password is passed on; matchable has no meaning for a new password.
    return answer ? std::optional<std::string>(answer->password) : std::nullopt;
}

std::optional<CPasswordEntry> VxuGetPasswordToUnlock()
{
    return CPasswordDialogs::Current().GetPasswordToUnlock();
}

std::optional<std::string> VxuGetPasswordToLock(const std::string& current)
{
    return CPasswordDialogs::Current().GetPasswordToLock(current);
}
