#include "vxext/VxSdiMdiAppBase.h"

#include "vxext/CommSet.h"
#include "vxext/PhoneBase.h"

#include "ui/CmdUI.h"
#include "ui/CommandRouter.h"

#include <set>

void CVxSdiMdiAppBase::AddDeviceMode(int deviceType, unsigned commandId, int imageIndex)
{
    m_deviceModes.push_back({deviceType, commandId, imageIndex});
}

const CVxSdiMdiAppBase::DeviceMode* CVxSdiMdiAppBase::ModeOfCurrentDevice() const
{
    const CPhoneBase* phone = GetPhone();
    if (!phone)
        return nullptr;
    for (const DeviceMode& m : m_deviceModes)
        if (m.deviceType == phone->GetCurDevice())
            return &m;
    return nullptr;
}

void CVxSdiMdiAppBase::OnCommDeviceModeAll(unsigned commandId)
{
    CPhoneBase* phone = GetPhone();
    const DeviceMode* current = ModeOfCurrentDevice();
    if (!phone || (current && current->commandId == commandId))
        return;
    for (const DeviceMode& m : m_deviceModes) {
        if (m.commandId != commandId)
            continue;
        phone->SetCurDevice(m.deviceType);
        CCommSet set;
        set.SetDeviceType(m.deviceType);
        set.SaveProfileSettings();
        OnCurDeviceChanged();
        return;
    }
}

void CVxSdiMdiAppBase::OnUpdateCommDeviceModeAll(CMyCmdUI& ui) const
{
    bool offered = false;
    for (const DeviceMode& m : m_deviceModes)
        offered = offered || m.commandId == ui.m_nID;
    const DeviceMode* current = ModeOfCurrentDevice();
    ui.Enable(offered && GetPhone());
    ui.SetRadio(current && current->commandId == ui.m_nID);
}

int CVxSdiMdiAppBase::GetCurDeviceImageIndex() const
{
    const DeviceMode* current = ModeOfCurrentDevice();
    return current ? current->imageIndex : -1;
}

void CVxSdiMdiAppBase::OnUpdateIndicatorPhone(CMyCmdUI& ui) const
{
    const CPhoneBase* phone = GetPhone();
    ui.SetText(phone && phone->IsPhoneSpecified() ? phone->GetModelName() : std::string());
}

void CVxSdiMdiAppBase::RegisterDeviceCommands(CCommandRouter& router, unsigned phonePaneId,
                                              std::initializer_list<unsigned> menuIds)
{
    std::set<unsigned> ids(menuIds);
    for (const DeviceMode& m : m_deviceModes)
        ids.insert(m.commandId);
    for (unsigned id : ids) {
        router.OnCommand(id, [this, id] { OnCommDeviceModeAll(id); });
        router.OnUpdate(id, [this](CMyCmdUI& ui) { OnUpdateCommDeviceModeAll(ui); });
    }
    if (phonePaneId)
        router.OnUpdate(phonePaneId, [this](CMyCmdUI& ui) { OnUpdateIndicatorPhone(ui); });
}
