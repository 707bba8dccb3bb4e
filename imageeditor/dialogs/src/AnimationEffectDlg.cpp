/*
 * Builds a short animation of up to five frames from the images of the open documents, either by
 * turning one image, blending two, or picking each frame. Every source image is first fitted to
 * the frame size and kept in a list that runs parallel to the combo entries, with entry 0 meaning
 * an empty slot. A choice in a combo fills a slot, the current mode derives the other slots from
 * it, and the filled slots are then played in the preview. OK hands the same slots, with repeat
 * count and delay, to the shared new-document source. Slot indexes count from 0, so the derived
 * frames lie between or after slot 0 and the picked ones.
 */
#include "screendialogs/AnimationEffectDlg.h"

#include "imageeditor/NewDocumentSource.h"
#include "imageeditor/VxScreenDoc.h"
#include "imaging/Effects.h"
#include "screendialogs/ScreenStrings.h"
#include "ui/ControlId.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBox.h"
#include "ui/WaitCursor.h"

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>

#include <algorithm>
#include <cstdio>

namespace animeffect {

constexpr const char* kDefaultSetting = "Default Setting";  // 10117
constexpr const char* kChangeEffect =
    "Do you want to change the effect type?\nThe current effect setting will be canceled.";  // 10139
constexpr int kMinRepeat = 1;
constexpr int kMaxRepeat = 16;
// With the slider's range of 1 to 15 this gives delays from 200 to 3000 ms.
constexpr int kDelayStep = 200;  // milliseconds per slider position

// Reads the bitmap as tightly packed rows of three bytes per pixel that follow each other from
// Row(0). An empty bitmap gives a null image, which PaintFitted shows as plain white.
QImage ToQImage(const CLeadBitmap& bmp)
{
    if (bmp.IsEmpty())
        return {};
    // The QImage constructor only refers to the bitmap's memory; copy() detaches the result so
    // that it outlives the bitmap.
    return QImage(bmp.Row(0), bmp.Width(), bmp.Height(), bmp.Width() * 3, QImage::Format_RGB888).copy();
}

// Draws an image fitted and centred on white.
void PaintFitted(QPainter& p, const QRect& area, const QImage& img)
{
    // Fills first so that the margins beside a fitted image are white, and so that a null image
    // wipes the previous one.
    p.fillRect(area, Qt::white);
    if (img.isNull())
        return;
    // Scales up as well as down: 100 x 50 in an area of 52 x 52 becomes 52 x 26.
    const QSize fitted = img.size().scaled(area.size(), Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), fitted);
    target.moveCenter(area.center());
    p.drawImage(target, img);
}

// A frame slot's picture.
class SlotPicture : public QFrame {
public:
    using QFrame::QFrame;
    // Keeps a converted copy, so a later change to the slot's bitmap shows only after another
    // call.
    void SetImage(const CLeadBitmap& bmp)
    {
        m_image = ToQImage(bmp);
        update();
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        PaintFitted(p, contentsRect(), m_image);
        // QFrame::paintEvent opens its own painter on this widget, and only one may be active at a
        // time; painting the frame last also keeps its border on top.
        p.end();
        QFrame::paintEvent(e);
    }

private:
    QImage m_image;
};

// Plays the frames in a loop at the frame delay.
class PreviewPicture : public QFrame {
public:
    explicit PreviewPicture(QWidget* parent) : QFrame(parent)
    {
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            // Also keeps the modulo below from dividing by zero.
            if (!m_frames.empty()) {
                m_index = (m_index + 1) % m_frames.size();
                update();
            }
        });
    }
    // Replaces the running sequence and starts again at its first frame. The timer stops first,
    // and it restarts only for two or more frames, since a single one has nothing to switch to.
    void Play(const std::vector<CLeadBitmap>& frames, int delayMs)
    {
        m_timer.stop();
        m_frames.clear();
        for (const CLeadBitmap& f : frames)
            m_frames.push_back(ToQImage(f));
        m_index = 0;
        // A zero timer interval would fire on every pass of the event loop, hence at least 1 ms.
        if (m_frames.size() > 1)
            m_timer.start(std::max(1, delayMs));
        update();
    }
    void Empty() { Play({}, 0); }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        PaintFitted(p, contentsRect(), m_frames.empty() ? QImage() : m_frames[m_index]);
        p.end();
        QFrame::paintEvent(e);
    }

private:
    QTimer m_timer;
    std::vector<QImage> m_frames;
    // Stays below m_frames.size() while there are frames; paintEvent relies on this, so replacing
    // the frames must also reset it.
    size_t m_index = 0;
};

// Largest size of the proportions of size that fits in bound; never enlarged.
QSize ShrinkInto(QSize size, QSize bound)
{
    // A size that already fits is returned as it is. Otherwise 200 x 100 in 120 x 160 becomes 120
    // x 60, and the final expansion keeps a very thin image, such as 1000 x 1 in 100 x 100, from
    // ending with height 0.
    if (size.width() <= bound.width() && size.height() <= bound.height())
        return size;
    return size.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

} // namespace animeffect

// Mixes src into dst in place, over the area both share from the top left corner; the rest of dst
// keeps its pixels. COMBINE_LIGHTEN takes the larger value of each channel, any other op the
// average rounded down: 255 and 100 give 255 or 177.
void CombineAnimationImages(CLeadBitmap& dst, const CLeadBitmap& src, int op)
{
    const int w = std::min(dst.Width(), src.Width()), h = std::min(dst.Height(), src.Height());
    for (int y = 0; y < h; ++y) {
        uint8_t* d = dst.Row(y);
        const uint8_t* s = src.Row(y);
        for (int i = 0; i < w * 3; ++i)
            d[i] = op == COMBINE_LIGHTEN ? std::max(d[i], s[i]) : uint8_t((d[i] + s[i]) / 2);
    }
}

// Builds the controls, then loads the images and shows the first document frames in pick mode. The
// order matters at the end: the images must be collected before the combos and slots that index
// them, and the slots filled before the preview. Frame sizes below 1 are raised to 1 so that the
// fitting always has a canvas.
CAnimationEffectDlg::CAnimationEffectDlg(int frameWidth, int frameHeight, CVxScreenDoc& doc,
                                         const std::vector<CVxScreenDoc*>& others, QWidget* parent)
    : QDialog(parent), m_nFrameWidth(std::max(1, frameWidth)), m_nFrameHeight(std::max(1, frameHeight))
{
    setObjectName(QStringLiteral("Dialog528"));
    setWindowTitle(QString::fromUtf8(" ｉ アニメ"));
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 330, 214);

    // The button ids are the mode values, so idClicked delivers a mode directly and SetRadio can
    // look a button up by mode.
    m_pModes = new QButtonGroup(this);
    const struct { int id; int mode; const char* text; int y; } radios[] = {
        {IDC_MODE_ROTATE, MODE_ROTATE, "１枚で回転させる", 7},
        {IDC_MODE_BLEND, MODE_BLEND, "２枚で中間エフェクトを作る", 21},
        {IDC_MODE_PICK, MODE_PICK, "２～５枚で各コマを選ぶ", 35},
    };
    for (const auto& r : radios) {
        auto* radio = new QRadioButton(QString::fromUtf8(r.text), this);
        SetControlId(radio, r.id);
        du.Place(radio, 7, r.y, 120, 12);
        m_pModes->addButton(radio, r.mode);
    }
    // idClicked follows user clicks only, so SetRadio can change the checked button without coming
    // back into OnModeClicked.
    connect(m_pModes, &QButtonGroup::idClicked, this, [this](int mode) { OnModeClicked(mode); });

    m_pRotation = new QComboBox(this);
    SetControlId(m_pRotation, IDC_ROTATION);
    du.Place(m_pRotation, 130, 5, 110, 13);
    m_pRotation->addItem(QString::fromUtf8("回転 (5コマ, 72度ずつ)"));
    m_pRotation->addItem(QString::fromUtf8("回転 (4コマ, 90度ずつ)"));
    m_pBlend = new QComboBox(this);
    SetControlId(m_pBlend, IDC_BLEND);
    du.Place(m_pBlend, 130, 19, 110, 13);
    m_pBlend->addItem(QString::fromUtf8("2枚を平均で混ぜる"));
    m_pBlend->addItem(QString::fromUtf8("中間の画像を通る"));
    m_pBlend->addItem(QString::fromUtf8("2枚を明るい方で混ぜる"));
    // activated is sent for a user's choice, not for setCurrentIndex, so the handlers can set the
    // index themselves without recursion.
    connect(m_pRotation, &QComboBox::activated, this, [this](int item) { OnRotationChanged(item); });
    connect(m_pBlend, &QComboBox::activated, this, [this](int item) { OnBlendChanged(item); });

    m_pPreview = new animeffect::PreviewPicture(this);
    SetControlId(m_pPreview, IDC_PREVIEW);
    m_pPreview->setFrameShape(QFrame::Box);
    du.Place(m_pPreview, 250, 7, 72, 72);
    m_pPreviewOn = new QCheckBox(QString::fromUtf8("プレビュー"), this);
    SetControlId(m_pPreviewOn, IDC_PREVIEW_ON);
    du.Place(m_pPreviewOn, 250, 82, 72, 10);
    // Checked before the signal is connected; otherwise the preview would be built before there
    // are any slots filled.
    m_pPreviewOn->setChecked(true);
    connect(m_pPreviewOn, &QCheckBox::toggled, this, [this](bool on) { OnPreviewToggled(on); });

    auto* speedLabel = new QLabel(QString::fromUtf8("コマの切り替え速度"), this);
    du.Place(speedLabel, 7, 52, 120, 10);
    auto* fast = new QLabel(QString::fromUtf8("はやい"), this);
    du.Place(fast, 7, 66, 26, 10);
    m_pSpeed = new QSlider(Qt::Horizontal, this);
    SetControlId(m_pSpeed, IDC_SPEED);
    du.Place(m_pSpeed, 34, 64, 150, 14);
    m_pSpeed->setRange(1, 15);
    m_pSpeed->setPageStep(5);
    m_pSpeed->setTickPosition(QSlider::TicksBelow);
    auto* slow = new QLabel(QString::fromUtf8("おそい"), this);
    du.Place(slow, 188, 66, 30, 10);
    // Takes the delay when the handle is let go, so the preview does not restart at each step of a
    // drag.
    connect(m_pSpeed, &QSlider::sliderReleased, this, [this] { OnSpeedReleased(m_pSpeed->value()); });

    auto* repeatLabel = new QLabel(QString::fromUtf8("繰り返し回数"), this);
    du.Place(repeatLabel, 7, 84, 56, 10);
    m_pRepeat = new QSpinBox(this);
    SetControlId(m_pRepeat, IDC_REPEAT);
    du.Place(m_pRepeat, 64, 82, 36, 12);
    m_pRepeat->setRange(animeffect::kMinRepeat, animeffect::kMaxRepeat);
    m_pRepeat->setValue(16);
    auto* repeatNote = new QLabel(QString::fromUtf8("(通常１６回固定)"), this);
    du.Place(repeatNote, 104, 84, 80, 10);

    static const char* const slotTitles[kSlots] = {"１コマ目", "２コマ目", "３コマ目", "４コマ目", "５コマ目"};
    for (int i = 0; i < kSlots; ++i) {
        const int x = 7 + i * 64;
        auto* group = new QGroupBox(QString::fromUtf8(slotTitles[i]), this);
        du.Place(group, x, 100, 60, 86);
        // The combo and picture are siblings of the group box, not its children, so the box has to
        // lie beneath them.
        group->lower();
        m_boxes[size_t(i)] = new QComboBox(this);
        SetControlId(m_boxes[size_t(i)], IDC_FRAME_BOX + i);
        du.Place(m_boxes[size_t(i)], x + 4, 111, 52, 13);
        m_pictures[size_t(i)] = new animeffect::SlotPicture(this);
        SetControlId(m_pictures[size_t(i)], IDC_FRAME_PICTURE + i);
        m_pictures[size_t(i)]->setFrameShape(QFrame::Box);
        du.Place(m_pictures[size_t(i)], x + 4, 128, 52, 52);
        // Captures the slot number by value; the loop variable is gone when the signal arrives.
        connect(m_boxes[size_t(i)], &QComboBox::activated, this, [this, i](int entry) { OnFrameBoxChanged(i, entry); });
    }

    auto* generate = new QPushButton(QString::fromUtf8("生成"), this);
    SetControlId(generate, 1);
    generate->setDefault(true);
    du.Place(generate, 212, 194, 50, 14);
    auto* cancel = new QPushButton(QString::fromUtf8("ｷｬﾝｾﾙ"), this);
    SetControlId(cancel, 2);
    du.Place(cancel, 268, 194, 50, 14);
    connect(generate, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Set-up: the six pictures square, their side the shorter of width and height.
    CWaitCursor wait;
    std::vector<QWidget*> squares(m_pictures.begin(), m_pictures.end());
    squares.push_back(m_pPreview);
    for (QWidget* w : squares) {
        const int side = std::min(w->width(), w->height());
        w->resize(side, side);
    }
    const CMyLead& lead = doc.GetLead();
    // Only a document that is already an animation passes on its delay; a delay of 0 leaves the
    // default in place.
    if (lead.GetBitmapListCount() > 1) {
        const int delay = lead.GetBitmapListItemDelay(doc.GetCurrentFrame());
        if (delay != 0)
            m_nDelay = delay;
    }
    // Rounds to the nearest slider position: 500 ms gives 3. The slider limits larger results to
    // 15, while m_nDelay keeps the exact value until the slider is released.
    m_pSpeed->setValue((m_nDelay + 100) / animeffect::kDelayStep);
    CollectImages(doc, others);
    // Marks the index changes made while filling as the program's own; OnFrameBoxChanged ignores
    // calls during this time.
    m_bUpdating = true;
    for (QComboBox* box : m_boxes)
        for (const std::string& name : m_names)
            box->addItem(QString::fromStdString(name));
    m_bUpdating = false;
    // Entry i + 1 is the document's frame i, because entry 0 is the default setting. With three
    // frames, slots 0 to 2 take entries 1 to 3 and the last two stay empty.
    for (int i = 0; i < kSlots; ++i)
        ShowSlotImage(i, lead.GetBitmapListCount() > i ? i + 1 : 0);
    BuildPreview();
    SetRadio(MODE_PICK);
    m_pRotation->setCurrentIndex(0);
    m_pBlend->setCurrentIndex(0);
    m_pRotation->setEnabled(false);
    m_pBlend->setEnabled(false);
}

CAnimationEffectDlg::~CAnimationEffectDlg() = default;

bool CAnimationEffectDlg::SlotEnabled(int slot) const { return m_boxes[size_t(slot)]->isEnabled(); }

void CAnimationEffectDlg::CollectImages(CVxScreenDoc& doc, const std::vector<CVxScreenDoc*>& others)
{
    // The edited document goes first so that its frames get the entries from 1 on, which the
    // constructor relies on; the loop then skips it to avoid listing it twice.
    AddDocumentImages(doc);
    for (CVxScreenDoc* other : others)
        if (other && other != &doc)
            AddDocumentImages(*other);
}

// The image fitted into the frame size and centred on a white canvas of that size: only
// fitted copies are kept, never the documents' frames at full size.
CLeadBitmap CAnimationEffectDlg::Fitted(const CLeadBitmap& img) const
{
    if (img.IsEmpty())
        return img;
    // A 240 x 100 image in a 120 x 160 frame shrinks to 120 x 50 and is placed at 0, 55; a smaller
    // image keeps its size and only gets a wider margin.
    const QSize s = animeffect::ShrinkInto(QSize(img.Width(), img.Height()), QSize(m_nFrameWidth, m_nFrameHeight));
    const CLeadBitmap scaled = imaging::ResizeBitmap(img, s.width(), s.height(), 2);
    // Every non-empty image ends up with the same dimensions, so blending two of them covers the
    // whole frame.
    CLeadBitmap canvas(m_nFrameWidth, m_nFrameHeight, 24, RGB(255, 255, 255));
    imaging::Combine(canvas, (m_nFrameWidth - s.width()) / 2, (m_nFrameHeight - s.height()) / 2, s.width(),
                     s.height(), scaled, 0, 0, COMBINE_COPY);
    return canvas;
}

void CAnimationEffectDlg::AddDocumentImages(CVxScreenDoc& doc)
{
    const CMyLead& lead = doc.GetLead();
    const int count = lead.GetBitmapListCount();
    if (count <= 0)
        return;
    // Entry 0 is added once, before the first document that has frames. ShowSlotImage never
    // displays its image; it keeps m_images and m_names at matching indexes.
    if (m_images.empty()) {
        m_names.push_back(animeffect::kDefaultSetting);
        m_images.push_back(Fitted(*lead.BitmapListItem(0)));
    }
    const std::string name = doc.GetDisplayName(screenstr::kNewData);
    for (int i = 0; i < count; ++i) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "-%d", i + 1);
        // Frames are numbered from 1, and only when the document has more than one.
        m_names.push_back(count > 1 ? name + suffix : name);
        m_images.push_back(Fitted(*lead.BitmapListItem(i)));
    }
}

// Puts a list entry into a slot, updating the combo, the slot's bitmap and its picture together. A
// negative entry means the one the combo shows now, and 0 or an entry past the end empties the
// slot.
void CAnimationEffectDlg::ShowSlotImage(int slot, int entry)
{
    QComboBox* box = m_boxes[size_t(slot)];
    if (entry < 0)
        entry = box->currentIndex();
    if (slot == 0 && entry == 0)
        entry = 1;  // the first frame always shows an image
    // Comes after the rule for slot 0, so that with no images at all its entry 1 falls back to 0
    // instead of reading past the list.
    if (entry >= int(m_images.size()))
        entry = 0;
    m_bUpdating = true;
    // An empty combo has no index 0 to select, hence -1.
    box->setCurrentIndex(entry < box->count() ? entry : -1);
    m_bUpdating = false;
    m_slotImages[size_t(slot)] = entry > 0 ? m_images[size_t(entry)] : CLeadBitmap();
    m_pictures[size_t(slot)]->SetImage(m_slotImages[size_t(slot)]);
}

// Meant for slots 1 to 4: ShowSlotImage turns entry 0 of the first slot into entry 1, so that slot
// would not be cleared.
void CAnimationEffectDlg::ClearSlot(int slot, bool enableBox)
{
    ShowSlotImage(slot, 0);
    m_boxes[size_t(slot)]->setEnabled(enableBox);
}

void CAnimationEffectDlg::SetRadio(int mode)
{
    if (QAbstractButton* b = m_pModes->button(mode))
        b->setChecked(true);
}

// Asks before leaving a mode, since the change discards the slots set up so far. The clicked
// button is already checked by then, so a refusal has to check the old one again. Clicking the
// current mode asks nothing and applies it anew.
void CAnimationEffectDlg::OnModeClicked(int mode)
{
    if (mode != m_nMode) {
        if (VxMessageBox(animeffect::kChangeEffect, MB_OKCANCEL, this) != IDOK) {
            SetRadio(m_nMode);
            return;
        }
        m_nMode = mode;
    }
    SetRadio(m_nMode);
    ApplyMode();
}

void CAnimationEffectDlg::ApplyMode()
{
    switch (m_nMode) {
    case MODE_ROTATE:
        m_pRotation->setEnabled(true);
        m_pBlend->setEnabled(false);
        ApplyRotation();
        break;
    case MODE_BLEND:
        m_pBlend->setEnabled(true);
        m_pRotation->setEnabled(false);
        ApplyBlend();
        break;
    // Picking frames keeps slot 0, empties the others and opens their combos.
    default:
        m_pRotation->setEnabled(false);
        m_pBlend->setEnabled(false);
        m_nEffect = 0;  // the next effect starts from cleared slots
        for (int i = 1; i < kSlots; ++i)
            ClearSlot(i, true);
        // Switching the box on builds the preview through its signal, but a box already on sends
        // none, so the call below is still needed.
        m_pPreviewOn->setChecked(true);
        BuildPreview();
        break;
    }
}

// Fills the slots after the first with turned copies of slot 0: effect 5 makes four frames in all,
// effect 4 five. The other combos are locked because their slots are computed.
void CAnimationEffectDlg::ApplyRotation()
{
    const int effect = m_pRotation->currentIndex() == 1 ? 5 : 4;
    const int n = effect == 5 ? 4 : 5;
    // Clearing on a change of effect removes the fifth frame when going from five to four; with
    // the effect unchanged, the loop below overwrites every computed slot.
    if (effect != m_nEffect) {
        m_nEffect = effect;
        for (int i = 1; i < kSlots; ++i)
            ClearSlot(i, false);
    }
    if (!m_slotImages[0].IsEmpty()) {
        CWaitCursor wait;
        for (int i = 1; i < n; ++i) {
            CLeadBitmap turned = m_slotImages[0];
            // The angle is in hundredths of a degree: for n = 5, frame 2 gets 14400, or 144
            // degrees. Each frame is turned from the original, so losses from turning do not add
            // up.
            imaging::Rotate(turned, 36000 * i / n, 0, RGB(255, 255, 255));
            m_slotImages[size_t(i)] = std::move(turned);
            m_pictures[size_t(i)]->SetImage(m_slotImages[size_t(i)]);
        }
    }
    BuildPreview();
}

// Computes the in-between frames from slot 0 and one picked slot, which is slot 2 for effect 2 and
// slot 4 for effects 1 and 3. A change of effect clears slots 1 to 4 and leaves only the picked
// slot's combo enabled; nothing is computed until that slot has an image.
void CAnimationEffectDlg::ApplyBlend()
{
    const int item = m_pBlend->currentIndex();
    const int effect = item == 1 ? 2 : item == 2 ? 3 : 1;
    // Stays valid throughout, since only slots 1 to 4 are changed here.
    const CLeadBitmap& a = m_slotImages[0];
    if (effect == 2) {
        if (effect != m_nEffect) {
            m_nEffect = effect;
            for (int i = 1; i < kSlots; ++i)
                ClearSlot(i, i == 2);
        }
        const CLeadBitmap& m = m_slotImages[2];
        if (!m.IsEmpty() && !a.IsEmpty()) {
            CWaitCursor wait;
            CLeadBitmap mix = m;
            CombineAnimationImages(mix, a, COMBINE_AVERAGE);
            // The same mix stands on both sides of the picked image, so the loop passes through it
            // on the way there and on the way back to slot 0.
            m_slotImages[1] = mix;
            m_slotImages[3] = std::move(mix);
            m_pictures[1]->SetImage(m_slotImages[1]);
            m_pictures[3]->SetImage(m_slotImages[3]);
        }
    } else {
        if (effect != m_nEffect) {
            m_nEffect = effect;
            for (int i = 1; i < kSlots; ++i)
                ClearSlot(i, i == 4);
        }
        const CLeadBitmap& b = m_slotImages[4];
        if (!b.IsEmpty() && !a.IsEmpty()) {
            CWaitCursor wait;
            // Works on copies, as slots 0 and 4 must remain intact for the next computation.
            CLeadBitmap middle = b;
            CombineAnimationImages(middle, a, effect == 3 ? COMBINE_LIGHTEN : COMBINE_AVERAGE);
            CLeadBitmap first = middle, third = middle;
            // The outer frames average the middle with their neighbour. For channel values 0 in a
            // and 200 in b, averaging gives 50, 100, 150; lightening gives 100, 200, 200.
            CombineAnimationImages(first, a, COMBINE_AVERAGE);
            CombineAnimationImages(third, b, COMBINE_AVERAGE);
            m_slotImages[1] = std::move(first);
            m_slotImages[2] = std::move(middle);
            m_slotImages[3] = std::move(third);
            for (int i = 1; i <= 3; ++i)
                m_pictures[size_t(i)]->SetImage(m_slotImages[size_t(i)]);
        }
    }
    BuildPreview();
}

// Updates the slot first, then recomputes the effect if the slot is one of its sources. Each
// branch ends in a single preview rebuild, because the Apply methods finish with one themselves.
void CAnimationEffectDlg::OnFrameBoxChanged(int slot, int entry)
{
    if (m_bUpdating || slot < 0 || slot >= kSlots)
        return;
    ShowSlotImage(slot, entry);
    if (slot == 0 && m_nMode == MODE_ROTATE)
        ApplyRotation();
    else if (slot == 0 && m_nMode == MODE_BLEND)
        ApplyBlend();
    else if (slot == 2 && m_nMode == MODE_BLEND && m_nEffect == 2)
        ApplyBlend();
    else if (slot == 4 && m_nMode == MODE_BLEND && (m_nEffect == 1 || m_nEffect == 3))
        ApplyBlend();
    else
        BuildPreview();
}

// Sets the index before applying, since ApplyRotation reads the choice from the combo; outside
// rotate mode the choice is only remembered.
void CAnimationEffectDlg::OnRotationChanged(int item)
{
    m_pRotation->setCurrentIndex(item);
    if (m_nMode == MODE_ROTATE)
        ApplyRotation();
}

void CAnimationEffectDlg::OnBlendChanged(int item)
{
    m_pBlend->setCurrentIndex(item);
    if (m_nMode == MODE_BLEND)
        ApplyBlend();
}

void CAnimationEffectDlg::OnPreviewToggled(bool on)
{
    // The nested call finds the box equal to on and does the work; the else branches keep this
    // outer call from doing it twice.
    if (m_pPreviewOn->isChecked() != on)
        m_pPreviewOn->setChecked(on);  // toggled again, which lands here
    else if (on)
        BuildPreview();
    else {
        m_previewFrames.clear();
        m_pPreview->Empty();
    }
}

void CAnimationEffectDlg::OnSpeedReleased(int position)
{
    m_pSpeed->setValue(position);
    // Reads the value back from the slider, which has limited it to 1 to 15; position 3 gives 600
    // ms.
    m_nDelay = m_pSpeed->value() * animeffect::kDelayStep;
    m_previewFrames.clear();
    m_pPreview->Empty();
    BuildPreview();
}

// Collects the filled slots in order and plays them; empty slots are skipped rather than shown as
// blank frames. With the preview switched off it does nothing.
void CAnimationEffectDlg::BuildPreview()
{
    if (!m_pPreviewOn->isChecked())
        return;
    m_previewFrames.clear();
    for (const CLeadBitmap& img : m_slotImages)
        if (!img.IsEmpty())
            m_previewFrames.push_back(img);
    m_pPreview->Play(m_previewFrames, m_nDelay);
}

void CAnimationEffectDlg::OnOK()
{
    const int repeat = m_pRepeat->value();
    if (repeat < animeffect::kMinRepeat || repeat > animeffect::kMaxRepeat)
        return;
    // Shared state that outlives the dialog: Reset comes before the frames are appended, and
    // accept() last, so the source is complete when the dialog closes. Cancel goes to reject() and
    // does not touch it.
    CNewDocumentSource& source = TheNewDocumentSource();
    source.Reset(repeat, m_nDelay, 0);
    // Gaps close up as in the preview: images in slots 0, 2 and 4 become three consecutive frames.
    for (const CLeadBitmap& img : m_slotImages)
        if (!img.IsEmpty())
            source.Append(img);
    accept();
}
