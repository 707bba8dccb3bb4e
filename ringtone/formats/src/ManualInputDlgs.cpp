/*
 * Qt dialogs for choosing an input type, typing key codes and showing them as pictures of keys
 * that can be read aloud. Reading aloud is driven by a timer: each tick in CInputCodeDlg lights
 * one cell of CInputCodeView and plays that key's sound, until the text ends or the user stops it.
 * CKeypadEdit filters what CInputTextDlg accepts. The beep and the key sounds go through
 * process-wide hooks that replace the default output when set. Input text is kept in CP932 and
 * converted where it meets Qt.
 */
#include "ringtone/ManualInputDlgs.h"

#include "ringtone/RingtonePhoneStrings.h"

#include "audio/SynthEngine.h"
#include "audio/WaveSound.h"
#include "core/CodePage.h"
#include "core/FileUtil.h"
#include "ui/ControlId.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBox.h"

#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSlider>

#include <fstream>
#include <iterator>

namespace manualinputdlgs {

// The function-local static gives one hook for the whole process, created at first use. While it
// is empty, CKeypadEdit falls back to the application beep.
std::function<void()>& BeepHook() {
    static std::function<void()> hook;
    return hook;
}

std::function<void(const std::string&)>& KeySoundHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

// Reads and starts a WAVE file on the audio library's mixer; returns at once.
void PlayWaveFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    try {
        auto sound = std::make_shared<const WaveSound>(DecodeWave(bytes));
        CSynthEngine& engine = CSynthEngine::Instance();
        engine.EnsureOpen();
        engine.PlayWave(std::move(sound));
    } catch (const CWaveFormatError&) {
        // an unreadable sound stays silent
    }
}

class CQtReadAloudTimer : public IReadAloudTimer {
public:
    void Start(int ms, std::function<void()> tick) override {
        // Without this, a second Start would leave the earlier tick connected, and each timeout
        // would run both.
        m_timer.disconnect();
        QObject::connect(&m_timer, &QTimer::timeout, std::move(tick));
        m_timer.start(ms);
    }
    // This can be called from inside a tick, as when OnTick finds the end of the text.
    void Stop() override {
        m_timer.stop();
        m_timer.disconnect();
    }

private:
    QTimer m_timer;
};

// Labels of pictures 0-17.
constexpr const char* kKeyLabels[18] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0",
                                        "*", "#", "\u2191", "\u2193", "\u2192", "\u2190", "R", "M"};

// The index goes unchecked into the label table and must be 0 to 17; PictureOf returns nothing
// outside that range.
QPixmap DrawKey(int index, bool highlighted) {
    constexpr int s = CInputCodeView::kPictureSize;
    QPixmap pm(s, s);
    pm.fill(Qt::transparent);  // white of the original lists shows as transparent
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(highlighted ? 0x80 : 0x60, highlighted ? 0x40 : 0x60, highlighted ? 0x00 : 0x60));
    p.setBrush(highlighted ? QColor(0xFF, 0x99, 0x22) : QColor(0xE4, 0xE4, 0xE4));
    // The half-pixel offset centres the one-pixel outline on whole pixels and keeps it inside the
    // picture.
    p.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), 5, 5);
    QFont f = p.font();
    f.setPixelSize(14);
    f.setBold(true);
    p.setFont(f);
    p.setPen(highlighted ? Qt::white : Qt::black);
    p.drawText(QRect(0, 0, s, s), Qt::AlignCenter, QString::fromUtf8(kKeyLabels[index]));
    return pm;
}

} // namespace manualinputdlgs

// --- CManualInputTypeDlg ---

CManualInputTypeDlg::CManualInputTypeDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Manual Input Selection Type"));
    SetControlId(this, IDD);
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 160, 66);
    setFixedSize(size());
    m_pType1 = new QRadioButton(QStringLiteral("Manual Input Type 1"), this);
    SetControlId(m_pType1, IDC_TYPE1);
    du.Place(m_pType1, 10, 10, 140, 12);
    m_pType2 = new QRadioButton(QStringLiteral("Manual Input Type 2"), this);
    SetControlId(m_pType2, IDC_TYPE2);
    du.Place(m_pType2, 10, 26, 140, 12);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, IDOK);
    ok->setDefault(true);
    du.Place(ok, 103, 46, 50, 14);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

int CManualInputTypeDlg::DoModal() {
    (m_nType == 1 ? m_pType2 : m_pType1)->setChecked(true);
    const int result = exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    // The choice is stored after Cancel too, so a caller must look at the result before using
    // m_nType. 0 stands for the first button, 1 for the second.
    m_nType = m_pType2->isChecked() ? 1 : 0;
    return result;
}

// --- CKeypadEdit ---

CKeypadEdit::CKeypadEdit(QWidget* parent) : QLineEdit(parent) {
    // textChanged also fires for pasted text and for setText, so every way of changing the field
    // passes the filter.
    connect(this, &QLineEdit::textChanged, this, &CKeypadEdit::OnChanged);
}

void CKeypadEdit::SetBeepHook(std::function<void()> hook) {
    manualinputdlgs::BeepHook() = std::move(hook);
}

void CKeypadEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Switched off at each focus-in, so that input-method composition does not feed the field.
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void CKeypadEdit::OnChanged(const QString& text) {
    // The setText below emits textChanged again; the flag ends that nested call at once.
    if (m_bCleaning)
        return;
    QString kept;
    int removedBeforeCaret = 0;
    int removed = 0;
    const int caret = cursorPosition();
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Anything beyond ASCII is double-byte in CP932 or not a key.
        const bool ok = c.unicode() < 0x80 && m_allowed.find(char(c.unicode())) != std::string::npos;
        if (ok) {
            kept += c;
        } else {
            ++removed;
            if (i < caret)
                ++removedBeforeCaret;
        }
    }
    if (removed == 0)
        return;
    // One beep for each change, however many characters were dropped from it.
    if (auto& hook = manualinputdlgs::BeepHook())
        hook();
    else
        QApplication::beep();
    m_bCleaning = true;
    setText(kept);
    m_bCleaning = false;
    // setText leaves the caret at the end, so it is put back, less the characters removed before
    // it. Example: with digits allowed, "12a3" and the caret at 3 becomes "123" with the caret at
    // 2.
    setCursorPosition(std::max(0, caret - removedBeforeCaret));
}

// --- CInputTextDlg ---

CInputTextDlg::CInputTextDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Input Text"));
    SetControlId(this, IDD);
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 220, 62);
    setFixedSize(size());
    auto* label = new QLabel(QStringLiteral("Key codes:"), this);
    du.Place(label, 7, 7, 206, 10);
    m_pEdit = new CKeypadEdit(this);
    SetControlId(m_pEdit, IDC_EDIT);
    m_pEdit->SetAllowed(kKeys);
    du.Place(m_pEdit, 7, 19, 206, 14);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, IDOK);
    ok->setDefault(true);
    du.Place(ok, 109, 41, 50, 14);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel, IDCANCEL);
    du.Place(cancel, 163, 41, 50, 14);
    connect(ok, &QPushButton::clicked, this, &CInputTextDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int CInputTextDlg::DoModal() {
    // This runs the filter as well: characters outside kKeys are dropped from the initial text,
    // with a beep.
    m_pEdit->setText(QString::fromStdString(cp932::ToUtf8(m_strText)));
    m_pEdit->setFocus();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// The text is taken over only here, so Cancel leaves m_strText as it was.
void CInputTextDlg::accept() {
    m_strText = cp932::FromUtf8(m_pEdit->text().toStdString());
    QDialog::accept();
}

// --- CInputCodeView ---

CInputCodeView::CInputCodeView(QWidget* parent) : QAbstractScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is always shown so that the viewport width, and with it the column count, does not
    // depend on the length of the text.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    for (int i = 0; i < 18; ++i) {
        m_normal.push_back(manualinputdlgs::DrawKey(i, false));
        m_highlighted.push_back(manualinputdlgs::DrawKey(i, true));
    }
}

// The highlight is dropped first because it indexes the old text. The range must fit the new text
// before the view goes back to the top.
void CInputCodeView::SetText(const std::string& text) {
    m_text = text;
    m_nHighlight = -1;
    UpdateScrollRange();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

// Backslash, slash, greater and less stand for the up, down, right and left arrows. The results
// index m_normal and m_highlighted, in the order of kKeyLabels; an unlisted character gets picture
// 0.
int CInputCodeView::PictureOf(char key) {
    if (key >= '1' && key <= '9')
        return key - '1';
    switch (key) {
    case '0': return 9;
    case '*': return 10;
    case '#': return 11;
    case '\\': return 12;
    case '/': return 13;
    case '>': return 14;
    case '<': return 15;
    case 'r': return 16;
    case 'm': return 17;
    default: return 0;
    }
}

// At least one column, even in a very narrow view, because Rows, CellRect and SetHighlight divide
// by it.
int CInputCodeView::Columns() const { return std::max(1, viewport()->width() / kCell); }
int CInputCodeView::VisibleRows() const { return std::max(1, viewport()->height() / kCell); }
// Rounded up by way of the last index. Example: with 10 columns, 20 characters give 19 / 10 + 1 =
// 2 rows and 21 give 3.
int CInputCodeView::Rows() const { return m_text.empty() ? 0 : int((m_text.size() - 1) / size_t(Columns())) + 1; }
int CInputCodeView::FirstRow() const { return verticalScrollBar()->value(); }

void CInputCodeView::UpdateScrollRange() {
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, Rows() - VisibleRows()));
    bar->setSingleStep(1);
    bar->setPageStep(VisibleRows());
}

// The row is relative to the first visible one, so a cell scrolled off the top gets a negative
// position outside the viewport.
QRect CInputCodeView::CellRect(int index) const {
    const int row = index / Columns() - FirstRow();
    const int col = index % Columns();
    return {col * kCell + kMargin, row * kCell + kMargin, kPictureSize, kPictureSize};
}

// A negative index clears the highlight. For a cell already in view only the cells that change are
// repainted; otherwise the view scrolls to it.
void CInputCodeView::SetHighlight(int index) {
    const int old = m_nHighlight;
    m_nHighlight = index;
    if (index < 0) {
        viewport()->update();
        return;
    }
    const int row = index / Columns();
    if (row >= FirstRow() && row < FirstRow() + VisibleRows()) {
        viewport()->update(CellRect(index));
        if (index > 0)
            viewport()->update(CellRect(index - 1));
        // In a steady reading the old cell is the one just before and is already covered; this
        // catches a jump from elsewhere.
        if (old >= 0 && old != index - 1)
            viewport()->update(CellRect(old));
        return;
    }
    // The row becomes the first visible one, or the end when it lies on the last page.
    verticalScrollBar()->setValue(std::min(row, verticalScrollBar()->maximum()));
    viewport()->update();
}

void CInputCodeView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const int cols = Columns();
    const int first = FirstRow() * cols;
    // One row more than fits, so that a row cut off by the lower edge is drawn too.
    const int last = std::min<int>(int(m_text.size()), first + (VisibleRows() + 1) * cols);
    for (int i = first; i < last; ++i) {
        const int pic = PictureOf(m_text[size_t(i)]);
        p.drawPixmap(CellRect(i).topLeft(), i == m_nHighlight ? m_highlighted[size_t(pic)] : m_normal[size_t(pic)]);
    }
}

void CInputCodeView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new width changes the column count and therefore the number of rows.
    UpdateScrollRange();
}

// Cells are placed from the scroll bar value at paint time, so a full repaint replaces shifting
// the pixels.
void CInputCodeView::scrollContentsBy(int, int) { viewport()->update(); }

// --- CInputCodeDlg ---

CInputCodeDlg::CInputCodeDlg(const std::string& text, QWidget* parent)
    : QDialog(parent), m_strText(text), m_pTimer(std::make_unique<manualinputdlgs::CQtReadAloudTimer>()) {
    setWindowTitle(QStringLiteral("Display Manual Input Code"));
    SetControlId(this, IDD);
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 260, 140);
    setFixedSize(size());
    m_pView = new CInputCodeView(this);
    SetControlId(m_pView, IDC_VIEW);
    du.Place(m_pView, 7, 7, 246, 100);
    m_pView->SetText(text);

    m_pRead = new QPushButton(QString::fromStdString(cp932::ToUtf8(RingtonePhoneText(IDS_READ))), this);
    SetControlId(m_pRead, IDC_READ);
    du.Place(m_pRead, 7, 118, 50, 14);
    auto* fast = new QLabel(QStringLiteral("Fast"), this);
    du.Place(fast, 64, 120, 18, 10);
    m_pSpeed = new QSlider(Qt::Horizontal, this);
    SetControlId(m_pSpeed, IDC_SPEED);
    // Two positions only: 1 is fast and 2 is slow; OnRead turns them into 750 and 1000 ms.
    m_pSpeed->setRange(1, 2);
    m_pSpeed->setPageStep(1);
    m_pSpeed->setValue(1);
    du.Place(m_pSpeed, 84, 118, 40, 14);
    auto* slow = new QLabel(QStringLiteral("Slow"), this);
    du.Place(slow, 127, 120, 20, 10);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, IDOK);
    ok->setDefault(true);
    du.Place(ok, 149, 118, 50, 14);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel, IDCANCEL);
    du.Place(cancel, 203, 118, 50, 14);
    connect(m_pRead, &QPushButton::clicked, this, &CInputCodeDlg::OnRead);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CInputCodeDlg::~CInputCodeDlg() {
    if (m_pTimer)
        m_pTimer->Stop();
}

int CInputCodeDlg::DoModal() { return exec() == QDialog::Accepted ? IDOK : IDCANCEL; }

// The old timer is stopped before it is dropped. The new one is not started here and m_bReading is
// left alone, so swap timers between readings. It must not be null, since OnRead, StopReading and
// done use it unchecked.
void CInputCodeDlg::SetTimer(std::unique_ptr<IReadAloudTimer> timer) {
    if (m_pTimer)
        m_pTimer->Stop();
    m_pTimer = std::move(timer);
}

void CInputCodeDlg::SetKeySoundPlayer(std::function<void(const std::string&)> player) {
    manualinputdlgs::KeySoundHook() = std::move(player);
}

// Digits get a leading zero, so '5' gives 05.wav. Keys other than digits, star and hash leave the
// name empty; PlayWaveFile stays silent when a path cannot be opened.
std::string CInputCodeDlg::KeySoundPath(char key) {
    std::string name;
    if (key >= '0' && key <= '9')
        name = std::string("0") + key;
    else if (key == '*')
        name = "AST";
    else if (key == '#')
        name = "SHA";
    return vxfs::ProgramFolder() + "/Ringtone/sounds/" + name + ".wav";
}

// The same button starts and stops. The speed is read once at the start, so moving the slider
// takes effect at the next reading.
void CInputCodeDlg::OnRead() {
    if (m_bReading) {
        StopReading();
        return;
    }
    m_bReading = true;
    m_nNext = 0;
    m_pRead->setText(QString::fromStdString(cp932::ToUtf8(RingtonePhoneText(IDS_STOP))));
    m_pTimer->Start(m_pSpeed->value() == 2 ? 1000 : 750, [this] { OnTick(); });
}

void CInputCodeDlg::OnTick() {
    if (!m_bReading)
        return;
    // The end is noticed one tick after the last key, which therefore stays lit for a full
    // interval. Example: three keys at 750 ms light at 750, 1500 and 2250 ms, and reading stops at
    // 3000.
    if (m_nNext >= int(m_strText.size())) {
        StopReading();
        return;
    }
    m_pView->SetHighlight(m_nNext);
    const std::string path = KeySoundPath(m_strText[size_t(m_nNext)]);
    if (auto& hook = manualinputdlgs::KeySoundHook())
        hook(path);
    else
        manualinputdlgs::PlayWaveFile(path);
    ++m_nNext;
}

void CInputCodeDlg::StopReading() {
    m_pTimer->Stop();
    m_bReading = false;
    m_pView->SetHighlight(-1);
    m_pRead->setText(QString::fromStdString(cp932::ToUtf8(RingtonePhoneText(IDS_READ))));
}

// OK, Cancel and closing the window all end here, so no tick goes on after the dialog is
// dismissed.
void CInputCodeDlg::done(int result) {
    m_pTimer->Stop();
    m_bReading = false;
    QDialog::done(result);
}
