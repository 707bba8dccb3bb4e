/*
 * Lets the user choose the file format and JPEG compression for writing an image, and shows the
 * size the file would have. The members for format, quality, contrast and sharpen hold the state.
 * SelectFormat and SetQuality change them and call UpdateControls, which copies them into the
 * widgets, while OnSlider goes the other way from sliders to members. Both paths end in
 * ComputeSize, which really encodes the image in memory. The first UpdateControls call, made at
 * the end of the constructor, also settles the layout.
 */
#include "screendialogs/WriteFormatDlg.h"

#include "imaging/Lead.h"
#include "ui/ControlId.h"
#include "ui/DialogUnits.h"

#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSlider>

#include <vector>

namespace {

// The names, ids, m_bAllowed and the index computed in UpdateControls all follow this order, so a
// change here must be made in each of them.
constexpr int kWriteFormats[4] = {FILE_PNG, FILE_JPEG, FILE_GIF, FILE_BMP};  // radio order

QSlider* MakeWriteFormatSlider(QWidget* parent, int id, int low, int high)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    SetControlId(slider, id);
    slider->setRange(low, high);
    return slider;
}

QLabel* MakeWriteFormatLabel(QWidget* parent, int id, const char* text)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    SetControlId(label, id);
    return label;
}

}  // namespace

CWriteFormatDlg::CWriteFormatDlg(const CLead13& image, bool png, bool jpeg, bool gif, bool bmp, int bitsPixel,
                                 QWidget* parent)
    : QDialog(parent), m_image(image), m_bAllowed{png, jpeg, gif, bmp}, m_nBitsPixel(bitsPixel)
{
    // Starts with the first allowed format in radio order. BMP is also the result when no format
    // is allowed.
    m_nFormat = png ? FILE_PNG : jpeg ? FILE_JPEG : gif ? FILE_GIF : FILE_BMP;
    setObjectName(QStringLiteral("Dialog229"));
    setWindowTitle(QStringLiteral("Write Image Format & Compression Setting"));
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 264, 258);

    m_pFormatGroup = new QGroupBox(QStringLiteral("Image Format"), this);
    SetControlId(m_pFormatGroup, IDC_FORMAT_GROUP);
    du.Place(m_pFormatGroup, 7, 7, 250, 30);
    static const char* const kNames[4] = {"PNG", "JPG", "GIF", "BMP"};
    static const int kIds[4] = {IDC_PNG, IDC_JPG, IDC_GIF, IDC_BMP};
    for (int i = 0; i < 4; ++i) {
        m_pRadios[i] = new QRadioButton(QString::fromLatin1(kNames[i]), this);
        SetControlId(m_pRadios[i], kIds[i]);
        du.Place(m_pRadios[i], 18 + 58 * i, 19, 50, 12);
        const int format = kWriteFormats[i];
        // clicked is emitted for user clicks but not by setChecked, so the setChecked calls in
        // UpdateControls do not lead back into SelectFormat.
        connect(m_pRadios[i], &QRadioButton::clicked, this, [this, format] { SelectFormat(format); });
    }

    m_pJpgGroup = new QGroupBox(QStringLiteral("JPG Data Compression Ratio"), this);
    SetControlId(m_pJpgGroup, IDC_JPG_GROUP);
    du.Place(m_pJpgGroup, 7, 42, 250, 58);
    m_pLow = MakeWriteFormatLabel(this, IDC_LOW_LABEL, "Low Compression (high image quality)");
    du.Place(m_pLow, 14, 54, 236, 10);
    m_pHigh = MakeWriteFormatLabel(this, IDC_HIGH_LABEL, "High Compression (low image quality)");
    m_pHigh->setAlignment(Qt::AlignRight);
    du.Place(m_pHigh, 14, 86, 236, 10);
    m_pQuality = MakeWriteFormatSlider(this, IDC_QUALITY, 2, 255);
    du.Place(m_pQuality, 14, 66, 236, 18);

    m_pSizeGroup = new QGroupBox(QStringLiteral("Write File Size"), this);
    SetControlId(m_pSizeGroup, IDC_SIZE_GROUP);
    du.Place(m_pSizeGroup, 7, 106, 250, 28);
    m_pSize = new QLineEdit(this);
    SetControlId(m_pSize, IDC_SIZE);
    m_pSize->setReadOnly(true);
    m_pSize->setAlignment(Qt::AlignRight);
    du.Place(m_pSize, 14, 117, 100, 12);
    m_pBytes = MakeWriteFormatLabel(this, IDC_BYTES, "bytes");
    du.Place(m_pBytes, 118, 119, 30, 10);

    // Shown only when JPEG is the only format; it then lies under the raised groups.
    m_pNote = MakeWriteFormatLabel(this, IDC_NOTE,
                                   "When converting to JPEG format, the image quality may be reduced, but it doesn't "
                                   "necessarily mean that the image size will be reduced.");
    m_pNote->setWordWrap(true);
    du.Place(m_pNote, 7, 103, 250, 24);

    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(m_pOk, 1);
    m_pOk->setDefault(true);
    du.Place(m_pOk, 150, 140, 50, 14);
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(m_pCancel, 2);
    du.Place(m_pCancel, 207, 140, 50, 14);
    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Below the buttons, cut off by the resizing: contrast and sharpen stay 0.
    auto* effect = new QGroupBox(QStringLiteral("Effect"), this);
    SetControlId(effect, IDC_EFFECT_GROUP);
    du.Place(effect, 7, 180, 250, 60);
    effect->hide();
    // Both effect sliders run from 0 to 600 with 300 standing for an effect of 0, as
    // UpdateControls and OnSlider add and subtract 300.
    m_pContrast = MakeWriteFormatSlider(this, IDC_CONTRAST, 0, 600);
    du.Place(m_pContrast, 14, 192, 236, 16);
    m_pContrast->hide();
    m_pSharpen = MakeWriteFormatSlider(this, IDC_SHARPEN, 0, 600);
    du.Place(m_pSharpen, 14, 214, 236, 16);
    m_pSharpen->hide();
    // A hidden label that serves as a text holder: its text becomes the window title when JPEG is
    // the sole format.
    m_pJpgTitle = MakeWriteFormatLabel(this, IDC_JPG_TITLE, "Set Jpg Compression Ratio");
    du.Place(m_pJpgTitle, 7, 244, 120, 8);
    m_pJpgTitle->hide();
    // Another hidden label, used for its height: UpdateControls takes it as the margin in pixels.
    m_pMargin = MakeWriteFormatLabel(this, IDC_MARGIN, "Define Vertical Margin Size");
    du.Place(m_pMargin, 140, 244, 100, 7);
    m_pMargin->hide();

    // Connected after the ranges are set, so value changes made by setRange do not reach OnSlider.
    for (QSlider* slider : {m_pQuality, m_pContrast, m_pSharpen})
        connect(slider, &QSlider::valueChanged, this, [this] { OnSlider(); });
    // Comes last because it touches nearly all of the widgets created above.
    UpdateControls();
}

// Both JPEG codes map to the JPG button; a format without a button gives nullptr.
QRadioButton* CWriteFormatDlg::Radio(int format) const
{
    for (int i = 0; i < 4; ++i)
        if (kWriteFormats[i] == format || (format == FILE_JPEG_ALT && i == 1))
            return m_pRadios[i];
    return nullptr;
}

void CWriteFormatDlg::SelectFormat(int format)
{
    m_nFormat = format;
    UpdateControls();
}

void CWriteFormatDlg::SetQuality(int quality)
{
    m_nQuality = quality;
    UpdateControls();
}

void CWriteFormatDlg::UpdateControls()
{
    // Any format that is not GIF, BMP or one of the two JPEG codes ticks PNG.
    const int checked = m_nFormat == FILE_GIF ? 2 : m_nFormat == FILE_BMP ? 3
                      : (m_nFormat == FILE_JPEG || m_nFormat == FILE_JPEG_ALT) ? 1 : 0;
    for (int i = 0; i < 4; ++i) {
        m_pRadios[i]->setChecked(i == checked);
        m_pRadios[i]->setEnabled(m_bAllowed[i]);
    }
    // FILE_JPEG_ALT ticks the JPG button as well, but leaves the compression controls disabled.
    const bool jpeg = m_nFormat == FILE_JPEG;
    for (QWidget* w : std::initializer_list<QWidget*>{m_pQuality, m_pJpgGroup, m_pLow, m_pHigh})
        w->setEnabled(jpeg);
    {
        // Without the blockers the first setValue would run OnSlider while the other sliders still
        // hold old positions. A contrast slider still at 0 would then be read as -300 and
        // overwrite m_nContrast.
        const QSignalBlocker b1(m_pQuality), b2(m_pContrast), b3(m_pSharpen);
        m_pQuality->setValue(m_nQuality);
        m_pContrast->setValue(m_nContrast + 300);
        m_pSharpen->setValue(m_nSharpen + 300);
    }
    ComputeSize();
    // The moves below are relative to the present positions, so a second pass would shift the
    // controls again.
    if (m_bLaidOut)
        return;
    m_bLaidOut = true;
    const int margin = m_pMargin->height();
    const bool jpegOnly = m_bAllowed[1] && !m_bAllowed[0] && !m_bAllowed[2] && !m_bAllowed[3];
    if (jpegOnly) {
        m_pFormatGroup->hide();
        for (QRadioButton* r : m_pRadios)
            r->hide();
        setWindowTitle(m_pJpgTitle->text());
        // In dialog units, with the group at 42 and a margin of 7, up is 35: the group lands at 7
        // and the size group ends at 99.
        const int up = m_pJpgGroup->y() - margin;
        for (QWidget* w : std::initializer_list<QWidget*>{m_pJpgGroup, m_pLow, m_pHigh, m_pQuality, m_pSizeGroup,
                                                          m_pSize, m_pBytes})
            w->move(w->x(), w->y() - up);
        // The note stays at 103 to 127, so the buttons rise by its height less: 35 - 24 = 11, from
        // 140 to 129.
        const int buttonsUp = up - m_pNote->height();
        for (QWidget* w : std::initializer_list<QWidget*>{m_pOk, m_pCancel})
            w->move(w->x(), w->y() - buttonsUp);
    } else {
        m_pNote->hide();
    }
    // The height follows the OK button, which hides everything placed lower. With all groups shown
    // that is 140 + 14 + 7 = 161 units, above the effect controls at 180.
    resize(width(), m_pOk->y() + m_pOk->height() + margin);
}

// Rounds the image's bits per pixel up to a depth used for the format. For 12 bits, BMP gives 16,
// PNG gives 24 and GIF is capped at 8. GIF keeps smaller depths as they are, and the remaining
// formats use 24.
int CWriteFormatDlg::EstimateDepth(int format, int b)
{
    switch (format) {
    case FILE_GIF:
        return b > 8 ? 8 : b;
    case FILE_BMP:
        return b < 2 ? 1 : b < 5 ? 4 : b < 9 ? 8 : b < 17 ? 16 : 24;
    case FILE_PNG:
        return b < 2 ? 1 : b < 5 ? 4 : b < 9 ? 8 : 24;
    default:
        return 24;
    }
}

void CWriteFormatDlg::ComputeSize()
{
    // A work control with a copy of the picture; the effects have no operation in the
    // control and are always 0 here (their sliders are out of reach).
    CMyLead work;
    work.SetEnableMethodErrors(false);
    // The size stays 0 when there is no image or the save fails.
    m_nSize = 0;
    if (const CLeadBitmap* shown = m_image.Bitmap()) {
        work.SetBitmap(shown);
        std::vector<uint8_t> bytes;
        // PNG is saved with a quality of 0, so the slider's value does not affect its size.
        if (work.SaveMemory(&bytes, m_nFormat, EstimateDepth(m_nFormat, m_nBitsPixel),
                            m_nFormat == FILE_PNG ? 0 : m_nQuality) == IMG_SUCCESS)
            m_nSize = static_cast<long long>(bytes.size());
    }
    m_pSize->setText(QString::number(m_nSize));
}

void CWriteFormatDlg::OnSlider()
{
    const int quality = m_pQuality->value();
    const int contrast = m_pContrast->value() - 300;
    const int sharpen = m_pSharpen->value() - 300;
    // Skips the costly encoding when no value has really changed.
    if (quality == m_nQuality && contrast == m_nContrast && sharpen == m_nSharpen)
        return;
    m_nQuality = quality;
    m_nContrast = contrast;
    m_nSharpen = sharpen;
    ComputeSize();
}
