/*
 * Builds four small mail dialogs: two carry a test that picks mails, one chooses a date format and
 * one takes a folder name. The two filters load their last settings from the profile while they
 * are built, and IsMatch answers from members, not from the controls. In each dialog accept()
 * moves the control values into members. Where input is checked, a failed check returns before the
 * base accept(), so the dialog stays open and the members keep their earlier values.
 */
#include "mailwindow/MailFilterDlgs.h"

#include "common/HistoryComboBox.h"
#include "core/CodePage.h"
#include "core/Profile.h"
#include "mailstore/FolderTree.h"
#include "mailstore/MailRecord.h"
#include "ui/ControlId.h"
#include "ui/MessageBox.h"
#include "ui/QtText.h"
#include "ui/Cp932Text.h"
#include "vxext/VxEmailUtil.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

namespace {

// OK and Cancel at the bottom; the dialog, titled by now, keeps the width its whole title needs.
QPushButton* AddFilterButtons(QDialog* dlg, QBoxLayout* layout)
{
    dlg->setMinimumWidth(VxTitleMinimumWidth(*dlg));
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
    layout->addWidget(box);
    // QDialog::accept is virtual, so this connection reaches the accept() of the derived dialog
    // and its checks.
    QObject::connect(box, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    return box->button(QDialogButtonBox::Ok);
}

bool ContainsBytes(const std::string& haystack, const std::string& needle)
{
    // A match on character boundaries is a byte match too: the plain byte search rules most
    // mails out before the character walk.
    if (haystack.find(needle) == std::string::npos)
        return false;
    // A CP932 second byte can equal an ASCII letter: the pair 0x83 0x41 ends in the byte of "A". A
    // byte hit may therefore start inside a character, and only this walk settles it.
    return cp932::Find(haystack, needle) != std::string::npos;
}

} // namespace

// --- Search Mail Data ---

CFindMailDlg::CFindMailDlg(CProfile& profile, QWidget* parent) : CMailFilterDlg(parent), m_profile(profile)
{
    setWindowTitle(QStringLiteral("Search Mail Data"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Search text:"), this));
    m_pWhat = new CHistoryComboBox(10, this);
    m_pWhat->setEditable(true);
    m_pWhat->SetTextLimit(kTextLimit);
    SetControlId(m_pWhat, IDC_WHAT);
    layout->addWidget(m_pWhat);
    m_pAddress = new QCheckBox(QStringLiteral("Recipient/Sender"), this);
    SetControlId(m_pAddress, IDC_WHERE_ADDRESS);
    m_pSubject = new QCheckBox(QStringLiteral("Subject"), this);
    SetControlId(m_pSubject, IDC_WHERE_SUBJECT);
    m_pSubject->hide();  // hidden by the template
    m_pBody = new QCheckBox(QStringLiteral("Text Body"), this);
    SetControlId(m_pBody, IDC_WHERE_BODY);
    layout->addWidget(m_pAddress);
    layout->addWidget(m_pSubject);
    layout->addWidget(m_pBody);
    m_pOk = AddFilterButtons(this, layout);

    // Opening: history (item 0 selected), flags and text from the profile.
    const std::string history = std::string(kSection) + "\\WhatsHistory";
    m_pWhat->LoadHistory(m_profile, history);
    if (m_pWhat->count() > 0)
        m_pWhat->setCurrentIndex(0);
    m_bWhereAddress = m_profile.GetProfileInt(kSection, "WhereAddress", 0) != 0;
    m_bWhereSubject = m_profile.GetProfileInt(kSection, "WhereSubject", 0) != 0;
    m_bWhereBody = m_profile.GetProfileInt(kSection, "WhereBody", 1) != 0;
    // The edit text serves as the default when no "What" value was saved. At this point it is
    // history item 0, if there is one, so this line has to stay after LoadHistory and the index
    // change.
    m_strWhat = m_profile.GetProfileString(kSection, "What", m_pWhat->GetWindowText());
    m_pAddress->setChecked(m_bWhereAddress);
    m_pSubject->setChecked(m_bWhereSubject);
    m_pBody->setChecked(m_bWhereBody);
    m_pWhat->SetWindowText(m_strWhat);

    // Connected only after the stored values are in place, so the explicit call below does the
    // first update once, with every control set.
    for (QCheckBox* b : {m_pAddress, m_pSubject, m_pBody})
        QObject::connect(b, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    QObject::connect(m_pWhat, &QComboBox::editTextChanged, this, [this] { UpdateControls(); });
    UpdateControls();
}

// OK needs some text and at least one ticked place. The hidden Subject box counts too, with the
// state the profile gave it.
void CFindMailDlg::UpdateControls()
{
    const bool flag = m_pAddress->isChecked() || m_pSubject->isChecked() || m_pBody->isChecked();
    m_pOk->setEnabled(flag && !m_pWhat->GetWindowText().empty());
}

// Every check comes before the first assignment, so refused input changes neither the members nor
// the profile. The criteria are then saved for the next opening and also stay in the members for
// IsMatch.
void CFindMailDlg::accept()
{
    std::string text;
    if (!m_pWhat->GetStorableText(text, vxtext::TextUse::UsedHere))
        return;
    const bool address = m_pAddress->isChecked(), subject = m_pSubject->isChecked(), body = m_pBody->isChecked();
    if (text.empty() || !(address || subject || body))
        return;
    m_strWhat = text;
    m_bWhereAddress = address;
    m_bWhereSubject = subject;
    m_bWhereBody = body;
    m_pWhat->AddString(text);
    (void)m_pWhat->SaveHistory(m_profile, std::string(kSection) + "\\WhatsHistory");
    m_profile.WriteProfileInt(kSection, "WhereAddress", address ? 1 : 0);
    m_profile.WriteProfileInt(kSection, "WhereSubject", subject ? 1 : 0);
    m_profile.WriteProfileInt(kSection, "WhereBody", body ? 1 : 0);
    m_profile.WriteProfileString(kSection, "What", text);
    CMailFilterDlg::accept();
}

// The ticked places are joined by "or", and the first hit ends the search. An empty text matches
// no mail; without that test a byte search for it would succeed in every field.
bool CFindMailDlg::IsMatch(const CMailRecord& mail) const
{
    if (m_strWhat.empty())
        return false;
    const CInetMailMsg& m = mail.m_mail;
    if (m_bWhereAddress) {
        for (const std::string* field : {&m.GetFrom(), &m.GetTo(), &m.GetCc(), &m.GetBcc()})
            if (ContainsBytes(*field, m_strWhat))
                return true;
    }
    if (m_bWhereSubject && ContainsBytes(m.GetSubject(), m_strWhat))
        return true;
    return m_bWhereBody && ContainsBytes(m.GetBody(), m_strWhat);
}

// --- Display List ---

CLoveLoveDlg::CLoveLoveDlg(CProfile& profile, QWidget* parent) : CMailFilterDlg(parent), m_profile(profile)
{
    setWindowTitle(QStringLiteral("Display List"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Display all correspondings with particular recipient"), this));
    auto* form = new QFormLayout;
    m_pSpan = new QSpinBox(this);
    m_pSpan->setRange(0, 99999);
    SetControlId(m_pSpan, IDC_SPAN);
    m_pAddress = new CHistoryComboBox(10, this);
    m_pAddress->setEditable(true);
    m_pAddress->SetTextLimit(kTextLimit);
    SetControlId(m_pAddress, IDC_ADDRESS);
    form->addRow(QStringLiteral("Days:"), m_pSpan);
    form->addRow(QStringLiteral("Address:"), m_pAddress);
    layout->addLayout(form);
    m_pOk = AddFilterButtons(this, layout);

    m_nSpan = m_profile.GetProfileInt(kSection, "Span", kDefaultSpan);
    // The member keeps the raw profile value while the spin box shows it within its range: a
    // stored 120000 appears as 99999. accept() reads the number back from the box.
    m_pSpan->setValue(std::clamp(m_nSpan, 0, 99999));
    m_pAddress->LoadHistory(m_profile, std::string(kSection) + "\\AddressHistory");
    // Selecting item 0 puts it in the edit field, so the address comes back through the history;
    // unlike the span it has no profile value of its own.
    if (m_pAddress->count() > 0)
        m_pAddress->setCurrentIndex(0);
    QObject::connect(m_pAddress, &QComboBox::editTextChanged, this, [this] { UpdateControls(); });
    UpdateControls();
}

void CLoveLoveDlg::UpdateControls() { m_pOk->setEnabled(!m_pAddress->GetWindowText().empty()); }

void CLoveLoveDlg::accept()
{
    std::string text;
    if (!m_pAddress->GetStorableText(text, vxtext::TextUse::UsedHere))
        return;
    if (text.empty())
        return;
    m_strAddress = text;
    m_nSpan = m_pSpan->value();
    m_pAddress->AddString(text);
    (void)m_pAddress->SaveHistory(m_profile, std::string(kSection) + "\\AddressHistory");
    m_profile.WriteProfileInt(kSection, "Span", m_nSpan);
    CMailFilterDlg::accept();
}

// A mail passes when it is recent enough and any one of its four address fields holds the wanted
// address. A span of 0 switches the date limit off.
bool CLoveLoveDlg::IsMatch(const CMailRecord& mail) const
{
    if (m_nSpan > 0) {
        // A nonzero m_now takes the place of the system clock, which fixes the day the ages are
        // counted from.
        const std::time_t now = m_now ? m_now : std::time(nullptr);
        const std::time_t when = mail.m_mail.GetDate().GetTime();
        // Whole days are compared, as the division drops the remainder. With a span of 7, a mail 7
        // days and 23 hours old gives 7 and stays, while one 8 days old is left out. A time of -1
        // is not measured at all, so such a mail still goes on to the address test.
        if (when != -1 && (now - when) / 86400 > m_nSpan)
            return false;
    }
    // Both sides are cut down to the bare address and lowered in ASCII, so a display name or
    // letter case does not prevent a match. A field may list several addresses, hence the split
    // below.
    const std::string wanted = cp932::ToLowerAscii(CVxEmailUtil::ParseMailAddress(m_strAddress).address);
    const CInetMailMsg& m = mail.m_mail;
    for (const std::string* field : {&m.GetFrom(), &m.GetTo(), &m.GetCc(), &m.GetBcc()})
        for (const std::string& part : CVxEmailUtil::SplitEmailAddress(*field))
            if (cp932::ToLowerAscii(CVxEmailUtil::ParseMailAddress(part).address) == wanted)
                return true;
    return false;
}

// --- Display Format for Date and Time ---

CDateTimeFormatDlg::CDateTimeFormatDlg(QWidget* parent) : CResizeDlgBase(parent)
{
    setWindowTitle(QStringLiteral("Display Format for Date and Time"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select one display format."), this));
    const char* texts[3] = {"2002/01/01 09:09 (&1)", "2002/01/01 09:09 (&2)", "02/01/01 09:09 (&3)"};
    for (int i = 0; i < 3; ++i) {
        m_pButtons[i] = new QRadioButton(QString::fromUtf8(texts[i]), this);
        // The three buttons take consecutive control ids, so IDC_FORMAT + 1 and IDC_FORMAT + 2
        // must stay free for them.
        SetControlId(m_pButtons[i], IDC_FORMAT + i);
        layout->addWidget(m_pButtons[i]);
    }
    AddFilterButtons(this, layout);
}

// A value outside 0 to 2 is stored but ticks no button. If the user then picks none, accept()
// leaves that value as it is.
void CDateTimeFormatDlg::SetFormat(int format)
{
    m_nFormat = format;
    if (format >= 0 && format < 3)
        m_pButtons[format]->setChecked(true);
}

void CDateTimeFormatDlg::accept()
{
    for (int i = 0; i < 3; ++i)
        if (m_pButtons[i]->isChecked())
            m_nFormat = i;
    CResizeDlgBase::accept();
}

// --- Folder Name ---

CFolderNameDlg::CFolderNameDlg(QWidget* parent) : CResizeDlgBase(parent)
{
    setWindowTitle(QStringLiteral("Folder Name"));
    auto* layout = new QVBoxLayout(this);
    m_pName = new QLineEdit(this);
    m_pName->setMaxLength(kMaxName);
    SetControlId(m_pName, IDC_NAME);
    layout->addWidget(m_pName);
    m_pOk = AddFilterButtons(this, layout);
    QObject::connect(m_pName, &QLineEdit::textChanged, this,
                     [this] { m_pOk->setEnabled(!m_pName->text().isEmpty()); });
    // An empty new field sends no textChanged, so OK has to be switched off by hand. A later
    // SetName with a non-empty name raises the signal and switches it on.
    m_pOk->setEnabled(false);
}

void CFolderNameDlg::SetName(const std::string& name)
{
    m_strName = name;
    m_pName->setText(Cp932ToQString(name));
}

void CFolderNameDlg::accept()
{
    std::string name;
    if (m_pName->text().isEmpty() || !vxtext::ToCp932OrRefuse(m_pName->text(), name, this, m_pName))
        return;
    // The name is tested in its CP932 form, the same bytes that are kept in m_strName, so the
    // conversion has to come first.
    if (!CMailFolderTree::IsValidFolderName(name)) {
        VxMessageBox(IDS_BAD_LETTERS, MB_OK | MB_ICONEXCLAMATION, this);
        return;
    }
    m_strName = name;
    CResizeDlgBase::accept();
}
