/*
 * Provides two dialogs for phone images: one picks a row from a list of names, the other takes a
 * file name typed or chosen in a combo box. Names arrive as CP932 strings and are converted to
 * QString for display. Both dialogs override accept(), so the OK button stores a result and closes
 * the dialog once the input passes its checks, while a failed check leaves it open.
 */
#include "screendialogs/PhoneWriteDlgs.h"

#include "imagephone/ImageWrite.h"

#include "ui/ControlId.h"
#include "ui/Cp932Text.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBox.h"
#include "ui/QtText.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

namespace {

void AddPhoneWriteButtons(QDialog* dlg, const CDialogUnits& du, int x, int y)
{
    auto* ok = new QPushButton(QStringLiteral("OK"), dlg);
    SetControlId(ok, 1);
    ok->setDefault(true);
    du.Place(ok, x, y, 50, 14);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dlg);
    SetControlId(cancel, 2);
    du.Place(cancel, x + 56, y, 50, 14);
    QObject::connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
}

// Title without extension: text before the last dot after the first character.
std::string PhoneNameTitle(const std::string& name)
{
    // A dot at position 0 does not count, so ".jpg" stays whole, while "a.b.jpg" gives "a.b".
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

CPhoneImageAreaDlg::CPhoneImageAreaDlg(const std::vector<std::string>& names, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Dialog540"));
    setWindowTitle(QStringLiteral("Select Image on Mobile Phone"));
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 200, 140);
    m_pList = new QListWidget(this);
    SetControlId(m_pList, IDC_LIST);
    du.Place(m_pList, 7, 7, 186, 104);
    for (const std::string& n : names)
        m_pList->addItem(Cp932ToQString(n));
    AddPhoneWriteButtons(this, du, 87, 118);
}

void CPhoneImageAreaDlg::accept()
{
    const int row = m_pList->currentRow();
    // Qt keeps a current item even after its selection is removed, so the row alone does not prove
    // a choice.
    if (row < 0 || !m_pList->currentItem() || !m_pList->currentItem()->isSelected())
        return;
    // Items were added in the order of names, so the row is also the index into that vector.
    m_nSelected = row;
    QDialog::accept();
}

CPhoneFileNameDlg::CPhoneFileNameDlg(const std::vector<std::string>& offered, const std::string& extension,
                                     QWidget* parent)
    : QDialog(parent), m_offered(offered), m_extension(extension)
{
    setObjectName(QStringLiteral("Dialog537"));
    setWindowTitle(QStringLiteral("Specify File Name on Mobile Phone"));
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 200, 80);
    m_pCombo = new QComboBox(this);
    SetControlId(m_pCombo, IDC_NAME);
    m_pCombo->setEditable(true);
    du.Place(m_pCombo, 7, 20, 186, 14);
    for (const std::string& n : offered)
        m_pCombo->addItem(Cp932ToQString(n));
    // Adding the first item to an editable combo box puts its text in the edit line; clearing it
    // makes the user enter a name.
    m_pCombo->setEditText(QString());
    AddPhoneWriteButtons(this, du, 87, 58);
}

void CPhoneFileNameDlg::accept()
{
    std::string name;
    if (!vxtext::ToCp932OrRefuse(m_pCombo->currentText().trimmed(), name, this)) {
        m_pCombo->setFocus();
        return;
    }
    if (name.empty()) {
        VxMessageBox("Input image file name when writing in mobile phone.", MB_OK | MB_ICONEXCLAMATION, this);  // 10081
        return;
    }
    // The name as written: lower-cased, other characters "_" (a phone file would be replaced).
    const std::string written = PhoneNameTitle(PhoneNamedFileName(name, m_extension));
    // Extensions are left out of the comparison, so typing "photo.jpg" collides with an offered
    // "photo.png".
    for (const std::string& o : m_offered)
        if (PhoneNameTitle(o) == PhoneNameTitle(name) || PhoneNameTitle(o) == written) {
            VxMessageBox("The specified file name already exists\nPlease specify different name.",  // 10142
                         MB_OK | MB_ICONEXCLAMATION, this);
            return;
        }
    // Keeps the name as typed, converted to CP932, not the altered form used in the comparison
    // above.
    m_strName = name;
    QDialog::accept();
}
