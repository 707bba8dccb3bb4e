#pragma once
// The communication settings every program shares: connection device, COM port,
// Bluetooth port and device, phone model. One INI file, "CommSettings.ini" in the
// configuration folder, section "CommSet"; each object reads it when built.

#include <string>

struct CBTDeviceInfo {
    std::string name;     // shown to the user
    std::string address;  // "XX:XX:XX:XX:XX:XX"
    int port = -1;        // serial port number, -1 none
};

class CCommSet {
public:
    CCommSet();  // reads the current settings

    static std::string SettingsPath();
    bool LoadProfileSettings();
    bool SaveProfileSettings() const;

    int GetDeviceType() const { return m_nDeviceType; }
    void SetDeviceType(int deviceType) { m_nDeviceType = deviceType; }
    int GetCOMPort() const { return m_nCOMPort; }
    void SetCOMPort(int port) { m_nCOMPort = port; }
    int GetBTCOMPort() const { return m_nBTCOMPort; }
    // save non-zero writes the settings file at once.
    void SetBTCOMPort(int port, int save);
    int GetPHONEID() const { return m_nPhoneId; }
    void SetPHONEID(int phoneId) { m_nPhoneId = phoneId; }
    // The model's key from the phone-model table, "" when the id has no row.
    std::string GetModelKey() const;

    // False when no Bluetooth device is set.
    bool GetBTDevInfo(CBTDeviceInfo* info) const;
    void SetBTDevInfo(const CBTDeviceInfo& info);

    // Whether the set phone supports a tool (0 user strings, 3 mail, 5 calendar, 6 image,
    // 7 ringtone): a model missing from the shipped model list (PhoneSpecList.ini)
    // supports every tool, a pseudo-model none.
    bool IsToolSupported(int toolId) const;

private:
    int m_nDeviceType = 0;
    int m_nCOMPort = -1;
    int m_nBTCOMPort = -1;
    int m_nPhoneId = 0;
    std::string m_strBTName;
    std::string m_strBTAddress;
};
