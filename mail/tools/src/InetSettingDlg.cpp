/*
 * Two dialogs edit a mail account, one for POP3 and one for IMAP, and keep it in a profile
 * section. Each fills its fields from the profile during construction and writes back only in
 * accept(), after the input has passed its checks. The server name is held in code-page bytes,
 * account and password in UTF-8, and kUtf8Key in the section records the latter. Passwords are
 * protected before they are written and revealed after they are read.
 */
#include "mailtools/InetSettingDlg.h"

#include "common/HistoryComboBox.h"
#include "core/CodePage.h"
#include "core/FileUtil.h"
#include "core/IniFile.h"
#include "core/Profile.h"
#include "inet/VxInet.h"
#include "ui/ControlId.h"
#include "ui/Edition.h"
#include "ui/Cp932Text.h"
#include "ui/MessageBox.h"
#include "vxext/VxEmailUtil.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace mailtools {

std::string ProductProfileName()
{
    const CIniFile ini(vxfs::ProgramFolder() + "/" + kProductIniName);
    const std::string name = ini.GetString(kProductSection, "PRODUCTNAME", "");
    // Without a PRODUCTNAME entry the fixed name is used, so the result is never empty and can
    // name a profile.
    return name.empty() ? std::string("Velantrix") : name;
}

std::string ReadStoredPassword(const std::string& stored)
{
    std::string clear;
    // Text that RevealSecret does not accept is returned as it stands, so a password that was
    // stored unprotected still reaches the dialog.
    if (stored.empty() || !vxinet::RevealSecret(stored, clear))
        return stored;
    return clear;
}

} // namespace mailtools

namespace {

QString InetDlgText(const std::string& cp932Text) { return QString::fromStdString(cp932::ToUtf8(cp932Text)); }

// Account and password of a file without the UTF-8 mark (an earlier version's, or the system's
// default account) are code-page bytes.
void InetDlgAccountToUtf8(bool utf8, std::string& account, std::string& password)
{
    // Text that is already UTF-8 must not pass through the conversion again, or characters outside
    // ASCII would be garbled.
    if (utf8)
        return;
    account = cp932::ToUtf8(account);
    password = cp932::ToUtf8(password);
}

// Whether server can be used for protocol; else says why and keeps the focus on field.
bool InetDlgServerUsable(vxinet::MailProtocol protocol, const std::string& utf8, QWidget* field, QWidget* parent)
{
    // Only the verdict and the reason are wanted here; the URL that is built along the way is
    // dropped.
    std::string url, why;
    if (vxinet::MailServerUrl(protocol, utf8, url, why))
        return true;
    VxMessageBox(why, MB_OK | MB_ICONEXCLAMATION, parent);
    field->setFocus();
    return false;
}

// The stored form of a password: protected when saved, else empty.
std::string InetDlgStoredPassword(const std::string& password, bool save)
{
    // An empty password stays empty instead of becoming a protected empty text, which matches the
    // early return in ReadStoredPassword. With save off, the empty result overwrites a password
    // saved earlier.
    return save && !password.empty() ? vxinet::ProtectSecret(password) : std::string();
}

QLineEdit* InetDlgEdit(QWidget* parent, int id, bool password)
{
    auto* e = new QLineEdit(parent);
    // The limit also applies to setText, so a longer value from the profile is cut when it is
    // shown.
    e->setMaxLength(CInetSettingDlg::kMaxChars);
    if (password)
        e->setEchoMode(QLineEdit::Password);
    SetControlId(e, id);
    return e;
}

} // namespace

// An empty profile name selects the product's own profile. The IMAP dialog has no such fallback.
CInetSettingDlg::CInetSettingDlg(QWidget* parent, std::string profileName)
    : QDialog(parent), m_profileName(profileName.empty() ? mailtools::ProductProfileName() : std::move(profileName))
{
    setWindowTitle(QStringLiteral("Set Internet"));
    auto* form = new QFormLayout(this);
    m_pAccount = InetDlgEdit(this, IDC_ACCOUNT, false);
    m_pPassword = InetDlgEdit(this, IDC_PASSWORD, true);
    m_pSave = new QCheckBox(QStringLiteral("Save Password"), this);
    SetControlId(m_pSave, IDC_SAVE_PASSWORD);
    m_pServer = new CHistoryComboBox(10, this);
    m_pServer->setEditable(true);
    m_pServer->SetTextLimit(kMaxChars);
    m_pServer->setMinimumContentsLength(24);
    SetControlId(m_pServer, IDC_SERVER);
    form->addRow(QStringLiteral("User ID"), m_pAccount);
    form->addRow(QStringLiteral("Password"), m_pPassword);
    form->addRow(QString(), m_pSave);
    form->addRow(QStringLiteral("Receiving Mail Server"), m_pServer);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CInetSettingDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    // Comes last because it writes into the widgets created above.
    Load();
}

void CInetSettingDlg::Load()
{
    const CProfile profile(m_profileName);
    // The member's current value serves as the default, so a missing key leaves it as it was.
    m_strAccount = profile.GetProfileString(kSection, "Pop3Account", m_strAccount);
    m_strPassword = mailtools::ReadStoredPassword(profile.GetProfileString(kSection, "Pop3Password", ""));
    m_nSavePass = profile.GetProfileInt(kSection, "Pop3SavePass", m_nSavePass);
    // The history is filled before the server text is set, because the loop at the end looks for
    // that text among these items.
    m_pServer->LoadHistory(profile, std::string(kSection) + "\\Pop3Servers");
    m_strServer = profile.GetProfileString(kSection, "Pop3Server", "");
    bool utf8 = profile.GetProfileInt(kSection, kUtf8Key, 0) != 0;
    // With account or server missing, the system's default account is tried. If it is found, utf8
    // becomes false whatever the profile said, since those strings are code-page bytes: a stored
    // mark of 1 gives !true && true, which is false. If it is not found, the stored mark stands.
    if (m_strAccount.empty() || m_strServer.empty())
        utf8 = !CVxEmailUtil::GetDefaultMailAccount(m_strServer, m_strAccount, m_strPassword) && utf8;
    // The server is left out on purpose: it stays in code-page bytes, the form in which the combo
    // box takes and returns it.
    InetDlgAccountToUtf8(utf8, m_strAccount, m_strPassword);
    m_pAccount->setText(QString::fromStdString(m_strAccount));
    m_pPassword->setText(QString::fromStdString(m_strPassword));
    m_pSave->setChecked(m_nSavePass != 0);
    m_pServer->SetWindowText(m_strServer);
    // Selects the first history item equal to the server, so that the list position agrees with
    // the text. A server that is not in the history is shown as text only.
    if (!m_strServer.empty())
        for (int i = 0; i < m_pServer->count(); ++i)
            if (m_pServer->GetItemText(i) == m_strServer) {
                m_pServer->setCurrentIndex(i);
                break;
            }
}

// All checks come before the first assignment or write. An early return therefore leaves the
// dialog open, with members and profile unchanged.
void CInetSettingDlg::accept()
{
    std::string server;
    if (!m_pServer->GetStorableText(server, vxtext::TextUse::UsedHere))
        return;
    // Account and password go to the server as typed (UTF-8).
    const std::string account = m_pAccount->text().toStdString();
    // A missing account or server keeps the dialog open without a message. An empty password is
    // allowed.
    if (account.empty() || server.empty())
        return;
    // The server is in code-page bytes at this point, while the check expects UTF-8.
    if (!InetDlgServerUsable(vxinet::MailProtocol::pop3, cp932::ToUtf8(server), m_pServer, this))
        return;
    m_strAccount = account;
    m_strPassword = m_pPassword->text().toStdString();
    m_nSavePass = m_pSave->isChecked() ? 1 : 0;
    m_strServer = server;
    CProfile profile(m_profileName);
    // Added before SaveHistory so that the server just entered is part of the saved list.
    m_pServer->AddString(server);
    m_pServer->SaveHistory(profile, std::string(kSection) + "\\Pop3Servers");
    profile.WriteProfileString(kSection, "Pop3Server", m_strServer);
    profile.WriteProfileString(kSection, "Pop3Account", m_strAccount);
    // The password is written even when it is not to be saved; the empty value then replaces the
    // old one. The member keeps the typed password for use after the dialog closes.
    profile.WriteProfileString(kSection, "Pop3Password", InetDlgStoredPassword(m_strPassword, m_nSavePass != 0));
    profile.WriteProfileInt(kSection, "Pop3SavePass", m_nSavePass);
    // Must accompany every write of account and password: without the mark, Load would take their
    // UTF-8 bytes for code-page bytes and convert them a second time.
    profile.WriteProfileInt(kSection, kUtf8Key, 1);
    QDialog::accept();
}

CInetSettingImapDlg::CInetSettingImapDlg(QWidget* parent, std::string profileName)
    : QDialog(parent), m_profileName(std::move(profileName))
{
    setWindowTitle(QStringLiteral("Carrier Mail Server"));
    auto* top = new QVBoxLayout(this);
    auto* note = new QLabel(QStringLiteral(
        "携帯電話がケーブル接続され電源が入っていることを確認して、auのメールサーバーからメールを受信します。\n"
        "携帯電話の通信モードを「Packet」に設定してください。設定のしかたは携帯電話の取扱説明書をご覧ください。\n"
        "絵文字の読み込みはできません。"), this);
    note->setWordWrap(true);
    top->addWidget(note);
    auto* frame = new QGroupBox(QStringLiteral("メールサーバーの設定"), this);
    auto* form = new QFormLayout(frame);
    m_pAccount = InetDlgEdit(frame, IDC_ACCOUNT, false);
    m_pPassword = InetDlgEdit(frame, IDC_PASSWORD, true);
    m_pSave = new QCheckBox(QStringLiteral("パスワードを保存する"), frame);
    SetControlId(m_pSave, IDC_SAVE_PASSWORD);
    m_pServer = InetDlgEdit(frame, IDC_SERVER, false);
    form->addRow(QStringLiteral("アカウント"), m_pAccount);
    form->addRow(QStringLiteral("パスワード"), m_pPassword);
    form->addRow(QString(), m_pSave);
    form->addRow(QStringLiteral("受信メールサーバー(IMAP)"), m_pServer);
    top->addWidget(frame);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CInetSettingImapDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);

    // Loading follows the same scheme as the POP3 dialog, but without a server history and without
    // asking for the system's default account.
    const CProfile profile(m_profileName);
    m_strAccount = profile.GetProfileString(kSection, "Account", m_strAccount);
    m_strPassword = mailtools::ReadStoredPassword(profile.GetProfileString(kSection, "Password", ""));
    m_strServer = profile.GetProfileString(kSection, "Server", m_strServer);
    m_nSavePassword = profile.GetProfileInt(kSection, "SavePassword", m_nSavePassword);
    // A missing mark reads as 0, so account and password from such a section are converted.
    InetDlgAccountToUtf8(profile.GetProfileInt(kSection, kUtf8Key, 0) != 0, m_strAccount, m_strPassword);
    m_pAccount->setText(QString::fromStdString(m_strAccount));
    m_pPassword->setText(QString::fromStdString(m_strPassword));
    // Converted for display only; m_strServer keeps its code-page bytes.
    m_pServer->setText(InetDlgText(m_strServer));
    m_pSave->setChecked(m_nSavePassword != 0);
}

void CInetSettingImapDlg::accept()
{
    // No value means the typed text was not accepted, which differs from an accepted but empty
    // server, tested further down.
    const auto server = vxtext::TakeTyped(m_pServer->text(), *m_pServer, vxtext::TextUse::UsedHere);
    if (!server)
        return;
    // Account and password go to the server as typed (UTF-8).
    const std::string account = m_pAccount->text().toStdString();
    if (account.empty() || server->empty())
        return;
    if (!InetDlgServerUsable(vxinet::MailProtocol::imap, cp932::ToUtf8(*server), m_pServer, this))
        return;
    // Members and profile change only from here on, once the server has been found usable.
    m_strAccount = account;
    m_strServer = *server;
    m_strPassword = m_pPassword->text().toStdString();
    m_nSavePassword = m_pSave->isChecked() ? 1 : 0;
    CProfile profile(m_profileName);
    profile.WriteProfileString(kSection, "Account", m_strAccount);
    profile.WriteProfileString(kSection, "Password", InetDlgStoredPassword(m_strPassword, m_nSavePassword != 0));
    profile.WriteProfileString(kSection, "Server", m_strServer);
    profile.WriteProfileInt(kSection, "SavePassword", m_nSavePassword);
    profile.WriteProfileInt(kSection, kUtf8Key, 1);
    QDialog::accept();
}
