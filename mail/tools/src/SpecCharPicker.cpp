/*
 * Lets the user pick a carrier pictograph, either in a modal dialog that reports one code and a
 * target field, or in a dockable palette that can insert repeatedly. Both own an ISpecCharFrames
 * source and lend it to a CSpecCharListBox, which turns the source images into ready frames and
 * paints its entries from them. PrepareFrames has to run before Fill, since painting relies on the
 * frames and their counts. The dialog drives animation by a timer, while the palette shows still
 * images. Each remembers its last chosen code in its own global.
 */
#include "mailtools/SpecCharPicker.h"

#include "mailtools/ToolStrings.h"

#include "core/Profile.h"
#include "core/StringTable.h"
#include "ui/CommandRouter.h"
#include "ui/ControlId.h"
#include "ui/DragDrop.h"
#include "ui/Message.h"
#include "ui/MessageBox.h"
#include "vxext/SpecCharEdit.h"

#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStyledItemDelegate>

namespace mailtools {

namespace {
BeepHook g_beepHook = nullptr;
DialogRunner g_dialogRunner;
}

DialogRunner SetDialogRunner(DialogRunner runner)
{
    DialogRunner old = std::move(g_dialogRunner);
    g_dialogRunner = std::move(runner);
    return old;
}

QFont CreateFixedPitchFont(const QFont& base)
{
    // The substitution table is global to the application, so the static initialiser fills it
    // once, on the first call. Where MS Gothic is not installed, Qt then tries the two IPA names,
    // and the Monospace hint steers the choice if those are absent too.
    static const bool substituted = [] {
        QFont::insertSubstitutions(QStringLiteral("MS Gothic"), {QStringLiteral("IPAGothic"), QStringLiteral("IPA Gothic")});
        return true;
    }();
    (void)substituted;
    QFont font = base;
    font.setFamily(QStringLiteral("MS Gothic"));
    font.setFixedPitch(true);
    font.setStyleHint(QFont::Monospace);
    return font;
}

int RunToolDialog(QDialog& dlg)
{
    if (g_dialogRunner) {
        // setResult() only records the number; it doesn't call accept(). A runner that wants the
        // dialog's chosen values stored has to call accept() itself before it returns Accepted.
        dlg.setResult(g_dialogRunner(dlg));
        return dlg.result();
    }
    return dlg.exec();
}

void Beep()
{
    if (g_beepHook)
        g_beepHook();
    else
        QApplication::beep();
}

BeepHook SetBeepHook(BeepHook hook)
{
    BeepHook old = g_beepHook;
    g_beepHook = hook;
    return old;
}

} // namespace mailtools

namespace specpicker {

// Codes last confirmed in the dialog and in the palette, kept apart and held until the process
// ends. 0 stands for no choice yet, which Fill treats as nothing to look for.
unsigned g_lastDlgCode = 0;
unsigned g_lastPopupCode = 0;

// Adapts one CSpecChar to ISpecCharFrames, so that the list and dialogs depend on the interface
// and the dialog can be given another source through its second constructor.
class CarrierFrames final : public ISpecCharFrames {
public:
    explicit CarrierFrames(int type) : m_set(type) {}
    int GetSpecCharType() const override { return m_set.GetSpecCharType(); }
    int NumSpecChars() const override { return m_set.NumSpecChars(); }
    unsigned IndexToShiftJis(int index) const override { return m_set.IndexToShiftJis(index); }
    int GetCurrentDibNum() const override { return m_set.GetCurrentDibNum(); }
    int GetCurrentAnimationSize(int index) const override { return m_set.GetCurrentAnimationSize(index); }
    const QImage* GetCurrentDib(int j) const override { return m_set.GetCurrentDib(j); }
    const QImage* GetDefaultDib() const override { return m_set.GetDefaultDib(); }
    QRgb GetCurrentMaskColor() const override { return m_set.GetCurrentMaskColor(); }
    void SetAnimation(int step) override { m_set.SetAnimation(step); }
    void DrawSpecialCharByIndex(QPainter& painter, const QRect& rect, int index, int frame) const override
    {
        m_set.DrawSpecialCharByIndex(painter, rect, index, true, frame);
    }

private:
    CSpecChar m_set;
};

// Cell k of a set's image.
QRect PictographCell(int k)
{
    // Cells lie on a grid of kCellPitch, and the added 1 skips the first pixel column and row of
    // each. With k equal to kCellsPerRow the column is 0 and the row 1, giving the top left corner
    // (1, kCellPitch + 1).
    return QRect((k % CSpecChar::kCellsPerRow) * CSpecChar::kCellPitch + 1,
                 (k / CSpecChar::kCellsPerRow) * CSpecChar::kCellPitch + 1, CSpecChar::kCellSize,
                 CSpecChar::kCellSize);
}

class EntryDelegate final : public QStyledItemDelegate {
public:
    EntryDelegate(CSpecCharListBox* list, QSize entry) : QStyledItemDelegate(list), m_list(list), m_entry(entry) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_list->DrawEntry(*painter, option.rect, index.data(Qt::UserRole).toInt(),
                          option.state.testFlag(QStyle::State_Selected), option.state.testFlag(QStyle::State_HasFocus));
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return m_entry; }

private:
    CSpecCharListBox* m_list;
    QSize m_entry;
};

void FillList(CSpecCharListBox* list, unsigned lastCode, bool animate)
{
    list->PrepareFrames(animate);
    list->Fill(lastCode);
}

} // namespace specpicker

std::unique_ptr<ISpecCharFrames> MakeSpecCharFrames(int nSpecCharType)
{
    return std::make_unique<specpicker::CarrierFrames>(nSpecCharType);
}

std::string SpecCharCarrierName(int nSpecCharType)
{
    switch (nSpecCharType) {
    case CSpecChar::DoCoMo: return LoadStringId(mailtools::IDS_CARRIER_DOCOMO);
    case CSpecChar::Au: return LoadStringId(mailtools::IDS_CARRIER_AU);
    case CSpecChar::JPhone: return LoadStringId(mailtools::IDS_CARRIER_JPHONE);
    case CSpecChar::DdiPocket: return LoadStringId(mailtools::IDS_CARRIER_DDIPOCKET);
    default: return {};
    }
}

// ---- list

CSpecCharListBox::CSpecCharListBox(ISpecCharFrames* frames, QSize entry, QWidget* parent)
    : QListWidget(parent), m_pFrames(frames), m_entry(entry)
{
    SetControlId(this, IDC);
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setItemDelegate(new specpicker::EntryDelegate(this, entry));
}

// Rebuilds all frames and returns how many there are. Each source image is copied cell by cell
// onto the list's background colour, leaving out pixels in the mask colour, so that painting an
// unselected entry is a plain image copy. Without animation only the default image is prepared and
// each pictograph counts as one frame.
int CSpecCharListBox::PrepareFrames(bool animate)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_frames.clear();
    m_bAnimate = animate;
    const int total = animate ? m_pFrames->GetCurrentDibNum() : 1;
    const int count = m_pFrames->NumSpecChars();
    m_frameCounts.assign(size_t(std::max(count, 0)), 1);
    if (animate)
        for (int i = 0; i < count; ++i)
            m_frameCounts[size_t(i)] = m_pFrames->GetCurrentAnimationSize(i);
    const QRgb mask = m_pFrames->GetCurrentMaskColor();
    const QRgb window = palette().color(QPalette::Base).rgb();
    for (int j = 0; j < total; ++j) {
        const QImage* src = animate ? m_pFrames->GetCurrentDib(j) : m_pFrames->GetDefaultDib();
        // An absent image still takes a slot, so that position j in m_frames stays frame j;
        // DrawEntry skips null images.
        if (!src || src->isNull()) {
            m_frames.emplace_back();
            continue;
        }
        const QImage source = src->convertToFormat(QImage::Format_RGB32);
        QImage img(source.size(), QImage::Format_RGB32);
        img.fill(window);
        for (int k = 0; k < count; ++k) {
            // A pictograph with 2 frames is copied into frames 0 and 1 and left blank from 2 on.
            // DrawEntry takes the counter modulo the same count, so it doesn't reach the blank
            // ones.
            if (m_frameCounts[size_t(k)] <= j)
                continue;
            const QRect cell = specpicker::PictographCell(k).intersected(source.rect());
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x) {
                    const QRgb p = source.pixel(x, y);
                    // Only the colour bits are compared, so the alpha byte of the mask has no
                    // influence.
                    if ((p & 0xFFFFFF) != (mask & 0xFFFFFF))
                        img.setPixel(x, y, p);
                }
        }
        m_frames.push_back(std::move(img));
    }
    m_nCounter = 0;
    QApplication::restoreOverrideCursor();
    return int(m_frames.size());
}

void CSpecCharListBox::NextAnimationStep()
{
    // The counter runs from 0 to kMaxCounter and starts over. DrawEntry reduces it to each
    // pictograph's own frame, so short and long animations share one counter.
    if (++m_nCounter > kMaxCounter)
        m_nCounter = 0;
    m_pFrames->SetAnimation(m_nCounter);
    viewport()->repaint();
}

// Adds one item without text per pictograph, with its index in UserRole, and selects the one whose
// code is selectCode. With 0 or an unknown code the first row is selected; if several match, the
// last one wins. An empty set leaves nothing selected.
void CSpecCharListBox::Fill(unsigned selectCode)
{
    clear();
    const int count = m_pFrames->NumSpecChars();
    int selected = count > 0 ? 0 : -1;
    for (int i = 0; i < count; ++i) {
        auto* item = new QListWidgetItem(QString(), this);
        item->setData(Qt::UserRole, i);
        item->setSizeHint(m_entry);
        if (selectCode && m_pFrames->IndexToShiftJis(i) == selectCode)
            selected = i;
    }
    if (selected >= 0) {
        setCurrentRow(selected);
        scrollToItem(item(selected));
    }
}

int CSpecCharListBox::GetSelectedIndex() const
{
    const QList<QListWidgetItem*> items = selectedItems();
    return items.isEmpty() ? -1 : items.front()->data(Qt::UserRole).toInt();
}

const QImage* CSpecCharListBox::FrameImage(int j) const
{
    return j >= 0 && size_t(j) < m_frames.size() ? &m_frames[size_t(j)] : nullptr;
}

// An unselected entry is copied from the prepared frame. Those frames carry the normal background,
// so a selected entry is drawn afresh by the frame source on an off-screen image filled with the
// highlight colour.
void CSpecCharListBox::DrawEntry(QPainter& painter, const QRect& rect, int index, bool selected, bool focused) const
{
    const int count = index >= 0 && size_t(index) < m_frameCounts.size() ? m_frameCounts[size_t(index)] : 1;
    // The test for a positive count avoids a modulo by zero. With the counter at 5 and 3 frames,
    // frame 2 is shown.
    const int frame = count > 0 ? m_nCounter % count : 0;
    painter.fillRect(rect, palette().color(selected ? QPalette::Highlight : QPalette::Base));
    // Four pixels come off each side: the dialog's 23 by 23 entry leaves 15 by 15, the palette's
    // 22 by 20 leaves 14 by 12.
    const QRect area = rect.adjusted(4, 4, -4, -4);
    painter.save();
    painter.setClipRect(area);
    if (!selected) {
        const QImage* img = FrameImage(frame);
        if (img && !img->isNull())
            painter.drawImage(area.topLeft(), *img, specpicker::PictographCell(index));
    } else {
        QImage off(area.size(), QImage::Format_RGB32);
        off.fill(palette().color(QPalette::Highlight));
        {
            QPainter p(&off);
            m_pFrames->DrawSpecialCharByIndex(p, QRect(QPoint(0, 0), area.size()), index, frame);
        }
        painter.drawImage(area.topLeft(), off);
    }
    painter.restore();
    if (focused) {
        painter.save();
        QPen pen(palette().color(QPalette::Text));
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        // drawRect() with a one pixel pen covers one pixel more than the given width and height,
        // so the rectangle is shrunk to keep the focus frame inside the entry.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        painter.restore();
    }
}

std::unique_ptr<QMimeData> CSpecCharListBox::CreateDragData() const
{
    const int index = GetSelectedIndex();
    // A code of 0 counts as nothing to drag, just like an empty selection; mousePressEvent then
    // starts no drag.
    const unsigned code = index >= 0 ? m_pFrames->IndexToShiftJis(index) : 0;
    if (!code)
        return nullptr;
    auto mime = std::make_unique<QMimeData>();
    // High byte first, as Shift-JIS text has it: 0x8140 becomes the bytes 0x81, 0x40.
    const std::string text{char((code >> 8) & 0xFF), char(code & 0xFF)};
    VxSetDropText(*mime, text);
    return mime;
}

void CSpecCharListBox::mousePressEvent(QMouseEvent* e)
{
    // The base class goes first because it moves the selection, which CreateDragData reads.
    QListWidget::mousePressEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    std::unique_ptr<QMimeData> mime = CreateDragData();
    if (!mime)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mime.release());
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
}

void CSpecCharListBox::changeEvent(QEvent* e)
{
    QListWidget::changeEvent(e);
    // The background colour is baked into the frames, so a new palette means building them again,
    // which also sets the animation counter back to 0. Empty frames mean PrepareFrames has not run
    // yet.
    if (e->type() == QEvent::PaletteChange && !m_frames.empty())
        PrepareFrames(m_bAnimate);
}

// ---- dialog

CSpecCharDlg::CSpecCharDlg(int nSpecCharType, CProfile* profile, QWidget* parent)
    : CSpecCharDlg(MakeSpecCharFrames(nSpecCharType), profile, parent)
{
}

CSpecCharDlg::CSpecCharDlg(std::unique_ptr<ISpecCharFrames> frames, CProfile* profile, QWidget* parent)
    : CResizeDlgBase(parent), m_pFrames(std::move(frames)), m_pProfile(profile)
{
    Init();
}

void CSpecCharDlg::Init()
{
    auto* router = new CCommandRouter(this);
    router->OnMessage(WM_TIMER, [this](intptr_t id, intptr_t) {
        OnTimer(int(id));
        return intptr_t(0);
    });
    setWindowTitle(QStringLiteral("Pictograph"));
    resize(360, 300);
    m_pList = new CSpecCharListBox(m_pFrames.get(), QSize(15 + 8, 15 + 8), this);
    m_pList->setGeometry(8, 8, 344, 210);
    auto* group = new QGroupBox(QStringLiteral("Apply"), this);
    SetControlId(group, IDC_APPLY_GROUP);
    group->setGeometry(8, 224, 180, 66);
    m_pSubject = new QRadioButton(QStringLiteral("Subject"), this);
    SetControlId(m_pSubject, IDC_SUBJECT);
    m_pSubject->setGeometry(18, 244, 160, 20);
    m_pBody = new QRadioButton(QStringLiteral("Text Body"), this);
    SetControlId(m_pBody, IDC_BODY);
    m_pBody->setGeometry(18, 266, 160, 20);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, 1);
    ok->setGeometry(192, 262, 76, 26);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel, 2);
    cancel->setGeometry(276, 262, 76, 26);
    QObject::connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    QObject::connect(m_pList, &QListWidget::itemDoubleClicked, this, [this] { accept(); });

    AddCtrl(m_pList, 0x20002);
    for (QWidget* w : {static_cast<QWidget*>(group), static_cast<QWidget*>(m_pSubject),
                       static_cast<QWidget*>(m_pBody), static_cast<QWidget*>(ok), static_cast<QWidget*>(cancel)})
        AddCtrl(w, 0x30003);
    if (m_pProfile) {
        // 1 means the text body, which is the default when the profile has no entry; other values
        // choose the subject.
        m_nTarget = m_pProfile->GetProfileInt("DlgSpecChar", "ReflectType", 1);
        LoadProfileWindowPlacement(*m_pProfile, "SpecCharWindow");
    }
    specpicker::FillList(m_pList, specpicker::g_lastDlgCode, m_bAnimate);
    (m_nTarget == 1 ? m_pBody : m_pSubject)->setChecked(true);
    setWindowTitle(windowTitle() + "(" + QString::fromStdString(SpecCharCarrierName(m_pFrames->GetSpecCharType())) + ")");
    // A single frame needs no timer. m_bTimer records that one was started, so the destructor
    // kills it only then.
    if (m_bAnimate && m_pList->GetFrameTotal() >= 2) {
        VxSetTimer(this, kTimerId, kTimerMs);
        m_bTimer = true;
    } else {
        m_bAnimate = false;
    }
}

CSpecCharDlg::~CSpecCharDlg()
{
    if (m_bTimer)
        VxKillTimer(this, kTimerId);
    if (m_pProfile)
        SaveProfileWindowPlacement(*m_pProfile, "SpecCharWindow");
}

void CSpecCharDlg::OnTimer(int id)
{
    if (id == kTimerId)
        m_pList->NextAnimationStep();
}

// Only a confirmed choice is remembered: the code goes to the global for the next dialog, the
// target to the profile. With nothing selected it beeps and the dialog stays open.
void CSpecCharDlg::accept()
{
    const int index = m_pList->GetSelectedIndex();
    if (index < 0) {
        mailtools::Beep();
        return;
    }
    m_nCode = m_pFrames->IndexToShiftJis(index);
    specpicker::g_lastDlgCode = m_nCode;
    m_nTarget = m_pBody->isChecked() ? 1 : 0;
    if (m_pProfile)
        m_pProfile->WriteProfileInt("DlgSpecChar", "ReflectType", m_nTarget);
    CResizeDlgBase::accept();
}

unsigned CSpecCharDlg::LastChosenCode() { return specpicker::g_lastDlgCode; }
void CSpecCharDlg::ResetLastChosenCode() { specpicker::g_lastDlgCode = 0; }

// ---- palette

CSpecCharPopup::CSpecCharPopup(int nSpecCharType, QWidget* owner, CProfile* profile)
    : CDockableSideDlg(IDD, "SpecCharList", kToggleCommand, kRight, kLeft | kRight | kAbove | kBelow, profile, nullptr),
      m_pFrames(MakeSpecCharFrames(nSpecCharType))
{
    auto* label = new QLabel(QStringLiteral("Insert Pictograph/Special Symbol"), this);
    label->setGeometry(6, 4, width() - 34, 18);
    m_pList = new CSpecCharListBox(m_pFrames.get(), QSize(14 + 8, 12 + 8), this);
    m_pList->setGeometry(6, 24, width() - 12, height() - 84);
    auto* apply = new QPushButton(QStringLiteral("Apply"), this);
    SetControlId(apply, IDC_APPLY);
    apply->setGeometry(width() - 86, height() - 54, 80, 26);
    AddCtrl(apply, 0x30003);
    AddCtrl(m_pList, 0x20002);
    QObject::connect(apply, &QPushButton::clicked, this, [this] { Apply(); });
    QObject::connect(m_pList, &QListWidget::itemDoubleClicked, this, [this] { Apply(); });
    Create(owner);
    specpicker::FillList(m_pList, specpicker::g_lastPopupCode, false);
}

CSpecCharPopup::~CSpecCharPopup() = default;

// Stores the choice and sends kInsertCommand to the owner. The command carries no code, so the
// owner has to read it with GetChosenCode(). Without an owner the choice is still stored and true
// is returned; with nothing selected it beeps and returns false.
bool CSpecCharPopup::Apply()
{
    const int index = m_pList->GetSelectedIndex();
    if (index < 0) {
        mailtools::Beep();
        return false;
    }
    m_nCode = m_pFrames->IndexToShiftJis(index);
    specpicker::g_lastPopupCode = m_nCode;
    if (GetOwnerWnd())
        VxPostCommand(GetOwnerWnd(), kInsertCommand);
    return true;
}

void CSpecCharPopup::keyPressEvent(QKeyEvent* e)
{
    // These keys are swallowed here and don't reach the base class, so neither Escape nor Enter
    // acts on the palette when it gets them.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    CDockableSideDlg::keyPressEvent(e);
}

unsigned CSpecCharPopup::LastChosenCode() { return specpicker::g_lastPopupCode; }
void CSpecCharPopup::ResetLastChosenCode() { specpicker::g_lastPopupCode = 0; }

namespace mailtools {

// Runs the dialog and inserts the code into the field the user chose; a null field drops it
// without a message. The dialog is not opened when originFlag is set or when no carrier type is
// selected, the latter with a message.
void RunPictographCommand(int nSpecCharType, bool originFlag, CSpecCharEdit* subject, CSpecCharMultiEdit* body,
                          CProfile* profile)
{
    if (originFlag)
        return;
    if (nSpecCharType == CSpecChar::None) {
        VxMessageBox(IDS_SELECT_PICTOGRAPH_TYPE, MB_OK);
        return;
    }
    CSpecCharDlg dlg(nSpecCharType, profile, nullptr);
    if (RunToolDialog(dlg) != QDialog::Accepted)
        return;
    if (dlg.GetTarget() == 1) {
        if (body)
            body->CmdInsertChar(dlg.GetChosenCode());
    } else if (subject) {
        subject->CmdInsertChar(dlg.GetChosenCode());
    }
}

} // namespace mailtools
