/*
 * Lets the user choose the background colours of Sundays, Saturdays, holidays and weekdays. The
 * panel holds four swatches with their swap and reset buttons, and the dialog sets a colour list,
 * field and bar beside it. A pick in one of those windows comes back through a notify callback,
 * passes through m_color and lands in a swatch as RGB. Panel and dialog read the profile when
 * built and write it when destroyed, so the choices are kept whichever button closes the dialog.
 */
#include "calendarviews/BackgroundColorDlg.h"

#include "calendarviews/ScheduleColumnSet.h"
#include "core/Profile.h"
#include "ui/ControlId.h"
#include "ui/DialogUnits.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>

namespace {

const char* const kBgColourProgram = CScheduleColumnSet::kProfileName;

// One set of options goes to the list, the field and the bar, so the three agree. colourTemplateId
// is filled for each lcid, unlike OnSwatchClicked, which passes 0 unless the lcid is the
// Australian one.
CColorWndOptions CalendarColourOptions(int lcid)
{
    CColorWndOptions o;
    o.australian = lcid == CDayColorPanel::kAustralianLcid;
    o.colourTemplateId = CDayColorPanel::kColourTemplate;
    o.pickerCursorId = 140;
    return o;
}

// Position and size are in dialog units. AlignTop is added here, so callers pass just the
// horizontal part.
QLabel* PanelLabel(QWidget* parent, const CDialogUnits& du, const char* text, int x, int y, int cx, int cy,
                   Qt::Alignment align = Qt::AlignLeft)
{
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setAlignment(align | Qt::AlignTop);
    du.Place(l, x, y, cx, cy);
    return l;
}

void HideAndDisable(QWidget* w)
{
    w->hide();
    w->setEnabled(false);
}

void ShowAndEnable(QWidget* w, bool on)
{
    w->setVisible(on);
    w->setEnabled(on);
}

} // namespace

// ---- CDayColorPanel ----

CDayColorPanel::CDayColorPanel(int lcid, QWidget* parent) : QWidget(parent), m_nLcid(lcid)
{
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 162, 68);
    // Builds one swatch with its caption and handlers. The caption is 34 units wide and starts 6
    // to the left of the 22 unit button, so both share a centre: at x = 7 the button spans 7 to
    // 29, the caption 1 to 35, and the middle is 18.
    const auto swatch = [&](int id, COLORREF c, CColorButton* partner, int x, const char* label) {
        auto* b = new CColorButton(c, partner, this);
        SetControlId(b, id);
        du.Place(b, x, 7, 22, 27);
        PanelLabel(this, du, label, x - 6, 36, 34, 9, Qt::AlignHCenter);
        connect(b, &QAbstractButton::clicked, this, [this, b] { OnSwatchClicked(b); });
        // Selection follows the focus, so tabbing to a swatch makes it the target of
        // SetSelectedColor.
        b->onFocusIn = [this](CColorButton& self) {
            if (!self.IsSelected())
                SelectOnly(&self);
        };
        return b;
    };
    // Sunday has to exist before Saturday, which receives it as its partner button.
    m_sunday = swatch(IDC_SUNDAY, kSundayDefault, nullptr, 7, "Sunday");
    m_saturday = swatch(IDC_SATURDAY, kSaturdayDefault, m_sunday, 40, "Saturday");
    m_holiday = swatch(IDC_HOLIDAY, kHolidayDefault, nullptr, 77, "Holiday");
    m_weekdays = swatch(IDC_WEEKDAYS, kWeekdaysDefault, nullptr, 112, "Weekdays");

    auto* swap = new CColorSwapButton(this);
    SetControlId(swap, IDC_SWAP);
    du.Place(swap, 30, 7, 9, 11);
    connect(swap, &QAbstractButton::clicked, this, [this] { OnSwap(); });
    // The swap button is created after the four swatches and would come after them in the tab
    // order. These calls put it between Sunday and Saturday, where it is drawn.
    QWidget::setTabOrder(m_sunday, swap);
    QWidget::setTabOrder(swap, m_saturday);

    PanelLabel(this, du, "Click", 13, 56, 20, 9);
    auto* reset = new CColorResetButton(kSundayDefault, kSaturdayDefault, this);
    SetControlId(reset, IDC_RESET);
    du.Place(reset, 33, 49, 22, 15);
    connect(reset, &QAbstractButton::clicked, this, [this] { OnReset(); });
    const bool colour = m_nLcid == kAustralianLcid;
    m_resetLabel = PanelLabel(this, du, colour ? kResetLabelColour : kResetLabel, 59, 56, 100, 9);
    SetControlId(m_resetLabel, IDC_RESET_LABEL);

    // The default handed to the profile is the colour the button already has, so a missing entry
    // keeps the built-in colour.
    const CProfile profile(kBgColourProgram);
    for (CColorButton* b : {m_sunday, m_saturday, m_holiday, m_weekdays}) {
        const char* name = b == m_sunday ? "Sun" : b == m_saturday ? "Sat" : b == m_holiday ? "Holiday" : "Normal";
        b->SetColor(static_cast<COLORREF>(profile.GetProfileInt(kSection, name, static_cast<int>(b->GetColor()))));
    }
    // SetSelectedColor expects exactly one selected swatch, so the panel starts with one.
    m_sunday->SetSelected(true);
}

// The swatches are child widgets that QWidget's destructor deletes after this body, so their
// colours can still be read here.
CDayColorPanel::~CDayColorPanel()
{
    WriteProfile();
}

// The key names must stay the same as those in the constructor, or stored colours are no longer
// found.
void CDayColorPanel::WriteProfile() const
{
    CProfile profile(kBgColourProgram);
    profile.WriteProfileInt(kSection, "Sun", static_cast<int>(GetSundayColor()));
    profile.WriteProfileInt(kSection, "Sat", static_cast<int>(GetSaturdayColor()));
    profile.WriteProfileInt(kSection, "Holiday", static_cast<int>(GetHolidayColor()));
    profile.WriteProfileInt(kSection, "Normal", static_cast<int>(GetWeekdaysColor()));
}

// Searches the four swatches alone, so the id of the swap or reset button also gives null.
CColorButton* CDayColorPanel::Swatch(int id) const
{
    for (CColorButton* b : {m_sunday, m_saturday, m_holiday, m_weekdays})
        if (GetControlId(b) == id)
            return b;
    return nullptr;
}

// Deselects the other three in the same pass. A null swatch would leave none selected.
void CDayColorPanel::SelectOnly(CColorButton* swatch)
{
    for (CColorButton* b : {m_sunday, m_saturday, m_holiday, m_weekdays})
        b->SetSelected(b == swatch);
}

// Colours the single selected swatch. With none or several selected it falls back to Sunday and
// repairs the selection first. The parent is not notified from here.
void CDayColorPanel::SetSelectedColor(COLORREF c)
{
    CColorButton* selected = nullptr;
    int count = 0;
    for (CColorButton* b : {m_sunday, m_saturday, m_holiday, m_weekdays})
        if (b->IsSelected()) {
            selected = b;
            ++count;
        }
    if (count != 1) {
        selected = m_sunday;
        SelectOnly(m_sunday);
    }
    selected->SetColor(c);
}

// A cancelled chooser leaves the colour alone and sends no notification, but the clicked swatch
// still gets the focus and the selection.
void CDayColorPanel::OnSwatchClicked(CColorButton* swatch)
{
    const int templateId = m_nLcid == kAustralianLcid ? kColourTemplate : 0;
    if (const std::optional<COLORREF> c = VxChooseColor(this, swatch->GetColor(), templateId)) {
        swatch->SetColor(*c);
        NotifyParent();
    }
    swatch->setFocus(Qt::OtherFocusReason);
    SelectOnly(swatch);
}

// The old Sunday colour is held in a local because the first setter overwrites it. The parent
// hears once, after both have changed.
void CDayColorPanel::OnSwap()
{
    const COLORREF sunday = GetSundayColor();
    SetSundayColor(GetSaturdayColor());
    SetSaturdayColor(sunday);
    NotifyParent();
}

// Puts back all four colours, not just the two shown on the reset button. The profile follows when
// the panel is destroyed.
void CDayColorPanel::OnReset()
{
    SetSundayColor(kSundayDefault);
    SetSaturdayColor(kSaturdayDefault);
    SetHolidayColor(kHolidayDefault);
    SetWeekdaysColor(kWeekdaysDefault);
    NotifyParent();
}

// The callback is optional; when set, it gets the panel's own control id.
void CDayColorPanel::NotifyParent()
{
    if (notifyParent)
        notifyParent(GetControlId(this));
}

void CDayColorPanel::keyPressEvent(QKeyEvent* e)
{
    // Enter and Escape inside the panel do nothing.
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // Accepting ends the event here. Passed on, it would reach the QDialog, where Enter
        // presses the default button and Escape rejects.
        e->accept();
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}

// ---- CBackgroundColorDlg ----

CBackgroundColorDlg::CBackgroundColorDlg(QWidget* parent, unsigned titleId, int lcid) : QDialog(parent)
{
    // The stored state has to be read before the pickers are built, since SetMode and
    // ApplyEasyMode below use it.
    const CProfile profile(kBgColourProgram);
    ReadPickerState(profile, kSection, m_nMode, m_color, m_bEasyMode);

    // Template 136.
    setWindowTitle(QStringLiteral("Background Color"));
    // Other title ids keep the title set above.
    if (titleId == IDS_COLOR_PALETTE)
        setWindowTitle(QStringLiteral("Color Palette"));
    else if (titleId == IDS_COLOUR_PALETTE)
        setWindowTitle(QStringLiteral("Colour Palette"));
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 215, 162);
    // Hidden widgets that mark out areas of the template. The panel takes its position from one,
    // and the pickers receive theirs through CloneWindow.
    const auto placeholder = [&](int id, int x, int y, int cx, int cy) {
        auto* w = new QWidget(this);
        SetControlId(w, id);
        du.Place(w, x, y, cx, cy);
        w->hide();
        return w;
    };
    QWidget* barHolder = placeholder(IDC_BAR, 7, 7, 79, 14);
    QWidget* fieldHolder = placeholder(IDC_FIELD, 13, 21, 74, 43);
    QWidget* listHolder = placeholder(IDC_LIST, 13, 7, 74, 57);
    QWidget* panelHolder = placeholder(IDC_PANEL, 15, 69, 189, 79);
    // Created hidden; ApplyEasyMode finds these buttons by control id and shows them when easy
    // mode is off.
    const auto radio = [&](int id, const char* text, int y) {
        auto* r = new QRadioButton(QString::fromLatin1(text), this);
        SetControlId(r, id);
        du.Place(r, 92, y, 55, 10);
        r->hide();
        return r;
    };
    QRadioButton* hue = radio(IDC_HUE, "Hue", 21);
    QRadioButton* lum = radio(IDC_LUMINOSITY, "Luminosity", 32);
    QRadioButton* sat = radio(IDC_SATURATION, "Saturation", 44);
    auto* reset = new QPushButton(QStringLiteral("Reset"), this);
    SetControlId(reset, IDC_RESET);
    du.Place(reset, 146, 46, 50, 14);
    HideAndDisable(reset);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, 1);
    du.Place(ok, 157, 7, 50, 14);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel, 2);
    du.Place(cancel, 157, 24, 50, 14);
    // The option bar's brush controls, kept hidden and disabled.
    auto* brush = new QGroupBox(QStringLiteral("Brush Option"), this);
    du.Place(brush, 92, 60, 60, 31);
    HideAndDisable(brush);
    HideAndDisable(PanelLabel(this, du, "Size", 95, 74, 16, 8));
    auto* size = new QLineEdit(this);
    SetControlId(size, IDC_SIZE);
    du.Place(size, 114, 72, 22, 12);
    HideAndDisable(size);
    auto* spin = new QSpinBox(this);
    SetControlId(spin, IDC_SIZE_SPIN);
    du.Place(spin, 129, 72, 7, 12);
    HideAndDisable(spin);
    auto* fill = new QCheckBox(QStringLiteral("Fill"), this);
    SetControlId(fill, IDC_FILL);
    du.Place(fill, 138, 70, 24, 15);
    HideAndDisable(fill);

    // OnInitDialog.
    size->setText(QStringLiteral("1"));
    spin->setRange(1, 20);
    fill->setEnabled(false);

    m_panel = new CDayColorPanel(lcid, this);
    // Only the position is taken from the holder, as the panel has already sized itself to 162 by
    // 68 units.
    m_panel->move(panelHolder->pos());
    m_panel->show();

    const CColorWndOptions options = CalendarColourOptions(lcid);
    m_list = new CColorListWnd(kBgColourProgram, options, this);
    m_field = new CColorFieldWnd(options, this);
    m_bar = new CColorBarWnd(options, this);
    m_list->CloneWindow(listHolder);
    m_field->CloneWindow(fieldHolder);
    m_bar->CloneWindow(barHolder);
    // Clears just the Tab bit of the focus policy, so Tab passes over the pickers while their
    // other ways to get focus stay.
    for (CColorPickerWnd* w : {static_cast<CColorPickerWnd*>(m_list), static_cast<CColorPickerWnd*>(m_field),
                               static_cast<CColorPickerWnd*>(m_bar)})
        w->setFocusPolicy(static_cast<Qt::FocusPolicy>(w->focusPolicy() & ~Qt::TabFocus));
    m_field->SetMode(m_nMode, m_color);
    m_bar->SetMode(m_nMode, m_color);
    // A mode outside 0 to 2 checks no button.
    if (QRadioButton* r = m_nMode == 0 ? hue : m_nMode == 1 ? lum : m_nMode == 2 ? sat : nullptr)
        r->setChecked(true);
    ApplyEasyMode();

    // The callbacks are attached after the windows have their mode and colour, so the setup above
    // cannot run OnList or OnPicker and recolour a swatch.
    m_list->SetNotify([this](CColorPickerWnd&) { OnList(); });
    m_field->SetNotify([this](CColorPickerWnd& w) { OnPicker(w); });
    m_bar->SetNotify([this](CColorPickerWnd& w) { OnPicker(w); });
    connect(hue, &QRadioButton::clicked, this, [this] { OnMode(0); });
    connect(lum, &QRadioButton::clicked, this, [this] { OnMode(1); });
    connect(sat, &QRadioButton::clicked, this, [this] { OnMode(2); });
    connect(reset, &QPushButton::clicked, this, [this] { m_list->Reset(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The panel is a child and is destroyed after this body, when it writes its own four colours.
CBackgroundColorDlg::~CBackgroundColorDlg()
{
    CProfile profile(kBgColourProgram);
    WritePickerState(profile, kSection, m_nMode, m_color, m_bEasyMode);
}

// Easy mode shows the list alone; otherwise the field, the bar and the three mode buttons take its
// place.
void CBackgroundColorDlg::ApplyEasyMode()
{
    ShowAndEnable(m_list, m_bEasyMode);
    for (QWidget* w : {static_cast<QWidget*>(m_field), static_cast<QWidget*>(m_bar), FindControl(this, IDC_HUE),
                       FindControl(this, IDC_LUMINOSITY), FindControl(this, IDC_SATURATION)})
        ShowAndEnable(w, !m_bEasyMode);
}

// A list pick goes to the selected swatch, unlike a field or bar pick, which goes by mouse button.
// Field and bar are told as well, so they show this colour when easy mode is switched off.
void CBackgroundColorDlg::OnList()
{
    m_list->GetColor(m_color);
    m_panel->SetSelectedColor(m_color.HslToRgb());
    m_field->SetColor(m_color);
    m_bar->SetColor(m_color);
}

// ToSwatch reads m_color, so TakePickedColor has to handle the pick first.
void CBackgroundColorDlg::OnPicker(CColorPickerWnd& picker)
{
    TakePickedColor(picker, *m_field, *m_bar, m_nMode, m_color);
    ToSwatch(picker.Button());
}

void CBackgroundColorDlg::ToSwatch(int button)
{
    // The left button colours Sunday, the right one Saturday, whatever is selected.
    if (button == 1)
        m_panel->SetSaturdayColor(m_color.HslToRgb());
    else
        m_panel->SetSundayColor(m_color.HslToRgb());
}

// mode is 0 for hue, 1 for luminosity and 2 for saturation. The colour stays as it is; just the
// way field and bar present it changes.
void CBackgroundColorDlg::OnMode(int mode)
{
    m_nMode = mode;
    m_field->SetMode(m_nMode, m_color);
    m_bar->SetMode(m_nMode, m_color);
}

void CBackgroundColorDlg::mousePressEvent(QMouseEvent* e)
{
    QDialog::mousePressEvent(e);
    const Qt::KeyboardModifiers all = Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier;
    // Masking with the three modifiers lets others, such as the keypad flag, be present without
    // blocking the switch. A right click with Alt, Ctrl and Shift all held is needed.
    if (e->button() == Qt::RightButton && (e->modifiers() & all) == all) {
        m_bEasyMode = !m_bEasyMode;
        ApplyEasyMode();
    }
}
