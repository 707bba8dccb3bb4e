#pragma once
// The application base of the programs with a main frame and documents: the program's
// phone object, the connection-device modes its menu and toolbar offer, and the phone
// indicator of the status bar.

#include "vxext/DeviceModes.h"
#include "vxext/VxAppBase.h"

#include <initializer_list>
#include <string>
#include <vector>

class CCommandRouter;
class CMyCmdUI;
class CPhoneBase;

class CVxSdiMdiAppBase : public CVxAppBase {
public:
    // One device the program offers: its device type, the command that selects it and the
    // toolbar image shown while it is current. Several devices may share a command.
    using DeviceMode = VxDeviceMode;

    using CVxAppBase::CVxAppBase;

    // The program's phone; null while it has none.
    virtual CPhoneBase* GetPhone() const { return nullptr; }
    // Runs after the current device changed.
    virtual void OnCurDeviceChanged() {}

    void AddDeviceMode(int deviceType, unsigned commandId, int imageIndex);
    const std::vector<DeviceMode>& DeviceModes() const { return m_deviceModes; }

    // A device command: keeps the current device when the command already stands for it,
    // else selects the first device of the command, stores it in the shared connection
    // settings and runs OnCurDeviceChanged. A command with no device does nothing.
    void OnCommDeviceModeAll(unsigned commandId);
    // Enabled when the command has a device; checked when it stands for the current device.
    void OnUpdateCommDeviceModeAll(CMyCmdUI& ui) const;
    // Toolbar image of the current device; -1 when no mode has it (or there is no phone).
    int GetCurDeviceImageIndex() const;
    // The phone indicator: the selected model's display name, empty without a phone.
    void OnUpdateIndicatorPhone(CMyCmdUI& ui) const;

    // Registers the device commands of the modes and of menuIds (a menu id without a mode
    // stays disabled) and, with phonePaneId, the indicator's update handler.
    void RegisterDeviceCommands(CCommandRouter& router, unsigned phonePaneId, std::initializer_list<unsigned> menuIds = {});

private:
    std::vector<DeviceMode> m_deviceModes;
};
