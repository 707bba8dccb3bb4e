/*
 * Ties a main dialog to its phone through a table of device modes. Derived code fills the table
 * with AddDeviceMode and then calls RegisterDeviceCommands, which routes the commands to shared
 * handlers. Those handlers look up the mode from the table and the current phone each time, so no
 * separate selection is stored here.
 */
#include "vxext/VxMainDlgBase.h"

#include "vxext/PhoneBase.h"

#include "ui/CmdUI.h"
#include "ui/CommandRouter.h"
#include "ui/ControlId.h"
#include "ui/QtText.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QLabel>

#include <set>

unsigned CVxMainDlgBase::c_uiToolMsgId = 0;

CVxMainDlgBase::CVxMainDlgBase(int menuId, int statusId, int templateId, QWidget* parent)
    : CResizeToolbarDlg(parent), m_nMenuId(menuId), m_nStatusId(statusId), m_nTemplateId(templateId)
{
}

void CVxMainDlgBase::UpdateStatusMessage()
{
    auto* status = FindControl<QLabel>(this, m_nStatusId);
    if (!status)
        return;
    const CPhoneBase* phone = GetPhone();
    // With no phone, or none specified, the label is cleared so that an old model name doesn't
    // remain.
    status->setText(phone && phone->IsPhoneSpecified() ? Cp932ToQString(phone->GetModelName()) : QString());
}

void CVxMainDlgBase::AddDeviceMode(int deviceType, unsigned commandId, int imageIndex)
{
    m_deviceModes.push_back({deviceType, commandId, imageIndex});
}

void CVxMainDlgBase::OnCommDeviceModeAll(unsigned commandId)
{
    if (SelectDeviceMode(m_deviceModes, GetPhone(), commandId))
        OnCurDeviceChanged();
}

void CVxMainDlgBase::OnUpdateCommDeviceModeAll(CMyCmdUI& ui) const
{
    UpdateDeviceModeUI(m_deviceModes, GetPhone(), ui);
}

int CVxMainDlgBase::GetCurDeviceImageIndex() const
{
    const VxDeviceMode* current = FindCurrentDeviceMode(m_deviceModes, GetPhone());
    // -1 tells the caller that no table entry matches the current phone.
    return current ? current->imageIndex : -1;
}

void CVxMainDlgBase::RegisterDeviceCommands(CCommandRouter& router, std::initializer_list<unsigned> menuIds)
{
    // The set merges menu ids with table ids, so an id found in both is registered once.
    std::set<unsigned> ids(menuIds);
    for (const VxDeviceMode& m : m_deviceModes)
        ids.insert(m.commandId);
    for (unsigned id : ids) {
        router.OnCommand(id, [this, id] { OnCommDeviceModeAll(id); });
        router.OnUpdate(id, [this](CMyCmdUI& ui) { OnUpdateCommDeviceModeAll(ui); });
    }
}

void CVxMainDlgBase::keyPressEvent(QKeyEvent* event)
{
    // Escape ends here, because QDialog's own key handling would reject the dialog.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    CResizeToolbarDlg::keyPressEvent(event);
}
