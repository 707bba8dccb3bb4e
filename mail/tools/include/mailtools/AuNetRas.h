#pragma once
// The carrier's dial-up service for its mail server: the phone-book entry for the service is
// found by its user name or created (on a chosen modem), and dialled unless it is up already.
// The service's user name, password and number are settings of the mail program's profile;
// their defaults ship in the program folder ("Mail/DialUp.ini"). Texts are CP932 bytes.

#include "vxext/MyRas.h"

#include <QtWidgets/QDialog>

#include <optional>
#include <string>
#include <vector>

class CProfile;
class CStringTable;
class QComboBox;
class QLabel;

namespace mailtools {

enum DialUpStringId : unsigned {
    IDS_DIALUP_ENTRY_NAME = 10133,  // the created entry's name: a valid peer file name
    IDS_DIALUP_NOT_FOUND = 15039,
    IDS_DIALUP_CONNECTING = 15081,
};
void AddDialUpStrings(CStringTable& table);

} // namespace mailtools

// The three settings of the service.
struct CDialUpSettings {
    static constexpr const char* kSection = "CarrierDialUp";
    std::string user;
    std::string password;
    std::string number;

    // The profile's values (the password stored protected; a clear one of an earlier version
    // is read too), else those of the defaults file, else empty.
    static CDialUpSettings Load(const CProfile& profile, const std::string& defaultsPath = DefaultsPath());
    static std::string DefaultsPath();
};

// Where the phone book lies and what dials; the defaults are the system's.
struct CDialUpSystem {
    std::string peersFolder = CMyRas::kDefaultPeersFolder;
    std::vector<std::string> dialler = CMyRas::DefaultDialler();
    std::string ttyClassFolder = "/sys/class/tty";
};

class CAuNetRas : public CMyRas {
public:
    CAuNetRas(CDialUpSettings settings, const CDialUpSystem& system = {});
    // The profile's settings and peers folder ("PeersFolder" of the section); the dialler
    // and device folder are the system's unless a test replaced them.
    static CAuNetRas FromProfile(const CProfile& profile);
    static void SetSystemOverride(std::optional<CDialUpSystem> system);

    // True when an entry with the service's user name exists or was created. Reports nothing.
    bool PrepareEntry();
    // Dials the service's entry unless it is connected already; the handle when it dialled,
    // else 0.
    HRasConn Connect();
    // True when the last Connect left no failure; otherwise shows it and returns false.
    bool ReportError();
    // The device for a new entry: the only one, or the one chosen in the modem dialog.
    bool ChooseDevice(std::string& device);

    const CDialUpSettings& Settings() const { return m_settings; }
    int m_bNotFound = 0;

private:
    CDialUpSettings m_settings;
    std::string m_ttyClassFolder;
};

// The modeless "dialling" window: one centred text; OK and Cancel do nothing.
class CDialUpStatusDlg : public QDialog {
public:
    static constexpr int IDD = 542, IDC_TEXT = 2224;
    explicit CDialUpStatusDlg(QWidget* parent = nullptr);
    void SetText(const std::string& text);
    void accept() override {}
    void reject() override {}

private:
    QLabel* m_pText;
};

// Chooses one of the dial-up devices; the first is preselected.
class CModemSelectDlg : public QDialog {
public:
    static constexpr int IDD = 260, IDC_DEVICES = 2234;
    CModemSelectDlg(const std::vector<std::string>& devices, QWidget* parent = nullptr);
    int SelectedIndex() const;

private:
    QComboBox* m_pDevices;
};
