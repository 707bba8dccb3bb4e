/*
 * Turns an image in memory into a PNG of the display's size, either cropped by the user or around
 * the centre. Both entry points load the first frame, pick a crop in image pixels, scale it and
 * save it; any CImagingException on the way becomes an empty result. In the dialog, m_crop is the
 * one state that counts: mouse, wheel and slider all change it through SetCrop, which enforces
 * aspect and bounds, and the canvas only draws it.
 */
#include "vxdll/ImagePrep.h"

#include "imaging/Lead.h"

#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSlider>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Holds the one script for all dialogs. As a function static it is built on first use and stays
// set until SetScript replaces it.
CTrimImageDlg::Script& TrimScript()
{
    static CTrimImageDlg::Script script;
    return script;
}

// The first frame of a memory image, or an empty bitmap when it cannot be read.
CLeadBitmap LoadPrepImage(const std::vector<uint8_t>& image)
{
    CMyLead lead;
    lead.SetEnableMethodErrors(false);
    if (image.empty() || lead.LoadMemory(image, 0, 1, 1) != IMG_SUCCESS || !lead.HasBitmap())
        return {};
    return lead.GetBitmap();
}

// Below 24 bits the colours are reduced first and the PNG is then written at that same depth; 24
// bits skip the reduction. An empty vector reports failure at any step.
std::vector<uint8_t> SavePrepPng(const CLeadBitmap& bmp, int bits)
{
    CMyLead lead;
    lead.SetEnableMethodErrors(false);
    std::vector<uint8_t> out;
    if (lead.SetBitmap(&bmp) != IMG_SUCCESS)
        return {};
    if (bits < 24 && lead.ColorRes(bits, CRP_OPTIMIZEDPALETTE, 1, 0) != IMG_SUCCESS)
        return {};
    if (lead.SaveMemory(&out, FILE_PNG, bits, 0) != IMG_SUCCESS)
        return {};
    return out;
}

// Copies row by row because QImage pads its scan lines to 4 bytes: a width of 5 has 15 bytes of
// pixels in a line of 16. The source bytes are taken as red, green, blue.
QImage PrepToQImage(const CLeadBitmap& bmp)
{
    QImage img(bmp.Width(), bmp.Height(), QImage::Format_RGB888);
    for (int y = 0; y < bmp.Height(); ++y)
        std::copy_n(bmp.Row(y), size_t(bmp.Width()) * 3, img.scanLine(y));
    return img;
}

}  // namespace

// Compares the aspects by cross-multiplying in 64 bits, which avoids both rounding and overflow.
// An image of 400 x 300 for a display of 240 x 320 gives 128000 > 72000, so the height stays 300,
// the width becomes 300 * 240 / 320 = 225 and the crop starts at (87, 0). A side never falls below
// 1 pixel; a size of 0 or less gives an empty rectangle.
QRect VxuCentreCrop(int imageWidth, int imageHeight, int displayWidth, int displayHeight)
{
    if (imageWidth <= 0 || imageHeight <= 0 || displayWidth <= 0 || displayHeight <= 0)
        return {};
    // Width-limited when the image is wider than the display's aspect.
    int w = imageWidth, h = imageHeight;
    if (int64_t(imageWidth) * displayHeight > int64_t(imageHeight) * displayWidth)
        w = std::max(1, int(std::lround(double(imageHeight) * displayWidth / displayHeight)));
    else
        h = std::max(1, int(std::lround(double(imageWidth) * displayHeight / displayWidth)));
    w = std::min(w, imageWidth);
    h = std::min(h, imageHeight);
    return QRect((imageWidth - w) / 2, (imageHeight - h) / 2, w, h);
}

CLeadBitmap VxuCropToDisplay(const CLeadBitmap& src, const QRect& crop, int displayWidth, int displayHeight)
{
    // Clipping to the image keeps the row copies below inside the source; a crop wholly outside it
    // gives an empty bitmap.
    const QRect r = crop.intersected(QRect(0, 0, src.Width(), src.Height()));
    if (r.isEmpty())
        return {};
    CLeadBitmap part(r.width(), r.height());
    // Pixels take 3 bytes, so column x starts at byte 3 * x of its row.
    for (int y = 0; y < r.height(); ++y)
        std::copy_n(src.Row(r.y() + y) + size_t(r.x()) * 3, size_t(r.width()) * 3, part.Row(y));
    return imaging::ResizeBitmap(part, displayWidth, displayHeight, 4);
}

std::vector<uint8_t> VxuCookImageData(int, const std::vector<uint8_t>& image, int displayWidth, int displayHeight,
                                      int usableDepth)
{
    if (displayWidth <= 0 || displayHeight <= 0 || usableDepth < 1 || usableDepth > 24)
        return {};
    try {
        // Stays inside the try block, so that a size refused with a CImagingException also ends as
        // an empty result.
        CheckImageSize(displayWidth, displayHeight);
        const CLeadBitmap src = LoadPrepImage(image);
        if (src.IsEmpty())
            return {};
        const QRect crop = VxuCentreCrop(src.Width(), src.Height(), displayWidth, displayHeight);
        return SavePrepPng(VxuCropToDisplay(src, crop, displayWidth, displayHeight), usableDepth);
    } catch (const CImagingException&) {
        return {};
    }
}

// The image scaled into the widget with the crop frame drawn over it; a drag moves the frame.
class CTrimImageDlg::Canvas : public QWidget {
public:
    explicit Canvas(CTrimImageDlg* owner) : QWidget(owner), m_owner(owner)
    {
        const CLeadBitmap& bmp = owner->m_image;
        m_picture = PrepToQImage(bmp);
        // Shrinks to fit 320 x 320 but never enlarges: 640 x 480 is shown at 0.5 as 320 x 240, and
        // 100 x 80 stays as it is.
        const double scale = std::min({1.0, 320.0 / bmp.Width(), 320.0 / bmp.Height()});
        setFixedSize(std::max(1, int(bmp.Width() * scale)), std::max(1, int(bmp.Height() * scale)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(rect(), m_picture);
        const QRect c = ToWidget(m_owner->m_crop);
        p.setPen(QPen(Qt::white, 1, Qt::DashLine));
        // With a pen of 1 pixel drawRect covers one pixel more than the rectangle's width and
        // height, so the last column and row are taken off.
        p.drawRect(c.adjusted(0, 0, -1, -1));
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // The drag is measured from the press position and the crop's corner at that time, not
        // from the last move. Rounding therefore does not add up, and a frame stopped at the
        // image's edge follows the mouse again when it comes back.
        m_drag = e->position().toPoint();
        m_start = m_owner->m_crop.topLeft();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!(e->buttons() & Qt::LeftButton))
            return;
        const QPoint d = e->position().toPoint() - m_drag;
        QRect c = m_owner->m_crop;
        // Widget distances become image pixels: at a scale of 0.5, a move of 10 pixels shifts the
        // crop by 20.
        c.moveTopLeft(m_start + QPoint(int(d.x() / Scale()), int(d.y() / Scale())));
        m_owner->SetCrop(c);
    }
    void wheelEvent(QWheelEvent* e) override
    {
        QRect c = m_owner->m_crop;
        // One wheel event changes the width by a twentieth, at least 1 pixel: 225 gives a step of
        // 11. Only the width is set here, as SetCrop derives the height.
        const int step = std::max(1, c.width() / 20) * (e->angleDelta().y() > 0 ? 1 : -1);
        c.setWidth(c.width() + step);
        m_owner->SetCrop(c);
        m_owner->SyncSlider();
    }

private:
    // One factor serves both axes, since the widget keeps the image's aspect apart from rounding.
    double Scale() const { return double(width()) / m_owner->m_image.Width(); }
    QRect ToWidget(const QRect& r) const
    {
        const double s = Scale();
        return QRect(int(r.x() * s), int(r.y() * s), std::max(1, int(r.width() * s)), std::max(1, int(r.height() * s)));
    }

    CTrimImageDlg* m_owner;
    QImage m_picture;
    QPoint m_drag;
    QPoint m_start;
};

// The dialog keeps a reference to image, so the bitmap must outlive it. The first crop is the
// largest possible one, and its width therefore serves as the slider's upper end.
CTrimImageDlg::CTrimImageDlg(const CLeadBitmap& image, int displayWidth, int displayHeight, QWidget* parent)
    : QDialog(parent), m_image(image), m_nDisplayWidth(displayWidth), m_nDisplayHeight(displayHeight),
      m_crop(VxuCentreCrop(image.Width(), image.Height(), displayWidth, displayHeight))
{
    setWindowTitle(QStringLiteral("Picture Trim"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Drag the frame to choose the part for the phone (%1 x %2).")
                                     .arg(displayWidth)
                                     .arg(displayHeight)));
    m_pCanvas = new Canvas(this);
    layout->addWidget(m_pCanvas, 0, Qt::AlignCenter);
    m_pSize = new QSlider(Qt::Horizontal);
    m_pSize->setRange(1, std::max(1, m_crop.width()));
    m_pSize->setValue(m_crop.width());
    layout->addWidget(m_pSize);
    QObject::connect(m_pSize, &QSlider::valueChanged, this, [this](int w) {
        // Ends the loop between slider and crop: after a wheel turn SyncSlider sets the value,
        // this handler finds the width already equal and does nothing. Otherwise the new width is
        // spread around the horizontal centre.
        if (w != m_crop.width()) {
            const QPoint centre = m_crop.center();
            QRect c = m_crop;
            c.setWidth(w);
            c.moveCenter(centre);
            SetCrop(c);
        }
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

CTrimImageDlg::~CTrimImageDlg() = default;

void CTrimImageDlg::SetCrop(const QRect& crop)
{
    const QRect full = VxuCentreCrop(m_image.Width(), m_image.Height(), m_nDisplayWidth, m_nDisplayHeight);
    if (full.isEmpty())
        return;
    // The width decides; the height follows the display's aspect, both within the largest crop.
    const int w = std::clamp(crop.width(), 1, full.width());
    // For a display of 240 x 320, a width of 112 gives a height of 149 (149.33 rounded).
    const int h = std::clamp(int(std::lround(double(w) * m_nDisplayHeight / m_nDisplayWidth)), 1, full.height());
    // The size is settled before the position, because the furthest allowed corner depends on it:
    // in an image 400 wide, a crop of 112 can start at 288 at most.
    const int x = std::clamp(crop.x(), 0, m_image.Width() - w);
    const int y = std::clamp(crop.y(), 0, m_image.Height() - h);
    m_crop = QRect(x, y, w, h);
    // The canvas does not exist yet while the constructor builds it.
    if (m_pCanvas)
        m_pCanvas->update();
}

void CTrimImageDlg::SyncSlider()
{
    if (m_pSize)
        m_pSize->setValue(m_crop.width());
}

void CTrimImageDlg::SetScript(Script script) { TrimScript() = std::move(script); }

bool CTrimImageDlg::Run()
{
    if (TrimScript())
        return TrimScript()(*this);
    return exec() == QDialog::Accepted;
}

std::vector<uint8_t> VxuTrimImageData(const std::vector<uint8_t>& image, int displayWidth, int displayHeight,
                                      QWidget* parent)
{
    if (displayWidth <= 0 || displayHeight <= 0)
        return {};
    try {
        CheckImageSize(displayWidth, displayHeight);
        const CLeadBitmap src = LoadPrepImage(image);
        if (src.IsEmpty())
            return {};
        // src is declared before the dialog, which refers to it, and so is destroyed after it.
        CTrimImageDlg dlg(src, displayWidth, displayHeight, parent);
        if (!dlg.Run())
            return {};
        return SavePrepPng(VxuCropToDisplay(src, dlg.Crop(), displayWidth, displayHeight), 24);
    } catch (const CImagingException&) {
        return {};
    }
}
