/*
 * Modal dialog that edits its own copies of a song's key and mode. DoModal builds the controls and
 * runs the event loop, the choice buttons refill the combo, and accept copies the controls into
 * m_nKey and m_nMode, where the caller reads them.
 */
#include "ringtone/SetKeyDlg.h"

#include "ringtone/KeyCombo.h"
#include "ringtone/KeyScale.h"
#include "ringtone/Song.h"
#include "ui/ControlId.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBox.h"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

CSetKeyDlg::CSetKeyDlg(const CSong& song, QWidget* parent)
    : QDialog(parent), m_nKey(song.m_nKey), m_nMode(song.m_nMode), m_song(song)
{
    setWindowTitle(QStringLiteral("Set Key"));
    SetControlId(this, IDD);
}

void CSetKeyDlg::OnInitDialog()
{
    // The combo pointer doubles as the "already built" flag, so DoModal after a direct call adds
    // no second set of controls.
    if (m_pCombo)
        return;
    // Template 506: 215 x 135 dialog units.
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 215, 135);
    setFixedSize(size());

    auto* keyGroup = new QGroupBox(QStringLiteral("Key for tune"), this);
    du.Place(keyGroup, 7, 7, 201, 66);
    m_pCombo = new CKeyCombo(this);
    SetControlId(m_pCombo, IDC_KEY);
    du.Place(m_pCombo, 15, 20, 110, 13);

    auto* choices = new QButtonGroup(this);
    struct Choice { int id; const char* text; int y; };
    const Choice kChoices[] = {
        {IDC_DISPLAY_ALL, "Display All", 17}, {IDC_FIRST_CHOICE, "1st Choice", 30},
        {IDC_SECOND_CHOICE, "2nd Choice", 43}, {IDC_THIRD_CHOICE, "3rd Choice", 56},
    };
    for (const Choice& c : kChoices) {
        auto* b = new QRadioButton(QString::fromLatin1(c.text), this);
        SetControlId(b, c.id);
        du.Place(b, 138, c.y, 64, 12);
        choices->addButton(b, c.id);
    }
    // idClicked comes from clicks and not from setChecked, so checking Display All below does not
    // refill the combo and lose the song's key.
    connect(choices, &QButtonGroup::idClicked, this, [this](int id) { OnChoice(id); });

    auto* modeGroup = new QGroupBox(QStringLiteral("Major / Minor"), this);
    du.Place(modeGroup, 7, 78, 201, 29);
    // All the radio buttons are children of the dialog. Without a group of their own, Major and
    // Minor would not be exclusive apart from the key choices.
    m_pModes = new QButtonGroup(this);
    auto* major = new QRadioButton(QStringLiteral("Major"), this);
    SetControlId(major, IDC_MAJOR);
    du.Place(major, 15, 90, 60, 12);
    m_pModes->addButton(major, IDC_MAJOR);
    auto* minor = new QRadioButton(QStringLiteral("Minor"), this);
    SetControlId(minor, IDC_MINOR);
    du.Place(minor, 80, 90, 60, 12);
    m_pModes->addButton(minor, IDC_MINOR);

    // Made, never shown.
    auto* detect = new QPushButton(QStringLiteral("Auto Detect"), this);
    SetControlId(detect, IDC_AUTO_DETECT);
    du.Place(detect, 150, 89, 50, 14);
    detect->setVisible(false);
    connect(detect, &QPushButton::clicked, this, [this] { OnAutoDetect(); });

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, IDOK);
    ok->setDefault(true);
    du.Place(ok, 104, 115, 50, 14);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel, IDCANCEL);
    du.Place(cancel, 158, 115, 50, 14);
    connect(ok, &QPushButton::clicked, this, &CSetKeyDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSetKeyDlg::reject);

    CKeyList keys;
    GetAllKeys(keys);
    m_pCombo->Fill(keys);
    m_pCombo->SelectKey(m_nKey);
    choices->button(IDC_DISPLAY_ALL)->setChecked(true);
    m_pModes->button(m_nMode != 0 ? IDC_MINOR : IDC_MAJOR)->setChecked(true);
}

int CSetKeyDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CSetKeyDlg::OnChoice(int id)
{
    CKeyList keys;
    // For the other buttons the offset from IDC_FIRST_CHOICE, 0 for 1st Choice, tells DetectKeys
    // which choice to list, so the order of those ids matters.
    if (id == IDC_DISPLAY_ALL)
        GetAllKeys(keys);
    else
        DetectKeys(m_song, id - IDC_FIRST_CHOICE, keys);
    m_pCombo->Fill(keys);
    m_pCombo->setCurrentIndex(keys.empty() ? -1 : 0);
}

void CSetKeyDlg::OnAutoDetect()
{
    // The test below needs the key now shown in the combo, not the one from opening. The button it
    // checks reaches m_nMode at the next TakeValues.
    TakeValues();
    const bool minor = EndsOnRelativeMinorTonic(m_song, m_nKey);
    m_pModes->button(minor ? IDC_MINOR : IDC_MAJOR)->setChecked(true);
}

void CSetKeyDlg::TakeValues()
{
    // With nothing selected this stores -1, so a caller must be ready for that after OK.
    m_nKey = m_pCombo->GetSelectedKey();
    m_nMode = m_pModes->checkedId() == IDC_MAJOR ? 0 : 1;
}

void CSetKeyDlg::accept()
{
    TakeValues();
    QDialog::accept();
}
