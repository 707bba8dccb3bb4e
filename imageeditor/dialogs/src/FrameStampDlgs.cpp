/*
 * Lets the user pick a picture frame or a stamp from thumbnails in the program's Screen folder.
 * CThumbnailSelectDlg carries the common flow: DoModal fills the list, gives up with IDCANCEL if
 * that fails, and otherwise runs the dialog, whose placement is saved in done. The frame dialog
 * composes the selected frame over its image, once for each repaint of the preview and again on
 * OK, and keeps the result. The stamp dialog hands over the picked bitmap together with the region
 * of it that is kept.
 */
#include "screendialogs/FrameStampDlgs.h"
#include "screendialogs/ScreenStrings.h"

#include "core/FileUtil.h"
#include "core/Profile.h"
#include "ui/ControlId.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBox.h"

#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

namespace framestampdlg {

// A single hook shared by every dialog in the process, created at first use. While it is empty,
// Beep falls back to the system beep.
std::function<void()>& BeepHook()
{
    static std::function<void()> hook;
    return hook;
}

// The owner-drawn, disabled preview button of the frame dialog.
class FramePreviewButton : public QPushButton {
public:
    FramePreviewButton(const CFrameSelectDlg* dlg, QWidget* parent) : QPushButton(parent), m_dlg(dlg) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The base class painting is not called, so RenderPreview has to deliver the whole area,
        // background included.
        QPainter p(this);
        p.drawImage(0, 0, m_dlg->RenderPreview(size()));
    }

private:
    const CFrameSelectDlg* m_dlg;
};

// Connects Cancel only. OK is returned unconnected so that each dialog can tie it to its own OnOK,
// which decides whether to close. gap runs from left edge to left edge: 54 leaves 4 units between
// buttons 50 wide.
QPushButton* AddOkCancel(QDialog* dlg, const CDialogUnits& du, int x, int y, int gap)
{
    auto* ok = new QPushButton(QStringLiteral("OK"), dlg);
    SetControlId(ok, IDOK);
    ok->setDefault(true);
    du.Place(ok, x, y, 50, 14);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dlg);
    SetControlId(cancel, IDCANCEL);
    du.Place(cancel, x + gap, y, 50, 14);
    QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    return ok;
}

} // namespace framestampdlg

// Stretches the frame to the full size of the image and copies it in where its kept region allows;
// elsewhere the image shows through. If either bitmap is empty, the result is a plain copy of the
// image.
CLeadBitmap ComposeFrameOver(const CLeadBitmap& image, const CMaskedPicture& frame)
{
    CLeadBitmap out = image;
    if (image.IsEmpty() || frame.bitmap.IsEmpty())
        return out;
    const int w = image.Width(), h = image.Height();
    // Nearest pixel: resampling would blend the transparent colour into the kept edge.
    const CLeadBitmap stretched = imaging::ResizeBitmap(frame.bitmap, w, h, 0);
    // The region is scaled to the same size as the bitmap, or the two would no longer line up.
    const CLeadRegion kept = ScaleRegion(frame.kept, w, h);
    imaging::Combine(out, 0, 0, w, h, stretched, 0, 0, COMBINE_COPY, &kept);
    return out;
}

// ---- base ----

CThumbnailSelectDlg::CThumbnailSelectDlg(bool titles, const char* pictureSub, const char* maskSub,
                                         const char* placement, const char* noData, QWidget* parent)
    : CResizeDlgBase(parent), m_pList(new CThumbnailListBox(titles, this)), m_pictureSub(pictureSub),
      m_maskSub(maskSub), m_placement(placement), m_noData(noData)
{
    connect(m_pList, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
}

std::string CThumbnailSelectDlg::ScreenFolder() { return vxfs::ProgramFolder() + "/Screen"; }

void CThumbnailSelectDlg::SetBeepHook(std::function<void()> hook) { framestampdlg::BeepHook() = std::move(hook); }

void CThumbnailSelectDlg::Beep()
{
    if (framestampdlg::BeepHook())
        framestampdlg::BeepHook()();
    else
        QApplication::beep();
}

bool CThumbnailSelectDlg::OnInitDialog()
{
    if (!m_pList->FillFromFolder(ScreenFolder(), m_pictureSub, m_maskSub)) {
        // This dialog is not on screen yet, so the message belongs to its parent window.
        VxMessageBox(m_noData, MB_OK, parentWidget());
        return false;
    }
    // Needs m_pOk and m_pCancel, which the derived constructors create, so this cannot move into
    // the base constructor.
    AddCtrl(m_pOk, kLeftWhole | kRightWhole | kTopFollows | kBottomFollows);
    AddCtrl(m_pCancel, kLeftWhole | kRightWhole | kTopFollows | kBottomFollows);
    AddCtrl(m_pList, kRightWhole | kBottomFollows);
    LoadProfileWindowPlacement(CProfile(screenstr::kProfileName), m_placement);
    m_bInitialized = true;
    return true;
}

int CThumbnailSelectDlg::DoModal()
{
    if (!OnInitDialog())
        return IDCANCEL;
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// OK, Cancel and closing the window all end here, so the placement is saved whatever the result.
// Clearing the flag prevents a second save for the same run.
void CThumbnailSelectDlg::done(int r)
{
    if (m_bInitialized) {
        CProfile profile(screenstr::kProfileName);
        SaveProfileWindowPlacement(profile, m_placement);
        m_bInitialized = false;
    }
    CResizeDlgBase::done(r);
}

// ---- frame ----

CFrameSelectDlg::CFrameSelectDlg(const CLeadBitmap& image, QWidget* parent)
    : CThumbnailSelectDlg(true, "frame", "frame_mask", kPlacement, framestampstr::kNoFrameData, parent),
      m_image(image)
{
    setObjectName(QStringLiteral("Dialog534"));
    setWindowTitle(QStringLiteral("Frame Selection"));
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 281, 265);
    SetControlId(m_pList, IDC_LIST);
    du.Place(m_pList, 179, 8, 95, 218);
    m_pList->SetItemSize(QSize(80, 100));
    m_pPreview = new framestampdlg::FramePreviewButton(this, this);
    SetControlId(m_pPreview, IDC_PREVIEW);
    m_pPreview->setEnabled(false);
    du.Place(m_pPreview, 7, 7, 164, 174);
    m_pOk = framestampdlg::AddOkCancel(this, du, 170, 240, 54);
    // AddOkCancel returns only the OK button, so Cancel is looked up by its id.
    m_pCancel = FindControl<QPushButton>(this, IDCANCEL);
    connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_pList, &QListWidget::currentRowChanged, m_pPreview, [this] { m_pPreview->update(); });
}

// Works at the full size of the image. Returns false when nothing is selected, the item does not
// load or the result is empty; in the first two cases out is left untouched.
bool CFrameSelectDlg::ComposeFrame(CLeadBitmap* out) const
{
    CMaskedPicture frame;
    if (m_pList->currentRow() < 0 || !m_pList->LoadItem(m_pList->currentRow(), &frame))
        return false;
    *out = ComposeFrameOver(m_image, frame);
    return !out->IsEmpty();
}

QImage CFrameSelectDlg::RenderPreview(QSize size) const
{
    QImage shot(size, QImage::Format_RGB32);
    shot.fill(palette().color(QPalette::Button));
    CLeadBitmap framed;
    if (!ComposeFrame(&framed))
        return shot;
    // Leaves a margin of 4 pixels on each side. A button no larger than that margin shows just the
    // background.
    const QSize box = size - QSize(8, 8);
    if (box.isEmpty())
        return shot;
    // Fits the picture without distorting it: 600 by 300 in a box of 200 by 150 becomes 200 by
    // 100. The minimum of 1 keeps a very narrow picture from losing a side.
    const QSize fitted = QSize(framed.Width(), framed.Height()).scaled(box, Qt::KeepAspectRatio).expandedTo({1, 1});
    const CLeadBitmap scaled = imaging::ResizeBitmap(framed, fitted.width(), fitted.height(), 2);
    // This QImage refers to the pixels of scaled without copying them, so scaled must live until
    // drawImage is done. The line length of width * 3 relies on rows stored without padding.
    const QImage picture(scaled.Row(0), scaled.Width(), scaled.Height(), scaled.Width() * 3, QImage::Format_RGB888);
    QRect target(QPoint(0, 0), fitted);
    target.moveCenter(QRect(QPoint(0, 0), size).center());
    QPainter p(&shot);
    p.drawImage(target.topLeft(), picture);
    return shot;
}

void CFrameSelectDlg::OnOK()
{
    CLeadBitmap framed;
    // Without a usable frame the dialog stays open and m_result keeps its value.
    if (!ComposeFrame(&framed))
        return;
    m_result = std::move(framed);
    accept();
}

// ---- stamp ----

CStampSelectDlg::CStampSelectDlg(CLeadBitmap& stamp, CLeadRegion& shape, QWidget* parent)
    : CThumbnailSelectDlg(false, "stamp", "stamp_mask", kPlacement, framestampstr::kNoStampData, parent),
      m_stamp(stamp), m_shape(shape)
{
    setObjectName(QStringLiteral("Dialog535"));
    setWindowTitle(QStringLiteral("Stamp Selection"));
    const CDialogUnits du = CDialogUnits::For(this);
    du.Resize(this, 198, 277);
    SetControlId(m_pList, IDC_LIST);
    du.Place(m_pList, 6, 8, 185, 237);
    m_pList->SetItemSize(QSize(80, 80));
    m_pOk = framestampdlg::AddOkCancel(this, du, 87, 254, 54);
    m_pCancel = FindControl<QPushButton>(this, IDCANCEL);
    connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
}

void CStampSelectDlg::OnOK()
{
    // The row is -1 while nothing is selected. OK then beeps and stays open, whereas the frame
    // dialog does so silently.
    if (m_pList->currentRow() < 0) {
        Beep();
        return;
    }
    CMaskedPicture pic;
    if (m_pList->LoadItem(m_pList->currentRow(), &pic)) {
        // Bitmap and region are replaced together, because the region applies to the pixels of
        // this very bitmap.
        m_stamp = std::move(pic.bitmap);
        m_shape = std::move(pic.kept);
    }
    accept();
}
