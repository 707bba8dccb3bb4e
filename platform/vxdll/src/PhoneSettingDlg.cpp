/*
 * Shows the stored phone model, connection and COM port in a modal dialog and writes them back on
 * OK. One CCommSet object fills the controls, is loaded again after OK and then takes the chosen
 * values, so the order of load, set and save matters. The result is 1 only when the save
 * succeeded.
 */
#include "vxdll/PhoneSettingDlg.h"

#include "vxext/CommSet.h"

#include "common/PhoneTables.h"
#include "core/CodePage.h"
#include "ui/ControlId.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

namespace {

// The position in this list is the device type that gets stored, from 0 for the cable to 6 for
// Bluetooth, so reordering would change the meaning of saved settings. The loop that fills the
// combo box has the count 7 written out.
const char* const kDeviceNames[] = {"USB/Serial Cable", "IrDA", "Memory Card", "Internet",
                                    "Mail", "Manual Input", "Bluetooth"};

} // namespace

int VxuPhoneSettingDialogEx(int /*nToolId*/, int* pnDeviceType, char* /*pBuffer*/, QWidget* pParent, int /*nFlags*/) {
    CCommSet set;
    QDialog dlg(pParent);
    dlg.setWindowTitle(QStringLiteral("Communication Setting"));
    auto* form = new QFormLayout(&dlg);

    auto* model = new QComboBox(&dlg);
    SetControlId(model, IDC_PHONE_SETTING_MODEL);
    for (const auto& row : GetPhoneModelTable())
        model->addItem(QString::fromStdString(cp932::ToUtf8(row.name)), row.id);
    // An id not in the table gives index -1, so no model is selected; OK then stores 0 unless the
    // user picks one.
    model->setCurrentIndex(model->findData(set.GetPHONEID()));
    form->addRow(QStringLiteral("Mobile Phone"), model);

    auto* device = new QComboBox(&dlg);
    SetControlId(device, IDC_PHONE_SETTING_DEVICE);
    for (int d = 0; d < 7; ++d)
        device->addItem(QString::fromLatin1(kDeviceNames[d]), d);
    // The caller's device type, when given, takes precedence over the stored one; an unknown value
    // selects the first entry.
    int current = pnDeviceType ? *pnDeviceType : set.GetDeviceType();
    device->setCurrentIndex(device->findData(current) >= 0 ? device->findData(current) : 0);
    form->addRow(QStringLiteral("Connection"), device);

    auto* port = new QSpinBox(&dlg);
    SetControlId(port, IDC_PHONE_SETTING_COMPORT);
    port->setRange(-1, 255);
    // Qt shows this text in place of the minimum, so -1 appears as "None".
    port->setSpecialValueText(QStringLiteral("None"));
    port->setValue(set.GetCOMPort());
    form->addRow(QStringLiteral("COM Port"), port);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    // 1 and 2 are the values of IDOK and IDCANCEL in Windows.
    SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(buttons);

    if (dlg.exec() != QDialog::Accepted)
        return 0;
    // Must come before the setters, as loading afterwards would replace the user's choices.
    set.LoadProfileSettings();  // keep what others wrote meanwhile
    set.SetPHONEID(model->currentIndex() >= 0 ? model->currentData().toInt() : 0);
    set.SetDeviceType(device->currentData().toInt());
    set.SetCOMPort(port->value());
    if (!set.SaveProfileSettings())
        return 0;
    if (pnDeviceType)
        *pnDeviceType = set.GetDeviceType();
    return 1;
}
