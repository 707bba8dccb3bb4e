#pragma once
// The connection-device modes a program offers in its menu and toolbar: a device type, the
// command that selects it and the toolbar image shown while it is current. Shared by the
// application base of the document programs and the dialog base of the mail window.

#include <vector>

class CMyCmdUI;
class CPhoneBase;

struct VxDeviceMode {
    int deviceType = 0;
    unsigned commandId = 0;
    int imageIndex = -1;
};

// The row of the phone's current device; null without a phone or a row.
const VxDeviceMode* FindCurrentDeviceMode(const std::vector<VxDeviceMode>& modes, const CPhoneBase* phone);
// Keeps the current device when commandId already stands for it; else selects the first
// device of commandId and stores it in the shared connection settings. True when the
// device changed.
bool SelectDeviceMode(const std::vector<VxDeviceMode>& modes, CPhoneBase* phone, unsigned commandId);
// Enabled when the command has a device and there is a phone; checked when it stands for
// the current device.
void UpdateDeviceModeUI(const std::vector<VxDeviceMode>& modes, const CPhoneBase* phone, CMyCmdUI& ui);
