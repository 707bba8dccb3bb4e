/*
 * Links a table of device modes to a phone and to the command interface. The current mode is the
 * first entry whose device type equals the phone's, and both selecting and updating start from
 * that lookup.
 */
#include "vxext/DeviceModes.h"

#include "vxext/CommSet.h"
#include "vxext/PhoneBase.h"

#include "ui/CmdUI.h"

const VxDeviceMode* FindCurrentDeviceMode(const std::vector<VxDeviceMode>& modes, const CPhoneBase* phone)
{
    if (!phone)
        return nullptr;
    for (const VxDeviceMode& m : modes)
        if (m.deviceType == phone->GetCurDevice())
            return &m;
    return nullptr;
}

bool SelectDeviceMode(const std::vector<VxDeviceMode>& modes, CPhoneBase* phone, unsigned commandId)
{
    const VxDeviceMode* current = FindCurrentDeviceMode(modes, phone);
    // False means that nothing was changed: no phone, a mode that is already active, or a command
    // id not in the table.
    if (!phone || (current && current->commandId == commandId))
        return false;
    for (const VxDeviceMode& m : modes) {
        if (m.commandId != commandId)
            continue;
        phone->SetCurDevice(m.deviceType);
        // The constructor loads the stored profile, so saving changes the device type and keeps
        // the other settings.
        CCommSet set;
        set.SetDeviceType(m.deviceType);
        set.SaveProfileSettings();
        return true;
    }
    return false;
}

void UpdateDeviceModeUI(const std::vector<VxDeviceMode>& modes, const CPhoneBase* phone, CMyCmdUI& ui)
{
    bool offered = false;
    for (const VxDeviceMode& m : modes)
        offered = offered || m.commandId == ui.m_nID;
    const VxDeviceMode* current = FindCurrentDeviceMode(modes, phone);
    ui.Enable(offered && phone);
    ui.SetRadio(current && current->commandId == ui.m_nID);
}
