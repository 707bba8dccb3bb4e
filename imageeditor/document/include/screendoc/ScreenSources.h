#pragma once
// The screen capture and the scanner as sources of new documents: a grabber over the desktop,
// SANE devices (one page at the device's defaults) and the scanner selection kept in the
// program's profile.

#include "imaging/LeadBitmap.h"

#include <QtGui/QImage>
#include <QtWidgets/QDialog>

#include <functional>
#include <string>
#include <vector>

class QListWidget;

// The whole desktop as one picture; a null image when nothing could be grabbed.
class IScreenGrabber {
public:
    virtual ~IScreenGrabber() = default;
    virtual QImage Grab() = 0;
};

// QScreen::grabWindow(0) of the primary screen.
class CQtScreenGrabber final : public IScreenGrabber {
public:
    QImage Grab() override;
};

// A 24-bit frame of the image; false (nothing allocated) for a null image or a size the
// imaging control refuses.
bool ScreenImageToBitmap(const QImage& image, CLeadBitmap* out);

namespace vxscan {

// Results of the scanner calls besides the SANE status codes.
inline constexpr int kScanOk = 0;
inline constexpr int kScanCancelled = 20090;  // selection cancelled: silent
inline constexpr int kScanNoDevice = 20091;   // SANE has no device

struct Device {
    std::string name;   // SANE device name
    std::string label;  // vendor, model and type for the list
};

// The devices SANE finds (SANE_CONFIG_DIR chooses the backends); empty when none or when SANE
// cannot start.
std::vector<Device> ListDevices();

// The chosen device kept in the image editor's profile ("Scanner"/"Device"); empty for none.
std::string ChosenDevice();
void SetChosenDevice(const std::string& name);

// Scans one page at the device's defaults from the chosen device when SANE lists it, else
// from the first; the frames of a three-pass device are merged. Grey and line-art pages
// become grey pixels. The size passes CheckImageSize before the frame is allocated.
// kScanOk with *out filled, kScanNoDevice, or the SANE status of the failing call.
int AcquirePage(CLeadBitmap* out);

// The device list dialog; OK keeps the selected device.
class CScannerSelectDlg : public QDialog {
public:
    CScannerSelectDlg(const std::vector<Device>& devices, const std::string& chosen, QWidget* parent = nullptr);
    // Row selected (-1 none).
    int Selected() const;
    void Select(int row);
    QListWidget* List() const { return m_pList; }

    // Tests answer instead of a user: the script returns true for OK. Null: modal.
    using Script = std::function<bool(CScannerSelectDlg&)>;
    static void SetScript(Script script);
    bool Run();

private:
    QListWidget* m_pList = nullptr;
};

// The selection command: kScanOk (a device chosen and kept), kScanCancelled, or kScanNoDevice.
int SelectScanner(QWidget* parent);

}  // namespace vxscan
