/*
 * Provides two dialogs for an image, one for colour depth and dithering and one for a new width
 * and height. Both place their controls in dialog units, share a helper for OK and Cancel, and
 * check the choice in accept before closing. In the size dialog, edits and scroll bars lead to
 * SetValue, which stores one side, moves its bar and, while the ratio is kept, derives the other
 * side from the starting size. Signal blockers and a brief clearing of m_bKeepRatio stop the
 * controls from answering each other in a loop.
 */
#include "screendialogs/ImageDialogs.h"

#include "ui/ControlId.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBox.h"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <cstdio>

namespace {

// Cancel sits 18 units below OK. Both slots are virtual in QDialog, so OK reaches the accept of
// the dialog passed in.
QPushButton* AddScreenDialogButtons(QDialog* dlg, const CDialogUnits& du, int x, int y)
{
    auto* ok = new QPushButton(QStringLiteral("OK"), dlg);
    SetControlId(ok, 1);
    ok->setDefault(true);
    du.Place(ok, x, y, 50, 14);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dlg);
    SetControlId(cancel, 2);
    du.Place(cancel, x, y + 18, 50, 14);
    QObject::connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    return ok;
}

// MulDiv: a * b / c rounded to the nearest, halves away from zero.
int ScreenMulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    // The product is formed in 64 bits, since two int factors can exceed the range of int.
    const long long p = static_cast<long long>(a) * b;
    // Works on magnitudes, adds half the divisor before dividing and puts the sign back
    // afterwards: 5 * 3 / 2 gives (15 + 1) / 2 = 8, and -5 * 3 / 2 gives -8.
    const long long q = (p >= 0) == (c > 0) ? (std::llabs(p) + std::llabs(c) / 2) / std::llabs(c)
                                            : -((std::llabs(p) + std::llabs(c) / 2) / std::llabs(c));
    return static_cast<int>(q);
}

} // namespace

// ---- colour depth ----

CColorDepthDlg::CColorDepthDlg(int depth, int maximum, bool dither, bool australian, QWidget* parent)
    : QDialog(parent), m_nDepth(std::min(depth, maximum)), m_nMaximum(maximum), m_bDither(dither)
{
    setObjectName(QStringLiteral("Dialog501"));
    setWindowTitle(QString::fromLatin1(australian ? "Colour Depth" : "Color Depth"));
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 230, 150);
    auto* group = new QGroupBox(QString::fromLatin1(australian ? "Colour Depth" : "Color Depth"), this);
    SetControlId(group, IDC_GROUP);
    du.Place(group, 7, 7, 100, 100);
    // Labels are matched to kRadios by position, so both arrays must follow its order and have an
    // entry for each of its rows.
    static const char* const us[] = {"Mono Gradation-2", "16 Colors", "256 Colors", "4096 Color", "65536 Colors",
                                     "16000000 Colors"};
    static const char* const au[] = {"Mono Gradation-2", "16 Colours", "256 Colours", "4096 Colours",
                                     "65536 Colours", "16000000 Colours"};
    // All the radios are children of the dialog, not of the group boxes, and Qt makes sibling
    // radios exclusive. Without this group, choosing a dithering option would clear the depth. The
    // two dithering radios stay outside it and exclude each other.
    auto* depthGroup = new QButtonGroup(this);
    int i = 0;
    for (const DepthRadio& r : kRadios) {
        auto* radio = new QRadioButton(QString::fromLatin1(australian ? au[i] : us[i]), this);
        SetControlId(radio, r.id);
        du.Place(radio, 14, 20 + 14 * i, 88, 12);
        // m_nDepth was limited to the maximum in the initializer list, so the radio checked here
        // is always one of the enabled ones.
        radio->setChecked(r.bits == m_nDepth);
        radio->setEnabled(r.bits <= m_nMaximum);
        depthGroup->addButton(radio);
        ++i;
    }
    auto* ditherBox = new QGroupBox(QStringLiteral("Dithering"), this);
    du.Place(ditherBox, 114, 7, 110, 44);
    m_pDitherOn = new QRadioButton(QStringLiteral("Enable Dithering"), this);
    SetControlId(m_pDitherOn, IDC_DITHER_ON);
    du.Place(m_pDitherOn, 121, 20, 98, 12);
    m_pDitherOff = new QRadioButton(QStringLiteral("Disable Dithering"), this);
    SetControlId(m_pDitherOff, IDC_DITHER_OFF);
    du.Place(m_pDitherOff, 121, 34, 98, 12);
    (dither ? m_pDitherOn : m_pDitherOff)->setChecked(true);
    auto* note = new QLabel(QStringLiteral("Sometimes, you can not transfer a file to a mobile phone because of the "
                                           "file size is exceeding the acceptable file size.  Meanwhile you can "
                                           "decrease the color depth, the file size will be decreased accordingly."),
                            this);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    note->setObjectName(QStringLiteral("DepthNote"));
    du.Place(note, 114, 56, 110, 56);
    // The buttons must exist before the height correction below, which finds them by id to move
    // them.
    AddScreenDialogButtons(this, du, 174, 114);
    // The whole note shows in the dialog's font: it grows downwards, and the buttons below it
    // and the dialog with it, when the text takes more lines than its place holds.
    if (const int extra = note->heightForWidth(note->width()) - note->height(); extra > 0) {
        note->resize(note->width(), note->height() + extra);
        for (const int id : {1, 2})
            if (QWidget* button = FindControl(this, id))
                button->move(button->x(), button->y() + extra);
        resize(width(), height() + extra);
    }
}

// Gives null when the id is not found or belongs to another kind of widget.
QRadioButton* CColorDepthDlg::Radio(int id) const
{
    return qobject_cast<QRadioButton*>(FindControl(this, id));
}

// Takes the bit count from the table row of the checked radio. With no radio checked, nothing is
// stored and the dialog stays open.
void CColorDepthDlg::accept()
{
    for (const DepthRadio& r : kRadios) {
        if (QRadioButton* radio = Radio(r.id); radio && radio->isChecked()) {
            m_nDepth = r.bits;
            m_bDither = m_pDitherOn->isChecked();
            QDialog::accept();
            return;
        }
    }
}

// ---- image size ----

CImageSizeDlg::CImageSizeDlg(int width, int height, QWidget* parent)
    : QDialog(parent), m_nWidth(width), m_nHeight(height), m_nStartWidth(width), m_nStartHeight(height)
{
    setObjectName(QStringLiteral("Dialog533"));
    setWindowTitle(QStringLiteral("Change Image Size"));
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 200, 76);
    // Each row holds the addresses of the member pointers it fills, so one loop can build both
    // lines of controls.
    const struct {
        const char* label;
        int y, editId, barId;
        QLineEdit** edit;
        QScrollBar** bar;
        int value;
    } rows[] = {{"Width:", 9, IDC_WIDTH, IDC_WIDTH_BAR, &m_pWidthEdit, &m_pWidthBar, width},
                {"Height:", 27, IDC_HEIGHT, IDC_HEIGHT_BAR, &m_pHeightEdit, &m_pHeightBar, height}};
    for (const auto& row : rows) {
        auto* label = new QLabel(QString::fromLatin1(row.label), this);
        du.Place(label, 7, row.y + 2, 30, 10);
        auto* edit = new QLineEdit(QString::number(row.value), this);
        SetControlId(edit, row.editId);
        edit->setMaxLength(4);
        du.Place(edit, 40, row.y, 30, 13);
        auto* bar = new QScrollBar(Qt::Horizontal, this);
        SetControlId(bar, row.barId);
        bar->setRange(1, kMaxSize);
        bar->setSingleStep(10);
        bar->setPageStep(100);
        // Only the bar is limited to its range. The edit and the stored size keep a larger
        // starting value, which accept then refuses.
        bar->setValue(std::clamp(row.value, 1, kMaxSize));
        du.Place(bar, 74, row.y + 1, 60, 11);
        *row.edit = edit;
        *row.bar = bar;
    }
    m_pKeepRatio = new QCheckBox(QStringLiteral("&Fix Horizontal/Vertical Ratio"), this);
    SetControlId(m_pKeepRatio, IDC_KEEP_RATIO);
    m_pKeepRatio->setChecked(true);
    du.Place(m_pKeepRatio, 7, 50, 130, 12);
    AddScreenDialogButtons(this, du, 143, 7);
    // Connected after the controls are filled, so the starting values do not trigger any
    // recalculation.
    connect(m_pWidthEdit, &QLineEdit::textChanged, this, [this] { OnEditChanged(true); });
    connect(m_pHeightEdit, &QLineEdit::textChanged, this, [this] { OnEditChanged(false); });
    connect(m_pWidthBar, &QScrollBar::valueChanged, this, [this](int v) { OnScrolled(true, v); });
    connect(m_pHeightBar, &QScrollBar::valueChanged, this, [this](int v) { OnScrolled(false, v); });
    connect(m_pKeepRatio, &QCheckBox::toggled, this, [this](bool on) { OnKeepRatio(on); });
}

void CImageSizeDlg::SetValue(bool width, int value, bool follow)
{
    (width ? m_nWidth : m_nHeight) = value;
    QScrollBar* bar = width ? m_pWidthBar : m_pHeightBar;
    if (bar->value() != value) {
        // Without the blocker, the bar's valueChanged would come back through OnScrolled and
        // rewrite the edit while the user is typing in it.
        const QSignalBlocker block(bar);
        bar->setValue(value);
    }
    if (!follow || !m_bKeepRatio)
        return;
    // Always derived from the starting size, not the current one, so rounding errors do not add up
    // over many changes. Starting at 200 by 100, a width of 75 gives 75 * 100 / 200 = 37.5,
    // rounded to 38.
    const int other = width ? ScreenMulDiv(value, m_nStartHeight, m_nStartWidth)
                            : ScreenMulDiv(value, m_nStartWidth, m_nStartHeight);
    // The other edit's own change must not compute back.
    m_bKeepRatio = false;
    QLineEdit* otherEdit = width ? m_pHeightEdit : m_pWidthEdit;
    // A changed text runs OnEditChanged for the other side, which stores a limited value. The
    // assignment that follows puts the full result back, so accept can still refuse a side above
    // kMaxSize.
    otherEdit->setText(QString::number(other));
    (width ? m_nHeight : m_nWidth) = other;
    QScrollBar* otherBar = width ? m_pHeightBar : m_pWidthBar;
    {
        const QSignalBlocker block(otherBar);
        otherBar->setValue(std::clamp(other, 1, kMaxSize));
    }
    // Can be set to true without saving the old state, because this point is reached only when it
    // was true.
    m_bKeepRatio = true;
}

void CImageSizeDlg::OnEditChanged(bool width)
{
    QLineEdit* edit = width ? m_pWidthEdit : m_pHeightEdit;
    const QString text = edit->text();
    // An empty edit is normal while a number is being retyped, so the last value stays in force.
    if (text.isEmpty())
        return;
    bool ok = false;
    int value = text.toInt(&ok);
    // Text that is not a number counts as 1, and the clamp below raises 0 to 1 as well.
    if (!ok)
        value = 1;
    value = std::clamp(value, 1, kMaxSize);
    const QString shown = QString::number(value);
    if (shown != text) {
        // Read before setText, which moves the cursor to the end. selectionEnd is -1 without a
        // selection, and then the cursor position counts. When "007" becomes "7", the caret is
        // limited to position 1.
        const int caret = edit->selectionEnd() >= 0 ? edit->selectionEnd() : edit->cursorPosition();
        const QSignalBlocker block(edit);
        edit->setText(shown);
        edit->setCursorPosition(std::min(int(caret), int(shown.size())));
    }
    SetValue(width, value, true);
}

void CImageSizeDlg::OnScrolled(bool width, int value)
{
    QLineEdit* edit = width ? m_pWidthEdit : m_pHeightEdit;
    {
        // Blocked so that the new text does not run OnEditChanged; SetValue is called once, from
        // here.
        const QSignalBlocker block(edit);
        edit->setText(QString::number(value));
    }
    SetValue(width, value, true);
}

void CImageSizeDlg::OnKeepRatio(bool on)
{
    m_bKeepRatio = on;
    // Switching the ratio on keeps the current width and adjusts the height to it.
    if (on)
        SetValue(true, m_nWidth, true);
}

void CImageSizeDlg::accept()
{
    const struct {
        int value;
        const char* text;
    } checks[] = {{m_nWidth, "Exceeding Width\nIt cannot be wider than %d."},
                  {m_nHeight, "Exceeding Height\nIt cannot be higher than %d."}};
    for (const auto& c : checks) {
        // A side below 1 keeps the dialog open without a message. Width is checked first, so at
        // most one message appears even if both sides are too large.
        if (c.value < 1)
            return;
        if (c.value > kMaxSize) {
            char text[128];
            // Each text in the table must contain exactly one %d, since it serves as the format
            // string for this single argument.
            std::snprintf(text, sizeof text, c.text, kMaxSize);
            VxMessageBox(text, MB_OK | MB_ICONEXCLAMATION, this);
            return;
        }
    }
    QDialog::accept();
}
