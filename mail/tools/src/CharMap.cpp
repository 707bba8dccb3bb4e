/*
 * Provides a dialog for drawing a small text map: a grid on which lines are dragged or cells
 * erased, beside a list of user characters that can be dragged or double-clicked into it. A line
 * being dragged lives in a preview grid and reaches the map only when the button is released. The
 * list and the draw mode are kept in the profile between runs. RunCreateMapCommand shows the
 * dialog and, on OK, puts the map's text into the mail body. CreateInPlaceOf sets the cell size
 * and the drop target, so it has to run before the grid is used.
 */
#include "mailtools/CharMap.h"

#include "mailtools/SpecCharPicker.h"
#include "mailtools/ToolStrings.h"

#include "core/CodePage.h"
#include "core/Profile.h"
#include "core/StringTable.h"
#include "ui/ControlId.h"
#include "ui/DragDrop.h"
#include "ui/QtText.h"
#include "vxext/SpecCharEdit.h"
#include "ui/Cp932Text.h"

#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyledItemDelegate>

#include <cmath>
#include <cstdio>

namespace charmaptools {

const QColor kBackground(255, 255, 255);
const QColor kSilver(192, 192, 192);
const QColor kText(0, 0, 0);
const QColor kPreview(255, 0, 255);
constexpr const char* kListSection = "CharMapList";

// The map's font: the list's fixed-pitch font with the face of string 10077, half as large again.
QFont MapFont(const QFont& base)
{
    QFont font = mailtools::CreateFixedPitchFont(base);
    const std::string face = LoadStringId(mailtools::IDS_CHARMAP_FACE);
    if (!face.empty())
        font.setFamily(QString::fromStdString(face));
    // A font sized in points reports a pixel size of -1, so it is scaled in whichever unit it
    // carries. Pixel sizes round down: 13 becomes 19.
    if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() * 3 / 2);
    else
        font.setPointSizeF(font.pointSizeF() * 3 / 2);
    return font;
}

// Draws list items from the CP932 bytes kept under Qt::UserRole. The items carry no display text,
// so the default delegate would show them blank.
class UserCharDelegate final : public QStyledItemDelegate {
public:
    explicit UserCharDelegate(CUserCharListBox* list) : QStyledItemDelegate(list), m_list(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const QPalette& pal = m_list->palette();
        painter->fillRect(option.rect, pal.color(selected ? QPalette::Highlight : QPalette::Base));
        painter->setFont(m_list->font());
        painter->setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(option.rect, Qt::AlignCenter | Qt::TextSingleLine,
                          Cp932ToQString(index.data(Qt::UserRole).toByteArray().toStdString()));
        if (option.state.testFlag(QStyle::State_HasFocus)) {
            QPen pen(pal.color(QPalette::Text));
            pen.setStyle(Qt::DotLine);
            painter->setPen(pen);
            // A one-pixel outline reaches one pixel past the rectangle's right and bottom, so the
            // rectangle is shrunk to stay inside the item.
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return m_list->MeasureItem(); }

private:
    CUserCharListBox* m_list;
};

} // namespace charmaptools

// ---- drop target

Qt::DropAction CCharMapDropTarget::Effect(const QMimeData& data, Qt::KeyboardModifiers keys)
{
    const std::optional<std::string> text = VxGetDropText(data);
    if (!text || !CCharMapCtrl::CanAcceptText(*text))
        return Qt::IgnoreAction;
    // Shift alone asks for a move; Ctrl+Shift, like no modifier, gives a copy.
    if (keys.testFlag(Qt::ShiftModifier) && !keys.testFlag(Qt::ControlModifier))
        return Qt::MoveAction;
    return Qt::CopyAction;
}

Qt::DropAction CCharMapDropTarget::OnDragOver(const QMimeData& data, QPoint pos, Qt::KeyboardModifiers keys)
{
    // The data is judged before the position, so dragging something the map can't take does not
    // move the cursor cell.
    const Qt::DropAction effect = Effect(data, keys);
    if (effect == Qt::IgnoreAction)
        return effect;
    // The cursor cell follows the drag and shows where the text would land. Off the grid the drag
    // is refused.
    return m_map.SetCursorCellAt(pos) ? effect : Qt::IgnoreAction;
}

bool CCharMapDropTarget::OnDrop(const QMimeData& data, QPoint pos)
{
    // Only whether the text is acceptable matters here, not copy against move, so no modifiers are
    // passed.
    if (Effect(data, Qt::NoModifier) == Qt::IgnoreAction)
        return false;
    // The position is checked before SetCursorCellAt, which stores the cell even when it lies off
    // the grid. A drop outside thus leaves the cursor as it was.
    const QPoint cell = m_map.HitTest(pos);
    if (cell.x() < 0 || cell.y() < 0 || cell.x() >= CCharMapCtrl::kColumns || cell.y() >= CCharMapCtrl::kRows)
        return false;
    // InsertText writes at the cursor cell, so the cursor has to be moved first.
    m_map.SetCursorCellAt(pos);
    int folded = 0;
    if (!m_map.InsertText(VxGetDropText(data, &folded).value_or(std::string())))
        return false;
    // The folded count is reported only once the text is really in the map.
    vxtext::TellFolded(QStringLiteral("Dropped text"), folded, &m_map);
    return true;
}

// ---- map control

CCharMapCtrl::CCharMapCtrl(CProfile* profile, QWidget* parent) : QWidget(parent), m_pProfile(profile)
{
    // The profile may be null; the mode then keeps its initial value and the destructor saves
    // nothing.
    if (m_pProfile)
        m_nDrawMode = m_pProfile->GetProfileInt("CharMapCtrl", "DrawMode", SingleLine);
    // Without tracking, Qt sends move events only while a button is held, and the pointer shape
    // could not follow the mode during plain hovering.
    setMouseTracking(true);
    // paintEvent fills the whole widget, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CCharMapCtrl::~CCharMapCtrl()
{
    if (m_pProfile)
        m_pProfile->WriteProfileInt("CharMapCtrl", "DrawMode", m_nDrawMode);
}

// Takes over the parent and place of a placeholder widget, which is then hidden, and finishes the
// setup that depends on the font. A null frame leaves parent and geometry as they are.
void CCharMapCtrl::CreateInPlaceOf(QWidget* frame)
{
    if (frame) {
        setParent(frame->parentWidget());
        setGeometry(frame->geometry());
        frame->hide();
    }
    setFont(charmaptools::MapFont(parentWidget() ? parentWidget()->font() : font()));
    const QFontMetrics fm(font());
    // Two average widths leave room for one double-byte character or two single-byte ones, the
    // same unit SplitMapCells cuts text into.
    m_cell = QSize(2 * fm.averageCharWidth(), fm.height());
    m_pDropTarget = std::make_unique<CCharMapDropTarget>(*this);
    setAcceptDrops(true);
    QResizeEvent e(size(), size());
    // The offset depends on the cell size just set, and the geometry may not change again, so the
    // resize handler is run by hand.
    resizeEvent(&e);
    show();
}

void CCharMapCtrl::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Centres the map. The extra 1 is the closing grid line: a widget 9 pixels wider than its
    // cells gets an offset of 4.
    m_offset = QPoint((width() - m_cell.width() * kColumns - 1) / 2, (height() - m_cell.height() * kRows - 1) / 2);
    update();
}

// Returns the cell under a point, with -1 or the count standing for a position off the grid on
// that side. TrackLine relies on those values to run a line right up to the edge.
QPoint CCharMapCtrl::HitTest(QPoint pos) const
{
    auto clamp = [](int v, int count) { return v < -1 ? -1 : v > count ? count : v; };
    // Integer division would round towards zero and place a point 3 pixels left of the grid in
    // column 0; floor gives -1.
    const int column = int(std::floor(double(pos.x() - m_offset.x()) / m_cell.width()));
    const int row = int(std::floor(double(pos.y() - m_offset.y()) / m_cell.height()));
    return QPoint(clamp(column, kColumns), clamp(row, kRows));
}

QPoint CCharMapCtrl::CellCentre(int column, int row) const
{
    return m_offset + QPoint(column * m_cell.width() + m_cell.width() / 2, row * m_cell.height() + m_cell.height() / 2);
}

// The cell is stored even when it is off the grid, and the result says whether it is on it.
// InsertText refuses to write while the cursor is outside.
bool CCharMapCtrl::SetCursorCellAt(QPoint pos)
{
    m_cursor = HitTest(pos);
    update();
    return OnGrid(m_cursor);
}

// True means the cursor was on the grid, not that all the text fitted: WriteMapText drops what
// runs past the right edge.
bool CCharMapCtrl::InsertText(const std::string& text)
{
    if (!OnGrid(m_cursor))
        return false;
    WriteMapText(m_map, m_cursor.x(), m_cursor.y(), text);
    update();
    return true;
}

// Redraws the preview from the start point on every call, so the line can shrink or change
// direction as the mouse moves. Only straight lines are drawn; when both column and row differ,
// the preview stays empty.
void CCharMapCtrl::TrackLine(QPoint start, QPoint current)
{
    if (m_pPreview)
        m_pPreview->Clear();
    const QPoint s = HitTest(start), c = HitTest(current);
    if (m_nDrawMode == Eraser) {
        // Erasing works on the map itself and takes effect at once. The preview stays blank in
        // this mode, so copying it on release changes nothing.
        if (OnGrid(c))
            m_map.SetCell(c.x(), c.y(), nullptr);
    } else if (m_pPreview && s != c && OnGrid(s)) {
        const CharMapLineSymbols& sym = GetCharMapLineSymbols(m_nDrawMode);
        auto put = [&](int column, int row, const char* symbol, const char* other) {
            // The map, not the preview, is asked what lies underneath: where the new line meets
            // one of the same style running the other way, the crossing symbol is used.
            const bool crossing = m_map.GetCellText(column, row) == other;
            m_pPreview->SetCell(column, row, crossing ? sym.crossing : symbol);
        };
        if (s.x() == c.x()) {
            // The cell under the mouse is left out: a drag from row 2 to row 5 fills rows 2, 3 and
            // 4. Past the bottom edge the end equals the row count, so the last row is filled;
            // past the top it is -1, so row 0 is.
            const int step = c.y() > s.y() ? 1 : -1;
            for (int row = s.y(); row != c.y(); row += step)
                put(s.x(), row, sym.vertical, sym.horizontal);
        } else if (s.y() == c.y()) {
            const int step = c.x() > s.x() ? 1 : -1;
            for (int column = s.x(); column != c.x(); column += step)
                put(column, s.y(), sym.horizontal, sym.vertical);
        }
    }
    update();
}

void CCharMapCtrl::mousePressEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    // The right button calls off a drag in progress. This is tested first because the next check
    // passes every button but the left to the base class.
    if (e->button() == Qt::RightButton && m_bDragging) {
        CancelDrag();
        return;
    }
    if (e->button() != Qt::LeftButton || !OnGrid(HitTest(pos))) {
        QWidget::mousePressEvent(e);
        return;
    }
    m_bDragging = true;
    m_start = pos;
    m_pPreview = std::make_unique<CCharGrid>(kColumns, kRows);
    m_cursor = HitTest(pos);
    // In eraser mode this clears the clicked cell at once. In the line modes start and end are the
    // same cell, so a mere click draws nothing.
    TrackLine(m_start, pos);
}

void CCharMapCtrl::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    const bool onCell = OnGrid(HitTest(pos));
    // The shape is set before the drag check, so it shows the mode during hovering too.
    setCursor(!onCell ? Qt::ArrowCursor : m_nDrawMode == Eraser ? Qt::PointingHandCursor : Qt::CrossCursor);
    if (!m_bDragging)
        return;
    m_cursor = HitTest(pos);
    TrackLine(m_start, pos);
}

void CCharMapCtrl::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !m_bDragging)
        return;
    // A running drag has a preview, so the pointer is valid here. The copy must come before
    // EndDrag, which destroys it.
    m_map.CopyMarkedFrom(*m_pPreview);
    m_cursor = HitTest(e->position().toPoint());
    EndDrag();
}

// Drops the preview without copying it and puts the cursor cell back where the drag began.
void CCharMapCtrl::CancelDrag()
{
    if (!m_bDragging)
        return;
    m_cursor = HitTest(m_start);
    EndDrag();
}

void CCharMapCtrl::EndDrag()
{
    m_bDragging = false;
    m_pPreview.reset();
    update();
}

void CCharMapCtrl::DrawCells(QPainter& p) const
{
    const int w = m_cell.width(), h = m_cell.height();
    p.setPen(QPen(charmaptools::kSilver, 1));
    // The loops run up to and including the counts, because there is one more row and column of
    // corner marks than of cells.
    for (int row = 0; row <= kRows; ++row)
        for (int column = 0; column <= kColumns; ++column) {
            const int x = column * w, y = row * h;
            p.drawLine(x - 3, y, x + 3, y);
            p.drawLine(x, y - 3, x, y + 3);
        }
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const QRect cell(column * w, row * h, w, h);
            // The cursor cell is filled during a drag and only outlined with dots otherwise. It is
            // drawn before the text, which would be covered by the fill.
            if (m_cursor == QPoint(column, row)) {
                if (m_bDragging) {
                    p.fillRect(cell, charmaptools::kSilver);
                } else {
                    QPen dotted(charmaptools::kSilver);
                    dotted.setStyle(Qt::DotLine);
                    p.setPen(dotted);
                    p.setBrush(Qt::NoBrush);
                    p.drawRect(cell);
                }
            }
            // A marked preview cell hides the map's own text, so the user sees the result of the
            // line before it is committed.
            const bool preview = m_pPreview && m_pPreview->IsCellMarked(column, row);
            const std::string text = preview ? m_pPreview->GetCellText(column, row) : m_map.GetCellText(column, row);
            p.setPen(preview ? charmaptools::kPreview : charmaptools::kText);
            // A one-byte cell shows its one character.
            p.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine, Cp932ToQString(text));
        }
}

void CCharMapCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), charmaptools::kBackground);
    // One pixel more than the cells take, for the closing grid lines at the right and bottom.
    const QSize mapSize(m_cell.width() * kColumns + 1, m_cell.height() * kRows + 1);
    QImage off(mapSize, QImage::Format_RGB32);
    off.fill(charmaptools::kBackground);
    {
        // This painter ends with the block, so drawing on the image is finished before it is put
        // on the widget.
        QPainter p(&off);
        p.setFont(font());
        DrawCells(p);
    }
    painter.drawImage(m_offset, off);
}

void CCharMapCtrl::dragEnterEvent(QDragEnterEvent* e)
{
    // Qt sends move events only after the enter event has been accepted, so entering is judged by
    // the same test.
    dragMoveEvent(e);
}

void CCharMapCtrl::dragMoveEvent(QDragMoveEvent* e)
{
    const Qt::DropAction effect =
        m_pDropTarget ? m_pDropTarget->OnDragOver(*e->mimeData(), e->position().toPoint(), e->modifiers())
                      : Qt::IgnoreAction;
    if (effect == Qt::IgnoreAction) {
        e->ignore();
        return;
    }
    e->setDropAction(effect);
    // accept() keeps the action set above; acceptProposedAction() would put the proposed one back.
    e->accept();
}

void CCharMapCtrl::dropEvent(QDropEvent* e)
{
    // The drop target does not exist until CreateInPlaceOf has run, so it is tested first.
    if (m_pDropTarget && m_pDropTarget->OnDrop(*e->mimeData(), e->position().toPoint()))
        e->acceptProposedAction();
    else
        e->ignore();
}

// ---- user character list

CUserCharListBox::CUserCharListBox(CProfile* profile, QWidget* parent) : QListWidget(parent), m_pProfile(profile)
{
    SetControlId(this, IDC);
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The view does not own its delegate; the delegate's constructor makes the list its parent,
    // and it is deleted with it.
    setItemDelegate(new charmaptools::UserCharDelegate(this));
}

CUserCharListBox::~CUserCharListBox()
{
    Save();
}

// Reads entries in number order up to the declared count and stops at the first empty one, so a
// gap in the numbering ends the list.
void CUserCharListBox::Load()
{
    clear();
    if (m_pProfile) {
        // The list has just been cleared, so count() is 0 and a missing value loads nothing.
        const int declared = m_pProfile->GetProfileInt(charmaptools::kListSection, "NumUserChars", count());
        for (int i = 1; i <= declared; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "UserChar%03d", i);
            const std::string text = m_pProfile->GetProfileString(charmaptools::kListSection, name);
            if (text.empty())
                break;
            auto* item = new QListWidgetItem(this);
            item->setData(Qt::UserRole, QByteArray::fromStdString(text));
        }
    }
    setFont(mailtools::CreateFixedPitchFont(parentWidget() ? parentWidget()->font() : font()));
}

// Writes at most once: after m_bSaved is set, later calls return at once, the destructor's
// included.
void CUserCharListBox::Save()
{
    if (!m_pProfile || m_bSaved)
        return;
    m_bSaved = true;
    // The old section goes first, or entries of a longer earlier list would be left behind the new
    // ones.
    m_pProfile->DeleteSection(charmaptools::kListSection);
    m_pProfile->WriteProfileInt(charmaptools::kListSection, "NumUserChars", count());
    for (int i = 1; i <= count(); ++i) {
        char name[32];
        // Names count from 1 and rows from 0, so UserChar001 holds row 0.
        std::snprintf(name, sizeof name, "UserChar%03d", i);
        m_pProfile->WriteProfileString(charmaptools::kListSection, name, GetEntryText(i - 1));
    }
}

std::string CUserCharListBox::GetEntryText(int index) const
{
    const QListWidgetItem* it = item(index);
    return it ? it->data(Qt::UserRole).toByteArray().toStdString() : std::string();
}

std::string CUserCharListBox::GetSelectedText() const
{
    const QList<QListWidgetItem*> items = selectedItems();
    return items.isEmpty() ? std::string() : items.front()->data(Qt::UserRole).toByteArray().toStdString();
}

bool CUserCharListBox::AddEntry()
{
    CAddCharDlg dlg(parentWidget());
    if (mailtools::RunToolDialog(dlg) != QDialog::Accepted)
        return false;
    AddText(dlg.GetText());
    return true;
}

// Puts the text at the top, taking away an equal entry lower down: adding A to B, A, C gives A, B,
// C. Entries past kMaxEntries fall off the end, so the list runs from newest to oldest.
void CUserCharListBox::AddText(const std::string& text)
{
    // Runs from the end because takeItem moves the later rows up. It also hands the item over to
    // the caller, hence the delete.
    for (int i = count() - 1; i >= 0; --i)
        if (GetEntryText(i) == text)
            delete takeItem(i);
    auto* it = new QListWidgetItem;
    it->setData(Qt::UserRole, QByteArray::fromStdString(text));
    insertItem(0, it);
    while (count() > kMaxEntries)
        delete takeItem(count() - 1);
}

QSize CUserCharListBox::MeasureItem() const
{
    const QFontMetrics fm(font());
    // The width of an item is that of four double-byte stars in the list's font.
    const QString stars = Cp932ToQString("\x81\x9A\x81\x9A\x81\x9A\x81\x9A");
    return QSize(fm.horizontalAdvance(stars), fm.height() * 3 / 2 + 4);
}

// Gives null when nothing is selected, which the mouse handler takes as no drag to start.
std::unique_ptr<QMimeData> CUserCharListBox::CreateDragData() const
{
    if (selectedItems().isEmpty())
        return nullptr;
    auto mime = std::make_unique<QMimeData>();
    VxSetDropText(*mime, GetSelectedText());
    return mime;
}

void CUserCharListBox::keyPressEvent(QKeyEvent* e)
{
    const int selected = selectedItems().isEmpty() ? -1 : row(selectedItems().front());
    // Space on the first row opens the dialog for a new entry; on other rows it has only the base
    // class's effect.
    if (e->key() == Qt::Key_Space && selected == 0) {
        AddEntry();
    } else if (e->key() == Qt::Key_Delete && selected >= 0) {
        delete takeItem(selected);
        // The row that moved up into the gap is selected, so repeated Delete presses work down the
        // list. After the last row is deleted there is none to select.
        if (selected < count())
            setCurrentRow(selected);
    }
    QListWidget::keyPressEvent(e);
}

void CUserCharListBox::mousePressEvent(QMouseEvent* e)
{
    // The base class goes first, since it selects the pressed item and CreateDragData reads the
    // selection.
    QListWidget::mousePressEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    std::unique_ptr<QMimeData> mime = CreateDragData();
    if (!mime)
        return;
    auto* drag = new QDrag(this);
    // The drag object takes ownership of the data, hence release().
    drag->setMimeData(mime.release());
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
}

// ---- Add Letter/Symbol

CAddCharDlg::CAddCharDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Add Letter/Symbol"));
    resize(300, 130);
    m_pEdit = new QLineEdit(this);
    SetControlId(m_pEdit, IDC_TEXT);
    m_pEdit->setMaxLength(10);
    m_pEdit->setGeometry(8, 8, 284, 24);
    auto* note = new QLabel(QStringLiteral("Able to register up to 10 letters/symbols.\nWhen exceeding, they will be "
                                           "deleted one by one starting from older ones."),
                            this);
    note->setWordWrap(true);
    note->setGeometry(8, 38, 284, 48);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, 1);
    ok->setGeometry(132, 96, 76, 26);
    ok->setDefault(true);
    // The field starts empty and textChanged has not fired yet, so the button has to be disabled
    // by hand.
    ok->setEnabled(false);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel, 2);
    cancel->setGeometry(216, 96, 76, 26);
    QObject::connect(m_pEdit, &QLineEdit::textChanged, ok, [ok](const QString& t) { ok->setEnabled(!t.isEmpty()); });
    QObject::connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

// After a successful accept() this is the text taken then; before that, the field's current
// content is converted on each call.
std::string CAddCharDlg::GetText() const
{
    return m_taken ? *m_taken : vxtext::ToCp932Marked(m_pEdit->text());
}

// When TakeTyped yields nothing the dialog stays open, so it closes with OK only if there is text
// to return.
void CAddCharDlg::accept()
{
    m_taken = vxtext::TakeTyped(m_pEdit->text(), *m_pEdit);
    if (m_taken)
        QDialog::accept();
}

// ---- Create Map

CCreateMapDlg::CCreateMapDlg(CProfile* profile, QWidget* parent) : CResizeDlgBase(parent)
{
    setWindowTitle(QStringLiteral("Create Map"));
    auto* label = new QLabel(QStringLiteral("Letter/Symbol"), this);
    label->setGeometry(8, 8, 120, 18);
    m_pList = new CUserCharListBox(profile, this);
    m_pMap = new CCharMapCtrl(profile, this);
    auto* frame = new QWidget(this);
    SetControlId(frame, IDC_FRAME);
    // The cell size is known only after this call has set the font, so the control gets its real
    // geometry further down, and the frame serves only to lend its parent.
    m_pMap->CreateInPlaceOf(frame);
    // The 9 extra pixels are the closing grid line and a margin of 4 on either side.
    const QSize mapSize(m_pMap->CellSize().width() * CCharMapCtrl::kColumns + 9,
                        m_pMap->CellSize().height() * CCharMapCtrl::kRows + 9);
    m_pMap->setGeometry(QRect(QPoint(140, 8), mapSize));
    const int bottom = 8 + mapSize.height() + 8;
    // The list starts 20 pixels below the map's top, so it is 20 shorter and both end level.
    m_pList->setGeometry(8, 28, 124, mapSize.height() - 20);
    // This has to come before the button table, which places OK and Cancel from width().
    resize(140 + mapSize.width() + 8, bottom + 74);
    struct ButtonDef {
        int id;
        const char* text;
        QRect rect;
    };
    const ButtonDef defs[] = {{IDC_SINGLE, "Single Line", QRect(8, bottom, 96, 26)},
                              {IDC_DOUBLE, "Double Line", QRect(108, bottom, 96, 26)},
                              {IDC_ERASER, "Eraser", QRect(208, bottom, 80, 26)},
                              {IDC_ADD, "Add Letter/Symbol", QRect(8, bottom + 36, 140, 26)},
                              {1, "OK", QRect(width() - 168, bottom + 36, 76, 26)},
                              {2, "Cancel", QRect(width() - 84, bottom + 36, 76, 26)}};
    for (const ButtonDef& d : defs) {
        auto* b = new QPushButton(QString::fromLatin1(d.text), this);
        SetControlId(b, d.id);
        b->setGeometry(d.rect);
        if (d.id == IDC_SINGLE || d.id == IDC_DOUBLE || d.id == IDC_ERASER) {
            const int mode = d.id == IDC_SINGLE ? 0 : d.id == IDC_DOUBLE ? 1 : 2;
            b->setCheckable(true);
            m_pModes[mode] = b;
            QObject::connect(b, &QPushButton::clicked, this, [this, mode] { SetDrawMode(mode); });
        } else if (d.id == IDC_ADD) {
            QObject::connect(b, &QPushButton::clicked, this, [this] { m_pList->AddEntry(); });
        } else if (d.id == 1) {
            b->setDefault(true);
            QObject::connect(b, &QPushButton::clicked, this, [this] { accept(); });
        } else {
            QObject::connect(b, &QPushButton::clicked, this, [this] { reject(); });
        }
    }
    // Sends the mode read from the profile through the range check and presses the matching
    // button. The mode buttons must exist by now, as SetDrawMode touches all three.
    SetDrawMode(m_pMap->m_nDrawMode);
    m_pList->Load();
    QObject::connect(m_pList, &QListWidget::itemDoubleClicked, this, [this] { OnDblclkList(); });
}

CCreateMapDlg::~CCreateMapDlg() = default;

// A mode outside 0 to 2 becomes 0.
void CCreateMapDlg::SetDrawMode(int mode)
{
    if (mode < 0 || mode > 2)
        mode = 0;
    m_pMap->m_nDrawMode = mode;
    // Clicking a checkable button that is already down would release it; setting all three again
    // keeps exactly one down.
    for (int i = 0; i < 3; ++i)
        m_pModes[i]->setChecked(i == mode);
}

// Inserts at the map's cursor cell; with the cursor off the grid InsertText changes nothing.
void CCreateMapDlg::OnDblclkList()
{
    const std::string text = m_pList->GetSelectedText();
    if (!text.empty())
        m_pMap->InsertText(text);
}

namespace mailtools {

void RunCreateMapCommand(CSpecCharMultiEdit* body, CProfile* profile)
{
    CCreateMapDlg dlg(profile, nullptr);
    // The dialog runs even without a body: the list and draw mode are still saved, and only the
    // text has nowhere to go.
    if (RunToolDialog(dlg) != QDialog::Accepted || !body)
        return;
    // As much as the body's byte limit leaves room for.
    (void)body->InsertText(dlg.Map()->GetText());
}

} // namespace mailtools
