/*
 * Finds the dial-up entry whose user name matches the configured one, creates it when none does,
 * and dials it while a small status window is up. Settings come from the profile, with an ini file
 * behind them. PrepareEntry and Connect both walk the entry list and match on the user name, but
 * only PrepareEntry writes entries and only Connect dials. Connect leaves its outcome in
 * m_bNotFound and in the base class's last error, and ReportError turns those two into a message,
 * so it is to be called after Connect.
 */
#include "mailtools/AuNetRas.h"

#include "mailtools/InetSettingDlg.h"
#include "mailtools/SpecCharPicker.h"

#include "core/CodePage.h"
#include "core/FileUtil.h"
#include "core/IniFile.h"
#include "core/Profile.h"
#include "core/StringTable.h"
#include "ui/ControlId.h"
#include "ui/MessageBox.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <set>

namespace {

// The static lives inside the function, so it is built on first use, and it is returned by
// reference so that SetSystemOverride writes the same object FromProfile reads.
std::optional<CDialUpSystem>& DialUpSystemOverride()
{
    static std::optional<CDialUpSystem> system;
    return system;
}

// Table text is CP932 while fromStdString expects UTF-8, hence the conversion in between.
QString DialUpText(const std::string& cp932Text) { return QString::fromStdString(cp932::ToUtf8(cp932Text)); }

std::string DialUpString(unsigned id)
{
    const CStringTable& table = CStringTable::Current();
    return table.Contains(id) ? table.Get(id) : std::string();
}

// Closes the status window however Connect leaves.
struct DialUpStatusScope {
    CDialUpStatusDlg dlg;
    DialUpStatusScope()
    {
        dlg.SetText(DialUpString(mailtools::IDS_DIALUP_CONNECTING));
        dlg.show();
        // Connect does not go back to the event loop until it is done, so the window's first paint
        // has to be let through here.
        QApplication::processEvents();
    }
    ~DialUpStatusScope() { dlg.hide(); }
};

} // namespace

namespace mailtools {

void AddDialUpStrings(CStringTable& t)
{
    t.Add(IDS_DIALUP_ENTRY_NAME, "carrier-mail");
    t.Add(IDS_DIALUP_NOT_FOUND, "No dial-up entry for the carrier's mail service was found.");
    t.Add(IDS_DIALUP_CONNECTING, "Dialling the carrier's dial-up service.\nPlease wait.");
}

} // namespace mailtools

std::string CDialUpSettings::DefaultsPath() { return vxfs::ProgramFolder() + "/Mail/DialUp.ini"; }

CDialUpSettings CDialUpSettings::Load(const CProfile& profile, const std::string& defaultsPath)
{
    const CIniFile defaults(defaultsPath);
    CDialUpSettings s;
    s.user = profile.GetProfileString(kSection, "UserName", defaults.GetString(kSection, "UserName", ""));
    s.number = profile.GetProfileString(kSection, "Number", defaults.GetString(kSection, "Number", ""));
    // The stored password has to pass through ReadStoredPassword while the ini file's is taken as
    // it stands, so it can't use the nested default that user and number use. An empty stored
    // value counts as absent.
    const std::string stored = profile.GetProfileString(kSection, "Password", "");
    s.password = stored.empty() ? defaults.GetString(kSection, "Password", "") : mailtools::ReadStoredPassword(stored);
    return s;
}

CAuNetRas::CAuNetRas(CDialUpSettings settings, const CDialUpSystem& system)
    : CMyRas(system.peersFolder, system.dialler), m_settings(std::move(settings)),
      m_ttyClassFolder(system.ttyClassFolder)
{
}

CAuNetRas CAuNetRas::FromProfile(const CProfile& profile)
{
    CDialUpSystem system = DialUpSystemOverride().value_or(CDialUpSystem{});
    // The profile has the last word: the folder from the override, or the built-in one, serves
    // only as the default for this read.
    system.peersFolder = profile.GetProfileString(CDialUpSettings::kSection, "PeersFolder", system.peersFolder);
    return CAuNetRas(CDialUpSettings::Load(profile), system);
}

void CAuNetRas::SetSystemOverride(std::optional<CDialUpSystem> system) { DialUpSystemOverride() = std::move(system); }

// True means an entry for the configured user exists, found or just made. An entry whose
// parameters can't be read ends the search with false, where Connect would go on to the next one.
bool CAuNetRas::PrepareEntry()
{
    for (const std::string& name : EnumEntries()) {
        std::string user, password;
        bool hasPassword = false;
        if (!GetDialParams(name, user, password, hasPassword))
            return false;
        if (user == m_settings.user)
            return true;
    }
    std::string device;
    if (!ChooseDevice(device))
        return false;
    // The device is chosen and the name checked before anything is written, so a cancelled modem
    // dialog leaves the entries untouched.
    const std::string name = DialUpString(mailtools::IDS_DIALUP_ENTRY_NAME);
    if (!IsNewEntryName(name))
        return false;
    if (!SetEntryProperties(name, {device, m_settings.number, m_settings.user}))
        return false;
    return SetDialParams(m_settings.user, m_settings.password);
}

// Asks only when there is a real choice: no device gives false, a single one is taken without a
// dialog. The output is set only when true is returned.
bool CAuNetRas::ChooseDevice(std::string& device)
{
    const std::vector<std::string> devices = EnumDevices(m_ttyClassFolder);
    if (devices.empty())
        return false;
    if (devices.size() == 1) {
        device = devices.front();
        return true;
    }
    CModemSelectDlg dlg(devices);
    if (mailtools::RunToolDialog(dlg) != QDialog::Accepted)
        return false;
    const int index = dlg.SelectedIndex();
    // A combo box without a selection reports -1, so the sign is tested before the cast to size_t.
    if (index < 0 || size_t(index) >= devices.size())
        return false;
    device = devices[size_t(index)];
    return true;
}

// A return of 0 is not by itself a failure. If the matching entry is already up, the result is 0
// with m_bNotFound at 0 and no error, and ReportError then returns true. With no entries or no
// match it is 0 with m_bNotFound at 1.
CMyRas::HRasConn CAuNetRas::Connect()
{
    m_bNotFound = 0;
    DialUpStatusScope status;
    const std::vector<std::string> entries = EnumEntries();
    if (entries.empty()) {
        m_bNotFound = 1;
        return 0;
    }
    // Names of the entries that are up, gathered once so the loop below can tell whether its match
    // still needs dialling.
    std::set<std::string> up;
    for (const Connection& c : EnumConnections())
        if (c.handle > 0)
            up.insert(c.entry);
    for (const std::string& name : entries) {
        std::string user, password;
        bool hasPassword = false;
        if (!GetDialParams(name, user, password, hasPassword))
            continue;  // its error stays recorded
        // An entry without a saved password is passed over before its user is even compared. The
        // error recorded here is dropped if a later entry matches.
        if (!hasPassword) {
            SetLastError(errorInvalidPassword);
            continue;
        }
        if (user != m_settings.user)
            continue;
        // The entry found decides the result: what the entries passed over recorded is
        // dropped, so a connection that stands is not reported as failed.
        SetLastError(errorNone);
        if (up.count(name))
            return 0;
        return Dial(name);
    }
    m_bNotFound = 1;
    return 0;
}

// Returns true when there is nothing to tell. m_bNotFound outranks the last error, so after a
// search without a match the user sees the not-found text, whatever the skipped entries recorded.
bool CAuNetRas::ReportError()
{
    if (!m_bNotFound && GetLastError() == errorNone)
        return true;
    if (m_bNotFound)
        VxMessageBox(mailtools::IDS_DIALUP_NOT_FOUND, MB_OK);
    else
        VxMessageBox(GetErrorString(GetLastError()), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

CDialUpStatusDlg::CDialUpStatusDlg(QWidget* parent) : QDialog(parent)
{
    SetControlId(this, IDD);
    setModal(false);
    setWindowTitle(QStringLiteral("Carrier dial-up connection"));
    auto* layout = new QVBoxLayout(this);
    m_pText = new QLabel(QStringLiteral("ダイヤルアップ接続中です。\nしばらくお待ちください。"), this);
    m_pText->setAlignment(Qt::AlignCenter);
    SetControlId(m_pText, IDC_TEXT);
    layout->addWidget(m_pText);
    setMinimumWidth(280);
}

void CDialUpStatusDlg::SetText(const std::string& text) { m_pText->setText(DialUpText(text)); }

CModemSelectDlg::CModemSelectDlg(const std::vector<std::string>& devices, QWidget* parent) : QDialog(parent)
{
    SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("モデムの選択"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("ご利用になるモデムを選択してください。"), this));
    m_pDevices = new QComboBox(this);
    SetControlId(m_pDevices, IDC_DEVICES);
    // Items go in with the order of the vector unchanged, which lets ChooseDevice use the selected
    // index directly on its own device list.
    for (const std::string& d : devices)
        m_pDevices->addItem(QString::fromStdString(d));
    m_pDevices->setCurrentIndex(devices.empty() ? -1 : 0);
    layout->addWidget(m_pDevices);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("ｷｬﾝｾﾙ"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

int CModemSelectDlg::SelectedIndex() const { return m_pDevices->currentIndex(); }
