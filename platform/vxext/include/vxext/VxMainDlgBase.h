#pragma once
// The class library's base of main windows that are dialogs (the mail program's): menu,
// status control and template ids, the phone's status line, and the connection-device
// commands over the program's device table.

#include "vxext/DeviceModes.h"
#include "vxext/ResizeToolbarDlg.h"

#include <initializer_list>
#include <vector>

class CCommandRouter;
class CMyCmdUI;
class CPhoneBase;

class CVxMainDlgBase : public CResizeToolbarDlg {
public:
    // The tool message the class library's tools send to the main window; 0: none.
    static unsigned c_uiToolMsgId;

    CVxMainDlgBase(int menuId, int statusId, int templateId, QWidget* parent = nullptr);

    int MenuId() const { return m_nMenuId; }
    int StatusId() const { return m_nStatusId; }
    int TemplateId() const { return m_nTemplateId; }

    // The program's phone; null while it has none.
    virtual CPhoneBase* GetPhone() const { return nullptr; }
    // Runs after the current device changed; the base updates the status line.
    virtual void OnCurDeviceChanged() { UpdateStatusMessage(); }
    // The status control (statusId) shows the selected phone model, empty without one.
    void UpdateStatusMessage();

    void AddDeviceMode(int deviceType, unsigned commandId, int imageIndex);
    const std::vector<VxDeviceMode>& DeviceModes() const { return m_deviceModes; }
    // A device command: see SelectDeviceMode; runs OnCurDeviceChanged when the device changed.
    void OnCommDeviceModeAll(unsigned commandId);
    void OnUpdateCommDeviceModeAll(CMyCmdUI& ui) const;
    // Toolbar image of the current device; -1 when no row has it.
    int GetCurDeviceImageIndex() const;
    // Registers the device commands of the table and of menuIds (a menu id without a row
    // stays disabled).
    void RegisterDeviceCommands(CCommandRouter& router, std::initializer_list<unsigned> menuIds = {});

protected:
    // Escape leaves a menu or a drag, never the main window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_nMenuId;
    int m_nStatusId;
    int m_nTemplateId;
    std::vector<VxDeviceMode> m_deviceModes;
};
