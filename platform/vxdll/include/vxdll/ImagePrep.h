#pragma once
// The function library's preparation of an image for a phone's display: the trim dialog and
// the fitting. Both take an image file held in memory (any format the imaging control reads)
// and give a PNG memory image of exactly the display size; an empty result means nothing was
// made (cancelled, unreadable image, a size of 0 or less).

#include <QtCore/QRect>
#include <QtWidgets/QDialog>

#include <cstdint>
#include <functional>
#include <vector>

class CLeadBitmap;

// Largest rectangle of the display's aspect inside an image, centred (image pixels).
QRect VxuCentreCrop(int imageWidth, int imageHeight, int displayWidth, int displayHeight);

// The crop of src scaled to the display size (area averaging), 24 bits.
CLeadBitmap VxuCropToDisplay(const CLeadBitmap& src, const QRect& crop, int displayWidth, int displayHeight);

// The trim dialog: the image with a crop frame at the display's aspect that the user drags and
// sizes (wheel or the size slider). OK gives the crop scaled to the display size as a 24-bit
// PNG, Cancel an empty result.
std::vector<uint8_t> VxuTrimImageData(const std::vector<uint8_t>& image, int displayWidth, int displayHeight,
                                      QWidget* parent = nullptr);

// Fitting without a dialog: the image scaled to cover the display, the centre kept, then
// reduced to usableDepth (1-24) with Floyd-Steinberg dithering, written as PNG. The file size
// limit is checked when the image is written to the phone, not here.
std::vector<uint8_t> VxuCookImageData(int toolId, const std::vector<uint8_t>& image, int displayWidth,
                                      int displayHeight, int usableDepth);

class CTrimImageDlg : public QDialog {
public:
    CTrimImageDlg(const CLeadBitmap& image, int displayWidth, int displayHeight, QWidget* parent = nullptr);
    ~CTrimImageDlg() override;

    // The crop in image pixels; SetCrop keeps the display's aspect and the image's bounds
    // (the size from the width, the position moved inside).
    QRect Crop() const { return m_crop; }
    void SetCrop(const QRect& crop);

    // Tests answer the dialog instead of a user: the script gets the dialog and returns true
    // for OK. Null: the dialog runs modally.
    using Script = std::function<bool(CTrimImageDlg&)>;
    static void SetScript(Script script);
    bool Run();

private:
    class Canvas;
    void SyncSlider();

    const CLeadBitmap& m_image;
    int m_nDisplayWidth;
    int m_nDisplayHeight;
    QRect m_crop;
    Canvas* m_pCanvas = nullptr;
    class QSlider* m_pSize = nullptr;
};
