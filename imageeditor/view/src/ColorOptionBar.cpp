/*
 * Builds the image editor's dockable colour bar and keeps its swatches, pickers, pen size and
 * profile entries in step. The constructor reads the saved picker state and Create builds the
 * controls from it, so methods that may run earlier test for a null panel or button. A pick in the
 * list, field or bar lands in the shared m_color, and ToSwatch turns it into RGB for the Fore or
 * Back swatch. The pane owns those two colours and writes them on its own, while mode, picker
 * colour and easy mode are written when the bar is destroyed.
 */
#include "screenview/ColorOptionBar.h"

#include "core/Profile.h"
#include "ui/ControlId.h"
#include "ui/DialogUnits.h"
#include "ui/SettingsSave.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>

#include <algorithm>

namespace coloroptionbar {

// The Australian colour dialog template of the image editor.
inline constexpr int kColourTemplate = 271;

// Visibility and enabled state move together, so a control hidden by the mode switch is disabled
// as well.
inline void ShowAndEnable(QWidget* w, bool on)
{
    w->setVisible(on);
    w->setEnabled(on);
}

// An id other than 10121 gives an empty string.
inline QString TitleText(unsigned id, bool australian)
{
    // String 10121; the window title follows the program's spelling, as the View menu does.
    if (id == CColorOptionBar::IDS_COLOR_PALETTE)
        return QString::fromLatin1(australian ? "Colour Palette" : "Color Palette");
    return {};
}

} // namespace coloroptionbar

// ---- CColorSelectionPane ----

CColorSelectionPane::CColorSelectionPane(const std::string& program, bool australian, QWidget* parent)
    : QWidget(parent), m_program(program), m_bAustralian(australian)
{
    SetControlId(this, IDD);
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 41, 44);
    m_back = new CColorButton(kBackDefault, nullptr, this);
    m_fore = new CColorButton(kForeDefault, nullptr, this);
    m_back->SetPartner(m_fore);  // the Fore swatch covers the Back swatch's upper left corner
    SetControlId(m_fore, IDC_FORE);
    SetControlId(m_back, IDC_BACK);
    // The two swatches overlap on purpose: Fore spans 2 to 24 by 3 to 28 dialog units and Back 16
    // to 38 by 15 to 40, so they share the area 16 to 24 by 15 to 28. The raise below keeps Fore
    // on top there.
    du.Place(m_fore, 2, 3, 22, 25);
    du.Place(m_back, 16, 15, 22, 25);
    m_fore->raise();
    auto* swap = new CColorSwapButton(this);
    SetControlId(swap, IDC_SWAP);
    du.Place(swap, 30, 3, 8, 9);
    auto* reset = new CColorResetButton(kForeDefault, kBackDefault, this);
    SetControlId(reset, IDC_RESET);
    du.Place(reset, 2, 31, 11, 9);
    for (QWidget* w : {static_cast<QWidget*>(m_fore), static_cast<QWidget*>(m_back), static_cast<QWidget*>(swap),
                       static_cast<QWidget*>(reset)})
        w->setFocusPolicy(Qt::StrongFocus);
    QWidget::setTabOrder(m_fore, m_back);
    QWidget::setTabOrder(m_back, swap);
    QWidget::setTabOrder(swap, reset);
    connect(m_fore, &QAbstractButton::clicked, this, [this] { OnSwatchClicked(m_fore); });
    connect(m_back, &QAbstractButton::clicked, this, [this] { OnSwatchClicked(m_back); });
    connect(swap, &QAbstractButton::clicked, this, [this] { OnSwap(); });
    connect(reset, &QAbstractButton::clicked, this, [this] { OnReset(); });

    const CProfile profile(m_program);
    // The swatches were made with the default colours, so their current colour serves as the
    // fallback when the profile has no entry. m_bLoaded is still false here, which keeps the
    // setters from writing back Fore before Back has been read.
    SetForeColor(static_cast<COLORREF>(profile.GetProfileInt(kSection, "Fore", static_cast<int>(GetForeColor()))));
    SetBackColor(static_cast<COLORREF>(profile.GetProfileInt(kSection, "Back", static_cast<int>(GetBackColor()))));
    m_bLoaded = true;
}

// The swatches are child widgets and are deleted later, by the QWidget base destructor, so their
// colours can still be read in this body.
CColorSelectionPane::~CColorSelectionPane() { WriteColours(); }

// Puts both colours into the profile but does not ask for a save; StoreColours adds that step for
// changes made while the pane is alive.
void CColorSelectionPane::WriteColours() const
{
    CProfile profile(m_program);
    profile.WriteProfileInt(kSection, "Fore", static_cast<int>(GetForeColor()));
    profile.WriteProfileInt(kSection, "Back", static_cast<int>(GetBackColor()));
}

// A colour the user took is on disk at once, as the pane's end would write it.
void CColorSelectionPane::StoreColours()
{
    WriteColours();
    VxSaveSettings(this);
}

COLORREF CColorSelectionPane::GetForeColor() const { return m_fore->GetColor(); }
COLORREF CColorSelectionPane::GetBackColor() const { return m_back->GetColor(); }

// The old colour is compared before the swatch is overwritten, so setting the same colour again
// repaints but costs no save. It never calls NotifyParent; callers that act for the user do that
// themselves.
void CColorSelectionPane::SetForeColor(COLORREF c)
{
    const bool changed = c != m_fore->GetColor();
    m_fore->SetColor(c);
    if (changed && m_bLoaded)
        StoreColours();
}

void CColorSelectionPane::SetBackColor(COLORREF c)
{
    const bool changed = c != m_back->GetColor();
    m_back->SetColor(c);
    if (changed && m_bLoaded)
        StoreColours();
}

// An empty result from the dialog leaves colour, profile and owner untouched. A chosen colour goes
// straight to the swatch, so this path stores once itself, even when the colour is the same as
// before. Focus returns to the swatch in both cases.
void CColorSelectionPane::OnSwatchClicked(CColorButton* swatch)
{
    const int templateId = m_bAustralian ? coloroptionbar::kColourTemplate : 0;
    if (const std::optional<COLORREF> c = VxChooseColor(this, swatch->GetColor(), templateId)) {
        swatch->SetColor(*c);
        StoreColours();
        NotifyParent();
    }
    swatch->setFocus(Qt::OtherFocusReason);
}

void CColorSelectionPane::OnSwap()
{
    // Fore must be kept before it is overwritten. With black in Fore and white in Back, the next
    // line makes both white, and only this copy can still give Back its black. The owner is told
    // once, after both are in place, so it does not see the half-done state.
    const COLORREF fore = GetForeColor();
    SetForeColor(GetBackColor());
    SetBackColor(fore);
    NotifyParent();
}

void CColorSelectionPane::OnReset()
{
    SetForeColor(kForeDefault);
    SetBackColor(kBackDefault);
    NotifyParent();
}

void CColorSelectionPane::NotifyParent()
{
    if (notifyParent)
        notifyParent(GetControlId(this));
}

void CColorSelectionPane::keyPressEvent(QKeyEvent* e)
{
    // Enter and Escape inside the pane do nothing.
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // Accepting the key stops Qt from passing it on to the parent widgets, where it could
        // trigger something else.
        e->accept();
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}

// ---- CColorOptionBar ----

CColorOptionBar::CColorOptionBar(unsigned titleId, const std::string& program, bool australian, QWidget* parent)
    : QDockWidget(parent), m_nTitleId(titleId), m_program(program), m_bAustralian(australian)
{
    // The state has to be in before Create runs, because Create sets up the pickers, the checked
    // radio and the visible group from these members.
    const CProfile profile(m_program);
    ReadPickerState(profile, kSection, m_nMode, m_color, m_bEasyMode);
    if (m_nTitleId != kNoTitle)
        setWindowTitle(coloroptionbar::TitleText(m_nTitleId, m_bAustralian));
}

CColorOptionBar::~CColorOptionBar()
{
    CProfile profile(m_program);
    WritePickerState(profile, kSection, m_nMode, m_color, m_bEasyMode);
}

// The panel pointer doubles as the "already made" mark, so a second call changes nothing and
// returns false. Order matters inside: placeholders come before the pickers that take their
// places, and all pickers exist before ApplyEasyMode touches them.
bool CColorOptionBar::Create(int id)
{
    if (m_panel)
        return false;
    SetControlId(this, id);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);

    // Template 510.
    m_panel = new QWidget(this);
    SetControlId(m_panel, IDD);
    m_panel->installEventFilter(this);
    const CDialogUnits du = CDialogUnits::For(m_panel);
    du.Resize(m_panel, 80, 147);
    m_panel->setMinimumSize(m_panel->size());
    // Makes a hidden widget that only holds a template position and control id; the real pickers
    // and the colour pane are placed from it further down.
    const auto placeholder = [&](int ctl, int x, int y, int cx, int cy) {
        auto* w = new QWidget(m_panel);
        SetControlId(w, ctl);
        du.Place(w, x, y, cx, cy);
        w->hide();
        return w;
    };
    QWidget* listHolder = placeholder(IDC_LIST, 3, 6, 74, 53);
    QWidget* barHolder = placeholder(IDC_BAR, 0, 6, 79, 13);
    QWidget* fieldHolder = placeholder(IDC_FIELD, 3, 20, 74, 40);
    QWidget* paneHolder = placeholder(IDC_PANE_PLACE, 3, 64, 41, 44);
    auto* reset = new QPushButton(QStringLiteral("Reset"), m_panel);
    SetControlId(reset, IDC_RESET);
    du.Place(reset, 48, 64, 28, 14);
    const auto radio = [&](int ctl, const char* text, int y) {
        auto* r = new QRadioButton(QString::fromLatin1(text), m_panel);
        SetControlId(r, ctl);
        du.Place(r, 48, y, 32, 10);
        r->hide();
        return r;
    };
    QRadioButton* hue = radio(IDC_HUE, "Hue", 79);
    QRadioButton* lum = radio(IDC_LUMINOSITY, "Luminosity", 88);
    QRadioButton* sat = radio(IDC_SATURATION, "Saturation", 98);
    auto* brush = new QGroupBox(QStringLiteral("Brush Option"), m_panel);
    du.Place(brush, 3, 111, 74, 31);
    auto* sizeLabel = new QLabel(QStringLiteral("Size"), m_panel);
    du.Place(sizeLabel, 6, 125, 18, 8);
    m_size = new QLineEdit(m_panel);
    SetControlId(m_size, IDC_SIZE);
    m_size->setAlignment(Qt::AlignRight);
    sizeLabel->setBuddy(m_size);
    // The up-down control sits at the right end of its buddy.
    du.Place(m_size, 25, 123, 15, 12);
    m_spin = new QSpinBox(m_panel);
    SetControlId(m_spin, IDC_SIZE_SPIN);
    m_spin->setFocusPolicy(Qt::NoFocus);
    du.Place(m_spin, 40, 123, 7, 12);
    m_spin->setMinimumWidth(0);
    // A push-like check box.
    m_fill = new QPushButton(QStringLiteral("Fill"), m_panel);
    m_fill->setCheckable(true);
    SetControlId(m_fill, IDC_FILL);
    du.Place(m_fill, 49, 121, 24, 15);
    // The radios take the width of their texts; the bar widens when the font needs it.
    int right = m_panel->width();
    // Radio widths only grow, never shrink. Each right edge plus a margin of 2 dialog units may
    // push out the panel's width, so a long text such as "Luminosity" is not cut off in a wide
    // font.
    for (QRadioButton* r : {hue, lum, sat}) {
        r->resize(std::max(r->width(), r->sizeHint().width()), r->height());
        right = std::max(right, r->geometry().right() + du.ToPixelsX(2));
    }
    m_panel->setMinimumSize(right, m_panel->height());
    m_panel->resize(m_panel->minimumSize());
    setWidget(m_panel);

    // The starting values are set before the signals are connected, so they are not reported as an
    // edit by the user.
    m_size->setText(QStringLiteral("1"));
    m_spin->setRange(1, 20);
    m_spin->setValue(1);
    m_fill->setEnabled(false);
    // The up-down control reads its buddy's number and writes the stepped one back as typed.
    m_size->installEventFilter(this);
    connect(m_size, &QLineEdit::textChanged, this, [this](const QString& text) {
        bool number = false;
        const int value = text.trimmed().toInt(&number);
        if (number) {
            // Blocking stops valueChanged from rewriting the edit during typing. With "25" typed,
            // the spin box clamps to 20 while the text stays "25"; unblocked, the handler below
            // would replace it with "20". Text that is not a number leaves the spin box as it was.
            const QSignalBlocker block(m_spin);
            m_spin->setValue(value);
        }
    });
    connect(m_spin, &QSpinBox::valueChanged, this, [this](int value) {
        const QString text = QString::number(value);
        if (m_size->text() != text) {
            m_size->setText(text);
            // setText emits textChanged but not textEdited, so the signal is raised by hand to
            // make a step look like typing to whoever listens for edits. The textChanged handler
            // then sets the spin box to the value it already has, which ends the round trip.
            Q_EMIT m_size->textEdited(text);
        }
    });

    m_pane = new CColorSelectionPane(m_program, m_bAustralian, m_panel);
    m_pane->move(paneHolder->pos());
    m_pane->show();

    CColorWndOptions options;
    options.australian = m_bAustralian;
    options.colourTemplateId = coloroptionbar::kColourTemplate;
    options.pickerCursorId = 2067;
    m_list = new CColorListWnd(m_program, options, m_panel);
    m_field = new CColorFieldWnd(options, m_panel);
    m_bar = new CColorBarWnd(options, m_panel);
    m_list->CloneWindow(listHolder);
    m_field->CloneWindow(fieldHolder);
    m_bar->CloneWindow(barHolder);
    m_field->SetMode(m_nMode, m_color);
    m_bar->SetMode(m_nMode, m_color);
    // A stored mode outside 0 to 2 checks no radio.
    if (QRadioButton* r = m_nMode == 0 ? hue : m_nMode == 1 ? lum : m_nMode == 2 ? sat : nullptr)
        r->setChecked(true);
    ApplyEasyMode();

    // Handlers are attached after the initial mode and colour are set, so the setup cannot run
    // OnList or OnPicker and overwrite the swatches read from the profile.
    m_list->SetNotify([this](CColorPickerWnd&) { OnList(); });
    m_field->SetNotify([this](CColorPickerWnd& w) { OnPicker(w); });
    m_bar->SetNotify([this](CColorPickerWnd& w) { OnPicker(w); });
    connect(hue, &QRadioButton::clicked, this, [this] { OnMode(0); });
    connect(lum, &QRadioButton::clicked, this, [this] { OnMode(1); });
    connect(sat, &QRadioButton::clicked, this, [this] { OnMode(2); });
    connect(reset, &QPushButton::clicked, this, [this] { m_list->Reset(); });
    return true;
}

void CColorOptionBar::EnableFill(bool enable)
{
    if (m_fill)
        m_fill->setEnabled(enable);
}

// Reset and the radios have no members, so they are looked up by control id in the panel. The two
// groups share the same area of the template, hence exactly one of them is shown.
void CColorOptionBar::ApplyEasyMode()
{
    if (!m_panel)
        return;
    for (QWidget* w : {static_cast<QWidget*>(m_list), FindControl(m_panel, IDC_RESET)})
        coloroptionbar::ShowAndEnable(w, m_bEasyMode);
    for (QWidget* w : {static_cast<QWidget*>(m_field), static_cast<QWidget*>(m_bar), FindControl(m_panel, IDC_HUE),
                       FindControl(m_panel, IDC_LUMINOSITY), FindControl(m_panel, IDC_SATURATION)})
        coloroptionbar::ShowAndEnable(w, !m_bEasyMode);
}

// The field and bar are hidden while the list is in use, but they get the colour too, so they
// match it when easy mode is switched off.
void CColorOptionBar::OnList()
{
    m_list->GetColor(m_color);
    ToSwatch(m_list->Button());
    m_field->SetColor(m_color);
    m_bar->SetColor(m_color);
}

void CColorOptionBar::OnPicker(CColorPickerWnd& picker)
{
    // m_color has to be brought up to date before ToSwatch, which reads it rather than the picker.
    TakePickedColor(picker, *m_field, *m_bar, m_nMode, m_color);
    ToSwatch(picker.Button());
}

// Going through the pane's setters means a colour that differs from the old one is also saved at
// once.
void CColorOptionBar::ToSwatch(int button)
{
    // Left button: Fore; right button: Back. Nobody is told: the view reads the colours.
    if (button == 1)
        m_pane->SetBackColor(m_color.HslToRgb());
    else
        m_pane->SetForeColor(m_color.HslToRgb());
}

// Only the view of the colour changes: m_color and the swatches stay as they are.
void CColorOptionBar::OnMode(int mode)
{
    m_nMode = mode;
    m_field->SetMode(m_nMode, m_color);
    m_bar->SetMode(m_nMode, m_color);
}

// The spin box is first aligned with the text, silently, then stepped with signals on so the
// result reaches the edit. "7" stepped up gives 8; "25" is clamped to 20 and stepped down gives
// 19; an empty edit starts from 1 and stepped up gives 2.
void CColorOptionBar::StepPenSize(int steps)
{
    bool number = false;
    const int value = m_size->text().trimmed().toInt(&number);
    {
        const QSignalBlocker block(m_spin);
        m_spin->setValue(number ? value : m_spin->minimum());
    }
    m_spin->stepBy(steps);
}

bool CColorOptionBar::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_panel && e->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(e);
        const Qt::KeyboardModifiers all = Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier;
        // All three modifiers must be held with the right button, and other modifier bits are
        // masked out. The press is not consumed and still goes on to the base class. The toggled
        // mode reaches the profile when the bar is destroyed.
        if (me->button() == Qt::RightButton && (me->modifiers() & all) == all) {
            m_bEasyMode = !m_bEasyMode;
            ApplyEasyMode();
        }
    } else if (watched == m_size && e->type() == QEvent::KeyPress) {
        // Arrow keys in the edit spin its value.
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            StepPenSize(key == Qt::Key_Up ? 1 : -1);
            // Returning true consumes the arrow key, so the edit does not handle it as well.
            return true;
        }
    }
    return QDockWidget::eventFilter(watched, e);
}
