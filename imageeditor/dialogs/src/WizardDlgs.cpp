/*
 * Shows the opening and closing dialogs of the wizard and keeps the setting that switches the
 * opening one off. The setting lives in the application profile under one section and value,
 * reached through IsWizardDisabled and SetWizardDisabled. The welcome dialog loads its check box
 * from there when it is built and writes it back when it is destroyed. The finish dialog stores
 * nothing and reports the user's choice through its result code.
 */
#include "screendialogs/WizardDlgs.h"

#include "core/IniFile.h"
#include "core/Profile.h"
#include "ui/ControlId.h"
#include "ui/DialogUnits.h"

#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <algorithm>

// Reads the setting as an integer, where nonzero means disabled. The query can also write: if the
// profile cannot be read or lacks the section, the value 1 is written first. The default of 0 in
// the final read covers a section that exists without the value.
int IsWizardDisabled(const std::string& profileName)
{
    CProfile profile(profileName);
    // The profile as it reads now: writes collected but not yet saved count.
    CIniFile ini;
    const bool hasSection = profile.ReadInto(ini) && ini.HasSection(screenwizard::kSection);
    if (!hasSection)
        profile.WriteProfileInt(screenwizard::kSection, screenwizard::kValue, 1);
    return profile.GetProfileInt(screenwizard::kSection, screenwizard::kValue, 0);
}

void SetWizardDisabled(const std::string& profileName, int value)
{
    CProfile(profileName).WriteProfileInt(screenwizard::kSection, screenwizard::kValue, value);
}

namespace {

// The wizard's picture: a phone beside a picture frame.
QPixmap WizardPicture(int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(QColor(236, 242, 250));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(60, 60, 80), 2));
    p.setBrush(QColor(210, 215, 230));
    // All main positions derive from the given size. For 240 x 300 the phone is 80 x 200 at (30,
    // 50) and its screen 64 x 100 at (38, 62).
    const int pw = width / 3, ph = height * 2 / 3;
    p.drawRoundedRect(QRect(width / 8, (height - ph) / 2, pw, ph), 8, 8);
    p.setBrush(QColor(120, 180, 240));
    p.drawRect(QRect(width / 8 + 8, (height - ph) / 2 + 12, pw - 16, ph / 2));
    p.setBrush(QColor(250, 220, 120));
    p.drawRect(QRect(width / 2 + 10, height / 4, width / 3, height / 2));
    p.setPen(QPen(QColor(40, 120, 200), 3));
    // Joins phone and frame. At width 240 the line runs from x 110 to 126 and stops 4 pixels short
    // of the frame at 130.
    p.drawLine(QPoint(width / 2 - 10, height / 2), QPoint(width / 2 + 6, height / 2));
    return pixmap;
}

} // namespace

CWelcomeWizardDlg::CWelcomeWizardDlg(const std::string& profileName, QWidget* parent)
    : QDialog(parent), m_profileName(profileName)
{
    setObjectName(QStringLiteral("Dialog541"));
    setWindowTitle(QStringLiteral("Easy Wizard"));
    const QSize size = CDialogUnits::For(this).ToPixels(QSize(350, 235));
    setFixedSize(size);
    auto* picture = new QLabel(this);
    SetControlId(picture, IDC_PICTURE);
    // Leaves 70 pixels under the picture for the separator line, the check box and the buttons.
    picture->setGeometry(12, 12, size.width() * 2 / 5, size.height() - 70);
    picture->setPixmap(WizardPicture(picture->width(), picture->height()));
    auto* picture2 = new QLabel(this);
    SetControlId(picture2, IDC_PICTURE2);
    // Shares the first picture's place but starts hidden, so the two do not overlap on screen.
    picture2->setGeometry(picture->geometry());
    picture2->hide();
    auto* text = new QLabel(QStringLiteral("You can create images very easily by using this wizard."), this);
    text->setWordWrap(true);
    // Starts 16 pixels right of the picture and ends about as far from the dialog's edge.
    text->setGeometry(picture->geometry().right() + 16, 24, size.width() - picture->geometry().right() - 32, 80);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(12, size.height() - 50, size.width() - 24, 2);
    m_pNoMore = new QCheckBox(QStringLiteral("Do not show this screen next time"), this);
    SetControlId(m_pNoMore, IDC_NO_MORE);
    m_pNoMore->setGeometry(12, size.height() - 38, size.width() / 2, 24);
    // On a profile without the section this call also creates the entry, see IsWizardDisabled.
    m_pNoMore->setChecked(IsWizardDisabled(m_profileName) != 0);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, 1);
    ok->setDefault(true);
    ok->setGeometry(size.width() - 200, size.height() - 40, 88, 28);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel, 2);
    cancel->setGeometry(size.width() - 100, size.height() - 40, 88, 28);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The check box is still alive here, because Qt deletes child widgets in the base class
// destructor, after this body has run. Saving here also covers closing by Escape or the title bar.
CWelcomeWizardDlg::~CWelcomeWizardDlg()
{
    // Whichever button closed it, the box's state is the choice.
    SetWizardDisabled(m_profileName, m_pNoMore->isChecked() ? 1 : 0);
}

CFinishWizardDlg::CFinishWizardDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Dialog542"));
    setWindowTitle(QStringLiteral("Finish Wizard"));
    const QSize size = CDialogUnits::For(this).ToPixels(QSize(218, 84));
    setFixedSize(size);
    auto* heading = new QLabel(QStringLiteral("Modifying image completed."), this);
    // font() returns a copy, so the bold version has to be set back on the label.
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setGeometry(12, 8, size.width() - 24, 22);
    const int buttonWidth = size.width() * 2 / 5;
    auto* write = new QPushButton(QStringLiteral("Write to Phone"), this);
    SetControlId(write, IDC_WRITE);
    // Auto-default is off for both buttons, so Enter does not trigger a transfer merely because a
    // button has the focus.
    write->setAutoDefault(false);
    write->setGeometry(12, 38, buttonWidth, 28);
    auto* writeText = new QLabel(QStringLiteral("Transfer image data to mobile phone."), this);
    writeText->setWordWrap(true);
    // The text column starts 20 pixels after the button width and ends 8 pixels before the right
    // edge.
    writeText->setGeometry(buttonWidth + 20, 36, size.width() - buttonWidth - 28, 34);
    auto* modify = new QPushButton(QStringLiteral("Modify This Image"), this);
    SetControlId(modify, IDC_MODIFY);
    modify->setAutoDefault(false);
    modify->setGeometry(12, 78, buttonWidth, 28);
    auto* modifyText = new QLabel(QStringLiteral("Modify this image before sending it to mobile phone."), this);
    modifyText->setWordWrap(true);
    modifyText->setGeometry(buttonWidth + 20, 76, size.width() - buttonWidth - 28, 34);
    // Ends with the control id as the result code, which lets the caller tell this choice from
    // "Modify This Image". That one ends as Rejected, the same result as Escape.
    connect(write, &QPushButton::clicked, this, [this] { done(IDC_WRITE); });
    connect(modify, &QPushButton::clicked, this, &QDialog::reject);
}
