/*
 * Keeps a table of device types, command ids and image indexes, and answers command selection,
 * menu state and status pane text from it and the current phone. AddDeviceMode has to come before
 * RegisterDeviceCommands, which walks the table once; a mode added later gets no handler unless
 * its id is in menuIds. The handlers capture this, so the object must outlive their use by the
 * router.
 */
#include "vxext/VxSdiMdiAppBase.h"

#include "vxext/PhoneBase.h"

#include "ui/CmdUI.h"
#include "ui/CommandRouter.h"

#include <set>

void CVxSdiMdiAppBase::AddDeviceMode(int deviceType, unsigned commandId, int imageIndex)
{
    m_deviceModes.push_back({deviceType, commandId, imageIndex});
}

void CVxSdiMdiAppBase::OnCommDeviceModeAll(unsigned commandId)
{
    if (SelectDeviceMode(m_deviceModes, GetPhone(), commandId))
        OnCurDeviceChanged();
}

void CVxSdiMdiAppBase::OnUpdateCommDeviceModeAll(CMyCmdUI& ui) const
{
    UpdateDeviceModeUI(m_deviceModes, GetPhone(), ui);
}

int CVxSdiMdiAppBase::GetCurDeviceImageIndex() const
{
    const DeviceMode* current = FindCurrentDeviceMode(m_deviceModes, GetPhone());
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
    // The set merges both sources, so an id that is both a menu id and a mode's command is
    // registered once.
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
