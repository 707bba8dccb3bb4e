/*
 * Builds three small Qt dialogs from the values held in CMyLeadDlg and writes the user's choices
 * back on OK. A Show method has its Make method fill a dialog from the members, then hands it to
 * Run with a function that reads the widgets. Run executes the dialog, calls that function only
 * when it was confirmed, and deletes the dialog. Widgets are found again by object name, so a name
 * set in a Make method must match the one its Show method looks for. The runner that can replace
 * exec() is shared by all CMyLeadDlg objects.
 */
#include "screencontrol/LeadDlg.h"

#include "imaging/Effects.h"
#include "ui/QtText.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

#include <memory>

namespace leaddlg {

// One slot for the whole process, made on first use. An empty function in it means the dialogs run
// modally.
CMyLeadDlg::Runner& RunnerSlot()
{
    static CMyLeadDlg::Runner runner;
    return runner;
}

// A COLORREF keeps red in the low byte, so 0x000000FF is red; the channels are passed one by one
// because QColor takes them by position.
QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// A button that shows a colour and lets the user pick another.
QPushButton* ColourButton(QWidget* parent, const char* name, COLORREF c)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedSize(64, 22);
    // The property holds the chosen colour and the style sheet only shows it. ButtonColour reads
    // the property, so both must change together.
    auto paint = [b](const QColor& q) {
        b->setProperty("colour", q);
        b->setStyleSheet(QStringLiteral("background-color: %1").arg(q.name()));
    };
    paint(ToQColor(c));
    // paint is captured by copy because the local one is gone once this function returns. A
    // cancelled colour dialog gives an invalid colour, and the button then keeps its old one.
    QObject::connect(b, &QPushButton::clicked, b, [b, paint] {
        const QColor q = QColorDialog::getColor(b->property("colour").value<QColor>(), b);
        if (q.isValid())
            paint(q);
    });
    return b;
}

// name must be one given to ColourButton in the same dialog; the result of the search is used
// without a test.
COLORREF ButtonColour(QWidget* dialog, const char* name)
{
    const auto* b = dialog->findChild<QPushButton*>(QString::fromLatin1(name));
    const QColor q = b->property("colour").value<QColor>();
    return RGB(q.red(), q.green(), q.blue());
}

// The dialog frame: caption, a form and OK / Cancel with the table's texts.
QFormLayout* Frame(QDialog* d, const QString& caption, const QString& ok, const QString& cancel)
{
    d->setWindowTitle(caption);
    auto* outer = new QVBoxLayout(d);
    auto* form = new QFormLayout;
    // The form was made without a parent; adding it here hands it to the outer layout, and so to
    // the dialog.
    outer->addLayout(form);
    auto* buttons = new QDialogButtonBox(d);
    // The roles decide which signal the box sends, accepted or rejected. The object names let a
    // runner find the buttons whatever their texts are.
    buttons->addButton(ok, QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("ok"));
    buttons->addButton(cancel, QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("cancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    outer->addWidget(buttons);
    return form;
}

}  // namespace leaddlg

void CMyLeadDlg::SetRunner(Runner runner) { leaddlg::RunnerSlot() = std::move(runner); }

std::string CMyLeadDlg::Text(int32_t id) const
{
    // Without a text table a default CDialogTexts supplies the string.
    return m_pTexts ? m_pTexts->GetDlgString(id) : CDialogTexts().GetDlgString(id);
}

void CMyLeadDlg::ChangeRange(uint32_t flags, int* lo, int* hi)
{
    // Only the low byte picks the range: 0x40000080 gives 0x80, the mosaic, and so 1 to 256. Any
    // value other than hue or mosaic, 0 included, gets the wide range.
    if ((flags & 0xFF) == (kChangeHue & 0xFF)) {
        *lo = -180, *hi = 180;
    } else if ((flags & 0xFF) == (kChangeMosaic & 0xFF)) {
        *lo = 1, *hi = 256;
    } else {
        *lo = -1000, *hi = 1000;
    }
}

// Takes over the dialog and deletes it on return. take must run before that, as it reads the
// widgets; after a cancel it is not called and the members keep their values.
short CMyLeadDlg::Run(QDialog* dialog, const std::function<void()>& take)
{
    std::unique_ptr<QDialog> owned(dialog);
    const auto& runner = leaddlg::RunnerSlot();
    const bool ok = runner ? runner(*dialog) : dialog->exec() == QDialog::Accepted;
    if (!ok)
        return kCancelled;
    take();
    return kOk;
}

QDialog* CMyLeadDlg::MakeGradientDlg(QWidget* owner)
{
    auto* d = new QDialog(owner);
    QFormLayout* form = leaddlg::Frame(d, Cp932ToQString(Text(DLG_VX_GRADIENT_CAPTION)),
                                       Cp932ToQString(Text(DLG_STRING_OKSTR)), Cp932ToQString(Text(DLG_STRING_CANCELSTR)));
    form->addRow(Cp932ToQString(Text(DLG_VX_GRADIENT_START)), leaddlg::ColourButton(d, "start", m_start));
    form->addRow(Cp932ToQString(Text(DLG_VX_GRADIENT_END)), leaddlg::ColourButton(d, "end", m_end));
    auto* style = new QComboBox(d);
    style->setObjectName(QStringLiteral("style"));
    // The position in this list is the style number that ShowGradientDlg stores, so reordering the
    // entries would change what a stored number means.
    style->addItems({QStringLiteral("Left to right"), QStringLiteral("Top to bottom"), QStringLiteral("Diagonal down"),
                     QStringLiteral("Diagonal up"), QStringLiteral("Circles from the centre"),
                     QStringLiteral("Rectangles from the centre")});
    // A style outside the list is shown as the first entry; the member itself changes only on OK.
    style->setCurrentIndex(m_nGradientStyle >= 0 && m_nGradientStyle < GRADIENT_STYLE_COUNT ? m_nGradientStyle : 0);
    form->addRow(Cp932ToQString(Text(DLG_VX_GRADIENT_STYLE)), style);
    return d;
}

QDialog* CMyLeadDlg::MakeChangeDlg(QWidget* owner)
{
    auto* d = new QDialog(owner);
    int32_t caption = DLG_VX_CHANGE_BRIGHTNESS;
    // Flags that match no case keep the brightness caption, in line with the default range of
    // ChangeRange.
    switch (m_uiFlags & 0xFF) {
    case kChangeContrast & 0xFF: caption = DLG_VX_CHANGE_CONTRAST; break;
    case kChangeSaturation & 0xFF: caption = DLG_VX_CHANGE_SATURATION; break;
    case kChangeHue & 0xFF: caption = DLG_VX_CHANGE_HUE; break;
    case kChangeMosaic & 0xFF: caption = DLG_VX_CHANGE_MOSAIC; break;
    default: break;
    }
    QFormLayout* form = leaddlg::Frame(d, Cp932ToQString(Text(caption)), Cp932ToQString(Text(DLG_STRING_OKSTR)),
                                       Cp932ToQString(Text(DLG_STRING_CANCELSTR)));
    auto* value = new QSpinBox(d);
    value->setObjectName(QStringLiteral("value"));
    int lo = 0, hi = 0;
    ChangeRange(m_uiFlags, &lo, &hi);
    // The range must be set before the value: a new spin box goes from 0 to 99 and would cut 500
    // down to 99. The value is still held to the range, so 0 becomes 1 for the mosaic.
    value->setRange(lo, hi);
    value->setValue(m_nChange);
    form->addRow(Cp932ToQString(Text(DLG_VX_CHANGE_VALUE)), value);
    return d;
}

QDialog* CMyLeadDlg::MakeAngleDlg(QWidget* owner)
{
    auto* d = new QDialog(owner);
    // The low byte 2 is also the brightness flag of the change dialog, so the flags have a meaning
    // only together with the dialog they are used for.
    const bool shear = (m_uiFlags & 0xFF) == (kAngleShear & 0xFF);
    QFormLayout* form = leaddlg::Frame(d, Cp932ToQString(Text(shear ? DLG_VX_ANGLE_SHEAR : DLG_VX_ANGLE_ROTATE)),
                                       Cp932ToQString(Text(DLG_STRING_OKSTR)), Cp932ToQString(Text(DLG_STRING_CANCELSTR)));
    auto* angle = new QDoubleSpinBox(d);
    angle->setObjectName(QStringLiteral("angle"));
    angle->setDecimals(2);
    angle->setRange(shear ? -45.0 : -360.0, shear ? 45.0 : 360.0);
    // The member is in hundredths: 4550 is shown as 45.50. For shear, 6000 would be held to 45.00.
    angle->setValue(m_nAngle / 100.0);
    form->addRow(Cp932ToQString(Text(DLG_VX_ANGLE_VALUE)), angle);
    // One check box serves both dialogs: for shear it means horizontal, for rotate that the frame
    // grows.
    auto* flag = new QCheckBox(Cp932ToQString(Text(shear ? DLG_VX_ANGLE_HORIZONTAL : DLG_VX_ANGLE_RESIZE)), d);
    flag->setObjectName(QStringLiteral("flag"));
    flag->setChecked(m_nAngleFlag != 0);
    form->addRow(QString(), flag);
    return d;
}

short CMyLeadDlg::ShowGradientDlg(QWidget* owner)
{
    QDialog* d = MakeGradientDlg(owner);
    // d stays valid inside the function because Run deletes the dialog only after calling it.
    return Run(d, [&] {
        m_start = leaddlg::ButtonColour(d, "start");
        m_end = leaddlg::ButtonColour(d, "end");
        m_nGradientStyle = d->findChild<QComboBox*>(QStringLiteral("style"))->currentIndex();
    });
}

short CMyLeadDlg::ShowChangeDlg(QWidget* owner)
{
    QDialog* d = MakeChangeDlg(owner);
    return Run(d, [&] { m_nChange = d->findChild<QSpinBox*>(QStringLiteral("value"))->value(); });
}

short CMyLeadDlg::ShowAngleDlg(QWidget* owner)
{
    QDialog* d = MakeAngleDlg(owner);
    return Run(d, [&] {
        // Rounds instead of cutting off: 0.29 * 100 comes out just below 29 in floating point and
        // would otherwise be stored as 28.
        m_nAngle = int(std::lround(d->findChild<QDoubleSpinBox*>(QStringLiteral("angle"))->value() * 100));
        m_nAngleFlag = d->findChild<QCheckBox*>(QStringLiteral("flag"))->isChecked() ? 1 : 0;
    });
}
