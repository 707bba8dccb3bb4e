#pragma once
// Phone model and connection settings dialog of the function library.
//
// Shows the shared communication settings (phone model, connection device, COM port)
// for a tool; OK writes them (CCommSet) and gives 1, with the chosen device type in
// *pnDeviceType; anything else gives 0 and changes nothing. pBuffer (254 bytes, may be
// null) is left as it is: no caller reads it.

class QWidget;

int VxuPhoneSettingDialogEx(int nToolId, int* pnDeviceType, char* pBuffer, QWidget* pParent, int nFlags);

// Control ids of the dialog.
enum : int {
    IDC_PHONE_SETTING_MODEL = 1001,
    IDC_PHONE_SETTING_DEVICE = 1002,
    IDC_PHONE_SETTING_COMPORT = 1003,
};
