/*
 * Keeps the mail and upload server settings in a profile, with the password encrypted under a
 * per-user key file, and asks the user for them when needed. GetSetting ties this together: it
 * loads what is stored, asks through the hook or the built-in dialog when that fails or the caller
 * wants it, saves, and loads again. Saving encrypts with ProtectSecret and loading decrypts with
 * RevealSecret, both under the key from LoadKey, so without that file stored passwords cannot be
 * read. A mail sender is checked on entry, on saving and again on use.
 */
#include "inet/VxInet.h"

#include "core/FileUtil.h"
#include "core/Profile.h"
#include "ui/Cp932Text.h"
#include "ui/MessageBox.h"
#include "ui/SettingsSave.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLineEdit>

#include <optional>

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vxinet {
namespace {

constexpr const char* kProfileName = "VxInet";
using SecretKey = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

std::string KeyPath() { return vxfs::ConfigFolder() + "/VxInet.key"; }

// read() may hand over fewer bytes than asked, so it is called until size bytes are in. End of
// file before that, or an error, is a failure, and out may then be partly filled.
bool ReadAllFd(int fd, unsigned char* out, size_t size)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, out + got, size - got);
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return true;
}

// The per-user key: read, or made once (0600, created exclusively so two writers agree).
bool LoadKey(SecretKey& key, bool create)
{
    if (sodium_init() < 0)
        return false;
    const std::string path = KeyPath();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // RevealSecret passes create as false: a newly made key could not open text encrypted under an
    // earlier one.
    if (fd < 0 && create) {
        SecretKey fresh;
        randombytes_buf(fresh.data(), fresh.size());
        const std::string tmp = path + ".new";
        ::unlink(tmp.c_str());
        const int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0)
            return false;
        const bool written = ::write(out, fresh.data(), fresh.size()) == ssize_t(fresh.size()) && ::fsync(out) == 0;
        ::close(out);
        // link() fails when another process made the key first; then its key is used.
        if (written)
            (void)::link(tmp.c_str(), path.c_str());
        ::unlink(tmp.c_str());
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0)
        return false;
    // The file counts only when it is exactly one key long, belongs to this user and is closed to
    // group and others: 0600 & 077 is 0, while 0640 & 077 is 040 and refused. A file that opens
    // but fails here is not replaced, even with create.
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && st.st_size == off_t(key.size()) && st.st_uid == ::getuid() &&
                    (st.st_mode & 077) == 0 && ReadAllFd(fd, key.data(), key.size());
    ::close(fd);
    return ok;
}

const char* SectionOf(VxiServerKind kind) { return kind == VxiServerKind::smtp ? "Smtp" : "Http"; }

VxiSettingsDialog& DialogHook()
{
    static VxiSettingsDialog hook;
    return hook;
}

// The stored sender of the mail server settings as it is sent, or nullopt after telling the
// user (over parent) which character it cannot carry.
std::optional<std::string> TakeSender(const std::string& stored, QWidget* parent)
{
    QString why;
    auto sender = TakePlainAddress(QString::fromStdString(stored), &why);
    if (!sender)
        VxMessageBoxQt(QStringLiteral("The sender address of the mail server settings cannot be used.\n%1")
                           .arg(why),
                       MB_OK | MB_ICONEXCLAMATION, parent);
    return sender;
}

// The dialog on screen: address, user, account (SMTP) and password.
bool RunSettingsDialog(VxiServerKind kind, VxiServerSettings& settings, QWidget* parent)
{
    QDialog dlg(parent);
    const bool smtp = kind == VxiServerKind::smtp;
    dlg.setWindowTitle(smtp ? QStringLiteral("Mail Server Settings") : QStringLiteral("Upload Server Settings"));
    auto* form = new QFormLayout(&dlg);
    auto* address = new QLineEdit(QString::fromStdString(settings.address), &dlg);
    auto* user = new QLineEdit(QString::fromStdString(settings.user), &dlg);
    auto* login = new QLineEdit(QString::fromStdString(settings.login), &dlg);
    auto* password = new QLineEdit(QString::fromStdString(settings.password), &dlg);
    password->setEchoMode(QLineEdit::Password);
    form->addRow(smtp ? QStringLiteral("SMTP server:") : QStringLiteral("Server address:"), address);
    form->addRow(smtp ? QStringLiteral("Sender address:") : QStringLiteral("Account:"), user);
    if (smtp)
        form->addRow(QStringLiteral("Account:"), login);
    form->addRow(QStringLiteral("Password:"), password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    // A mail server or a sender that cannot be used is refused, saying why, and the dialog stays.
    std::string sender;
    // Runs while exec() below is still waiting, so the captured references hold. The URL made here
    // only shows that the server is usable and is dropped; VxiSaveSettings makes it again for
    // storing.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, [&dlg, &sender, address, user, smtp] {
        std::string url, why;
        if (smtp && !MailServerUrl(MailProtocol::smtp, address->text().trimmed().toStdString(), url, why)) {
            VxMessageBoxQt(QString::fromStdString(why), MB_OK | MB_ICONEXCLAMATION, &dlg);
            address->setFocus();
            return;
        }
        if (smtp) {
            QString refusal;
            auto taken = TakePlainAddress(user->text(), &refusal);
            if (!taken) {
                VxMessageBoxQt(refusal, MB_OK | MB_ICONEXCLAMATION, &dlg);
                user->setFocus();
                user->selectAll();
                return;
            }
            sender = std::move(*taken);
        }
        dlg.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(buttons);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    settings.address = address->text().trimmed().toStdString();
    settings.user = smtp ? sender : user->text().trimmed().toStdString();
    settings.login = smtp ? login->text().trimmed().toStdString() : std::string();
    // Not trimmed like the other fields, since a blank may be part of a password.
    settings.password = password->text().toStdString();
    return true;
}

} // namespace

// Looks first for characters beyond ASCII, so that the message can name them, and only then has
// IsPlainAddress check the form. why may be null and is written only on failure.
std::optional<std::string> TakePlainAddress(const QString& typed, QString* why)
{
    const QString text = typed.trimmed();
    // Each character beyond ASCII as the user sees it (vxtext::CharAsSeen).
    QStringList foreign;
    const QList<uint> ucs4 = text.toUcs4();
    const std::u32string chars(ucs4.begin(), ucs4.end());
    // Each round takes one character with the combining marks after it. For "e" followed by U+0301
    // the piece spans both, so the accented letter is named and not the bare mark. A character
    // that shows nothing takes no marks with it, and foreign lists a repeated piece once.
    for (size_t i = 0; i < chars.size();) {
        size_t end = i + 1;
        if (!vxtext::ShowsNothing(chars[i]))
            while (end < chars.size() && QChar::isMark(chars[end]))
                ++end;
        const std::u32string_view one(chars.data() + i, end - i);
        const QString seen = vxtext::CharAsSeen(one);
        if (std::any_of(one.begin(), one.end(), [](char32_t c) { return c >= 0x80; }) && !foreign.contains(seen))
            foreign.append(seen);
        i = end;
    }
    if (!foreign.isEmpty()) {
        if (why)
            *why = QStringLiteral("%1 cannot be used in a mail address.").arg(foreign.join(QLatin1Char(' ')));
        return std::nullopt;
    }
    std::string address = text.toStdString();
    if (!IsPlainAddress(address)) {
        if (why)
            *why = QString::fromLatin1(kEnterPlainAddress);
        return std::nullopt;
    }
    return address;
}

// Returns base64 text of nonce (24 bytes), tag (16) and ciphertext: a password of 8 bytes makes 48
// bytes and so 64 characters. The nonce is random, so the same password gives different text each
// time. An empty result means the key could not be had; even an empty clear gives text.
std::string ProtectSecret(const std::string& clear)
{
    SecretKey key;
    if (!LoadKey(key, true))
        return {};
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + clear.size());
    randombytes_buf(box.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(clear.data()), clear.size(), box.data(), key.data());
    sodium_memzero(key.data(), key.size());
    // The length from libsodium counts the closing NUL (65 for 48 bytes), which the resize below
    // cuts off again.
    std::string text(sodium_base64_encoded_len(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), box.data(), box.size(), sodium_base64_VARIANT_ORIGINAL);
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The reverse of ProtectSecret. clear is emptied first, so it is empty after each failure: no key,
// bad base64, too short a box or a tag that does not match.
bool RevealSecret(const std::string& stored, std::string& clear)
{
    clear.clear();
    SecretKey key;
    if (!LoadKey(key, false))
        return false;
    std::vector<unsigned char> box(stored.size());
    size_t size = 0;
    const bool decoded = sodium_base642bin(box.data(), box.size(), stored.data(), stored.size(), nullptr, &size,
                                           nullptr, sodium_base64_VARIANT_ORIGINAL) == 0;
    // Less than nonce and tag (40 bytes) cannot be a box, and the size computed below would wrap
    // round.
    if (!decoded || size < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        sodium_memzero(key.data(), key.size());
        return false;
    }
    std::string out(size - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    // This checks the tag as well, so text that was changed or encrypted under another key fails
    // here, and out goes to clear only after success.
    const bool opened = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(out.data()),
                                                   box.data() + crypto_secretbox_NONCEBYTES,
                                                   size - crypto_secretbox_NONCEBYTES, box.data(), key.data()) == 0;
    sodium_memzero(key.data(), key.size());
    if (opened)
        clear = std::move(out);
    return opened;
}

} // namespace vxinet

// Reads into a local first, so settings stays untouched when the result is false. No address means
// that nothing is stored.
bool VxiLoadSettings(VxiServerKind kind, VxiServerSettings& settings)
{
    const CProfile profile(vxinet::kProfileName);
    const char* section = vxinet::SectionOf(kind);
    VxiServerSettings read;
    read.address = profile.GetProfileString(section, "Address", "");
    read.user = profile.GetProfileString(section, "User", "");
    read.login = profile.GetProfileString(section, "Account", "");
    const std::string stored = profile.GetProfileString(section, "Password", "");
    if (read.address.empty())
        return false;
    // An empty stored password means none. One that cannot be decrypted makes the whole set count
    // as not stored: GetSetting then asks again, and VxiSmtpSendMessages sends without a login.
    if (!stored.empty() && !vxinet::RevealSecret(stored, read.password))
        return false;
    settings = std::move(read);
    return true;
}

// The checks and the encryption come before the first write, so a refusal by them leaves the
// profile as it was.
bool VxiSaveSettings(VxiServerKind kind, const VxiServerSettings& settings)
{
    CProfile profile(vxinet::kProfileName);
    const char* section = vxinet::SectionOf(kind);
    // A mail server is stored as the URL it is used by; one that cannot be used is not stored.
    std::string address = settings.address, why;
    if (kind == VxiServerKind::smtp &&
        !vxinet::MailServerUrl(vxinet::MailProtocol::smtp, settings.address, address, why))
        return false;
    // Nor is a sender that cannot be sent as it stands.
    if (kind == VxiServerKind::smtp && !vxinet::IsPlainAddress(settings.user))
        return false;
    std::string stored;
    if (!settings.password.empty()) {
        stored = vxinet::ProtectSecret(settings.password);
        if (stored.empty())
            return false;
    }
    profile.WriteProfileString(section, "Address", address);
    profile.WriteProfileString(section, "User", settings.user);
    profile.WriteProfileString(section, "Account", settings.login);
    profile.WriteProfileString(section, "Password", stored);
    profile.WriteProfileInt(section, "Certified", 0);
    // Stored means on disk; a failed save is told with the file and why.
    return VxSaveProfile(profile);
}

// Replaces the built-in dialog for both kinds; an empty function brings it back.
void VxiSetSettingsDialog(VxiSettingsDialog dialog) { vxinet::DialogHook() = std::move(dialog); }

namespace vxinet {

bool AskSettings(VxiServerKind kind, VxiServerSettings& settings, QWidget* parent)
{
    const VxiSettingsDialog& hook = DialogHook();
    return hook ? hook(kind, settings, parent) : RunSettingsDialog(kind, settings, parent);
}

namespace {
// Returns 1 on success and 0 otherwise. Mode 1 asks even when settings are stored, offering those
// as start values, and leaves first and second unwritten; another mode asks only when loading
// failed.
int GetSetting(VxiServerKind kind, std::string* first, size_t firstMax, std::string* second, size_t secondMax,
               int mode, bool* told = nullptr)
{
    if (told)
        *told = false;
    VxiServerSettings settings;
    const bool stored = VxiLoadSettings(kind, settings);
    if (mode == 1 || !stored) {
        // An empty address is refused before anything is saved. The load after the save gives the
        // stored form, which for a mail server is the URL and not the text typed.
        if (!AskSettings(kind, settings, nullptr) || settings.address.empty() || !VxiSaveSettings(kind, settings) ||
            !VxiLoadSettings(kind, settings))
            return 0;
        if (mode == 1)
            return 1;
    }
    // A sender stored before it was checked is told here, never sent as it stands.
    if (kind == VxiServerKind::smtp) {
        // told becomes true only for this refusal, which TakeSender has shown to the user; the
        // other ways to return 0 leave it false.
        auto sender = TakeSender(settings.user, nullptr);
        if (!sender) {
            if (told)
                *told = true;
            return 0;
        }
        settings.user = std::move(*sender);
    }
    // The limits count bytes, and a longer value is cut without notice.
    if (first)
        *first = settings.address.substr(0, firstMax);
    if (second)
        *second = settings.user.substr(0, secondMax);
    return 1;
}
} // namespace

} // namespace vxinet

int VxiGetSmtpSetting(std::string* server, size_t serverMax, std::string* sender, size_t senderMax, int mode,
                      bool* told)
{
    return vxinet::GetSetting(VxiServerKind::smtp, server, serverMax, sender, senderMax, mode, told);
}

int VxiGetHttpSetting(std::string* base, size_t baseMax, std::string* account, size_t accountMax, int mode)
{
    return vxinet::GetSetting(VxiServerKind::http, base, baseMax, account, accountMax, mode);
}
