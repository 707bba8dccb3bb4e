/*
 * Grabs the screen, converts images to bitmaps and reads pages from SANE scanners. Image
 * conversion and scanning both check the size before they allocate a bitmap, and fill a local one
 * that reaches the caller only when it is complete. A scan opens a session, lists the devices,
 * prefers the stored name if it is still listed, and reads frames until the device marks the last.
 * Selection lists the devices in a session of its own and stores just the name, so a later scan
 * looks the device up afresh.
 */
#include "screendoc/ScreenSources.h"
#include "screendialogs/ScreenStrings.h"

#include "core/Profile.h"
#include "imaging/ImagingError.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QVBoxLayout>

#include <sane/sane.h>

#include <algorithm>
#include <cstring>

QImage CQtScreenGrabber::Grab()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Window 0 means the whole screen. Without a primary screen the result is a null image, which
    // ScreenImageToBitmap turns down.
    return screen ? screen->grabWindow(0).toImage() : QImage();
}

bool ScreenImageToBitmap(const QImage& image, CLeadBitmap* out)
{
    if (image.isNull())
        return false;
    try {
        // The size check throws on a bad size; it runs before the conversion so that nothing large
        // is allocated first.
        CheckImageSize(image.width(), image.height());
    } catch (const CImagingException&) {
        return false;
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    CLeadBitmap bmp(rgb.width(), rgb.height());
    // Copied row by row because QImage pads its scan lines to 4 bytes: 5 pixels are 15 bytes of
    // colour in a 16-byte line, and only the 15 are taken.
    for (int y = 0; y < rgb.height(); ++y)
        std::copy_n(rgb.constScanLine(y), size_t(rgb.width()) * 3, bmp.Row(y));
    *out = std::move(bmp);
    return true;
}

namespace vxscan {
namespace {

constexpr const char* kScanSection = "Scanner";
constexpr const char* kScanValue = "Device";

// sane_init on construction, sane_exit when it succeeded.
class SaneSession {
public:
    SaneSession() { m_status = sane_init(nullptr, nullptr); }
    ~SaneSession()
    {
        if (m_status == SANE_STATUS_GOOD)
            sane_exit();
    }
    // A copy would call sane_exit a second time for one sane_init.
    SaneSession(const SaneSession&) = delete;
    SaneSession& operator=(const SaneSession&) = delete;
    SANE_Status Status() const { return m_status; }

private:
    SANE_Status m_status;
};

// Cancels and closes the device on each way out of a scan, also in the middle of a frame. The
// handle starts null, so one that was never opened is not closed.
class SaneDeviceHandle {
public:
    SaneDeviceHandle() = default;
    ~SaneDeviceHandle()
    {
        if (m_h) {
            sane_cancel(m_h);
            sane_close(m_h);
        }
    }
    SaneDeviceHandle(const SaneDeviceHandle&) = delete;
    SaneDeviceHandle& operator=(const SaneDeviceHandle&) = delete;
    SANE_Handle* Out() { return &m_h; }
    SANE_Handle Get() const { return m_h; }

private:
    SANE_Handle m_h = nullptr;
};

// Names and labels are copied into Device, since SANE's own list is valid only until the next
// sane_get_devices or sane_exit. ListDevices ends its session before the caller sees the result.
std::vector<Device> CollectDevices(SANE_Status* status)
{
    const SANE_Device** list = nullptr;
    *status = sane_get_devices(&list, SANE_FALSE);
    std::vector<Device> devices;
    // The list is null-terminated; a bound keeps a broken backend from running on.
    for (size_t i = 0; *status == SANE_STATUS_GOOD && list && list[i] && i < 256; ++i) {
        const SANE_Device* d = list[i];
        if (!d->name)
            continue;
        std::string label;
        for (const char* part : {d->vendor, d->model, d->type})
            if (part && *part)
                label += (label.empty() ? "" : " ") + std::string(part);
        // Vendor "A", model "B", no type and the name "x:0" give "A B (x:0)"; with all three parts
        // missing the label is the name alone.
        devices.push_back({d->name, label.empty() ? d->name : label + " (" + d->name + ")"});
    }
    return devices;
}

// One sample of a row as 8 bits: 16-bit samples in host order keep their high byte.
uint8_t SaneSample(const uint8_t* row, int index, int depth)
{
    if (depth == 8)
        return row[index];
    uint16_t v;
    // Copied with memcpy, so the byte buffer is not read through a uint16_t pointer. A sample of
    // 0x12FF gives 0x12.
    std::memcpy(&v, row + size_t(index) * 2, 2);
    return uint8_t(v >> 8);
}

// Puts one row of a frame into the bitmap's row.
void SaneRowToBitmap(const SANE_Parameters& p, const uint8_t* row, uint8_t* rgb)
{
    const int w = p.pixels_per_line;
    for (int x = 0; x < w; ++x) {
        uint8_t* px = rgb + size_t(x) * 3;
        switch (p.format) {
        // Line art packs eight pixels into a byte, the leftmost in the highest bit: pixel 10 is
        // bit 7 - 2 = 5 of byte 1.
        case SANE_FRAME_GRAY: {
            // Line art: 1 is black.
            const uint8_t v = p.depth == 1 ? ((row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255) : SaneSample(row, x, p.depth);
            px[0] = px[1] = px[2] = v;
            break;
        }
        case SANE_FRAME_RGB:
            for (int c = 0; c < 3; ++c)
                px[c] = SaneSample(row, x * 3 + c, p.depth);
            break;
        case SANE_FRAME_RED:
        case SANE_FRAME_GREEN:
        case SANE_FRAME_BLUE:
            // The red, green and blue frame constants follow one another, so the difference is the
            // channel index 0, 1 or 2. The other two channels keep what earlier frames wrote.
            px[p.format - SANE_FRAME_RED] = SaneSample(row, x, p.depth);
            break;
        }
    }
}

// The bytes of a row the parameters need; 0 for parameters this reader does not take.
size_t SaneRowBytes(const SANE_Parameters& p)
{
    // SANE reports -1 lines when the height is not known in advance; such a scan is refused here,
    // because the bitmap is allocated before the first row arrives.
    if (p.pixels_per_line <= 0 || p.lines <= 0 || p.format > SANE_FRAME_BLUE)
        return 0;
    const size_t w = size_t(p.pixels_per_line);
    const size_t channels = p.format == SANE_FRAME_RGB ? 3 : 1;
    // Ten pixels of line art need (10 + 7) / 8 = 2 bytes. One-bit colour is refused, as
    // SaneRowToBitmap unpacks bits only for gray.
    if (p.depth == 1)
        return channels == 1 ? (w + 7) / 8 : 0;
    if (p.depth != 8 && p.depth != 16)
        return 0;
    return w * channels * size_t(p.depth / 8);
}

// Reads one frame into the bitmap (allocated by the first frame); a SANE status.
SANE_Status ReadSaneFrame(SANE_Handle h, CLeadBitmap* out, bool first, bool* last)
{
    SANE_Status st = sane_start(h);
    if (st != SANE_STATUS_GOOD)
        return st;
    SANE_Parameters p{};
    st = sane_get_parameters(h, &p);
    if (st != SANE_STATUS_GOOD)
        return st;
    const size_t need = SaneRowBytes(p);
    // A device row may be longer than its pixels need. The full row is read and the padding
    // ignored; a shorter one would make SaneRowToBitmap read past the buffer.
    if (need == 0 || p.bytes_per_line < 0 || size_t(p.bytes_per_line) < need)
        return SANE_STATUS_UNSUPPORTED;
    try {
        CheckImageSize(p.pixels_per_line, p.lines);
    } catch (const CImagingException&) {
        return SANE_STATUS_NO_MEM;
    }
    // Later frames write into the bitmap of the first, so they must have exactly its size or their
    // rows would not fit.
    if (first)
        *out = CLeadBitmap(p.pixels_per_line, p.lines, 24, RGB(255, 255, 255));
    else if (out->Width() != p.pixels_per_line || out->Height() != p.lines)
        return SANE_STATUS_INVAL;
    *last = p.last_frame != SANE_FALSE;
    const size_t bpl = size_t(p.bytes_per_line);
    std::vector<uint8_t> row(bpl);
    size_t filled = 0;
    int y = 0;
    size_t extra = 0;
    // A backend that keeps answering with no bytes ends the frame as an error.
    constexpr int kMaxEmptyReads = 100000;
    int emptyReads = 0;
    for (;;) {
        SANE_Int got = 0;
        if (y < p.lines) {
            // sane_read may return less than asked, so a row is gathered over several calls. With
            // 300 bytes per row, a read of 200 leaves at most 100 for the next.
            st = sane_read(h, row.data() + filled, SANE_Int(bpl - filled), &got);
        } else {
            // Past the last row: read to the end of the frame, at most one more row.
            uint8_t sink[256];
            st = sane_read(h, sink, SANE_Int(sizeof sink), &got);
            extra += size_t(std::max<SANE_Int>(got, 0));
            if (extra > bpl)
                return SANE_STATUS_IO_ERROR;
            // Surplus bytes must not advance the row buffer. Each read past the last row therefore
            // also counts as an empty one below.
            got = 0;
        }
        if (st == SANE_STATUS_EOF)
            break;
        if (st != SANE_STATUS_GOOD)
            return st;
        // The count runs over the whole frame and is not reset by a read that brings data.
        if (got <= 0 && ++emptyReads > kMaxEmptyReads)
            return SANE_STATUS_IO_ERROR;
        filled += size_t(std::max<SANE_Int>(got, 0));
        if (filled == bpl) {
            SaneRowToBitmap(p, row.data(), out->Row(y));
            ++y;
            filled = 0;
        }
    }
    // The end of the frame before all rows were filled is an error, so a partly read page is not
    // handed on.
    return y == p.lines ? SANE_STATUS_GOOD : SANE_STATUS_IO_ERROR;
}

CScannerSelectDlg::Script& ScanSelectScript()
{
    static CScannerSelectDlg::Script script;
    return script;
}

}  // namespace

std::vector<Device> ListDevices()
{
    SaneSession session;
    if (session.Status() != SANE_STATUS_GOOD)
        return {};
    // The status is dropped: a failed session, a failed listing and no devices all give an empty
    // list, which SelectScanner reports as kScanNoDevice.
    SANE_Status st;
    return CollectDevices(&st);
}

std::string ChosenDevice()
{
    return CProfile(screenstr::kProfileName).GetProfileString(kScanSection, kScanValue);
}

void SetChosenDevice(const std::string& name)
{
    CProfile(screenstr::kProfileName).WriteProfileString(kScanSection, kScanValue, name);
}

// Returns kScanOk, kScanNoDevice or the SANE status of the step that failed. The caller's bitmap
// is written only on success.
int AcquirePage(CLeadBitmap* out)
{
    SaneSession session;
    if (session.Status() != SANE_STATUS_GOOD)
        return session.Status();
    SANE_Status st;
    const std::vector<Device> devices = CollectDevices(&st);
    if (st != SANE_STATUS_GOOD)
        return st;
    if (devices.empty())
        return kScanNoDevice;
    const std::string chosen = ChosenDevice();
    std::string name = devices.front().name;
    // The first device stands in when nothing was chosen or the chosen one is no longer listed;
    // the stored choice is not changed.
    if (std::any_of(devices.begin(), devices.end(), [&](const Device& d) { return d.name == chosen; }))
        name = chosen;
    // Declared after the session so that it is destroyed first: the device must be closed before
    // sane_exit runs.
    SaneDeviceHandle handle;
    st = sane_open(name.c_str(), handle.Out());
    if (st != SANE_STATUS_GOOD)
        return st;
    CLeadBitmap page;
    bool last = false;
    // A three-pass device sends red, green and blue as frames of their own.
    for (int frame = 0; !last; ++frame) {
        // Frames 0, 1 and 2 may be read. A device that has not marked the last one by then fails
        // here instead of keeping the loop going.
        if (frame == 3)
            return SANE_STATUS_IO_ERROR;
        st = ReadSaneFrame(handle.Get(), &page, frame == 0, &last);
        if (st != SANE_STATUS_GOOD)
            return st;
    }
    *out = std::move(page);
    return kScanOk;
}

CScannerSelectDlg::CScannerSelectDlg(const std::vector<Device>& devices, const std::string& chosen, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select Scanner"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Scanners:")));
    m_pList = new QListWidget;
    for (const Device& d : devices) {
        // The item appends itself to the list, which then owns it. Rows keep the order of the
        // devices, and SelectScanner uses the row as an index into them.
        auto* item = new QListWidgetItem(QString::fromStdString(d.label), m_pList);
        item->setData(Qt::UserRole, QString::fromStdString(d.name));
        if (d.name == chosen)
            m_pList->setCurrentItem(item);
    }
    if (!m_pList->currentItem() && m_pList->count() > 0)
        m_pList->setCurrentRow(0);
    // Wide enough for whole labels (their device names end them).
    m_pList->setMinimumWidth(std::min(640, m_pList->sizeHintForColumn(0) + 2 * m_pList->frameWidth() + 8));
    layout->addWidget(m_pList);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QObject::connect(m_pList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
}

int CScannerSelectDlg::Selected() const { return m_pList->currentRow(); }
void CScannerSelectDlg::Select(int row) { m_pList->setCurrentRow(row); }
void CScannerSelectDlg::SetScript(Script script) { ScanSelectScript() = std::move(script); }

bool CScannerSelectDlg::Run()
{
    // An installed script replaces the modal loop and its result the user's answer; it can call
    // Select on the dialog first.
    if (ScanSelectScript())
        return ScanSelectScript()(*this);
    return exec() == QDialog::Accepted;
}

int SelectScanner(QWidget* parent)
{
    const std::vector<Device> devices = ListDevices();
    if (devices.empty())
        return kScanNoDevice;
    CScannerSelectDlg dlg(devices, ChosenDevice(), parent);
    // The row is -1 when nothing is current, so this test also guards the index below.
    if (!dlg.Run() || dlg.Selected() < 0)
        return kScanCancelled;
    SetChosenDevice(devices[size_t(dlg.Selected())].name);
    return kScanOk;
}

}  // namespace vxscan
