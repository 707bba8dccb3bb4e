// Internet upload of the document's image (dialog 529) and the document's Send Image command.
#include "screendoc/InternetSendDlg.h"

#include "screendoc/ScreenDocument.h"
#include "screendialogs/ScreenStrings.h"

#include "common/MailRecipientComboBox.h"
#include "core/FileUtil.h"
#include "imageeditor/GifLoopPatch.h"
#include "imagephone/ImagePhone.h"
#include "inet/VxInet.h"
#include "screencontrol/MyLeadWnd.h"
#include "ui/CommandRouter.h"
#include "ui/ControlId.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBox.h"

#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace screenupload {

namespace {

// One %d or %s format of our own texts.
template <class... Args>
std::string FormatUploadText(const char* format, Args... args)
{
    // The first pass only measures. The length excludes the terminating zero, hence the extra
    // byte, and a negative result still leaves a one-byte buffer.
    const int n = std::snprintf(nullptr, 0, format, args...);
    std::vector<char> buf(size_t(n > 0 ? n : 0) + 1);
    std::snprintf(buf.data(), buf.size(), format, args...);
    return buf.data();
}

// The label becomes a child of the dialog, which deletes it; x, y, cx and cy are dialog units that
// Place converts.
QLabel* AddUploadText(QDialog* dlg, const CDialogUnits& du, const char* utf8, int x, int y, int cx, int cy)
{
    auto* label = new QLabel(QString::fromUtf8(utf8), dlg);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    du.Place(label, x, y, cx, cy);
    return label;
}

} // namespace

// The image is referenced by its bare file name, so the page works only where both files lie side
// by side.
std::string DownloadPage(const std::string& imageName)
{
    return "<HTML><HEAD></HEAD><BODY>" + std::string(kUploading) + "<BR><IMG SRC=\"" + imageName +
           "\"></BODY></HTML>";
}

} // namespace screenupload

CInternetSendDlg::CInternetSendDlg(CMyLead& lead, int depth, int loopCount, const ImageWriteFormat& format,
                                   QWidget* parent)
    : QDialog(parent), m_lead(lead), m_depth(depth), m_loopCount(loopCount), m_format(format)
{
    setWindowTitle(QString::fromUtf8("インターネット送信"));
    const CDialogUnits du = CDialogUnits::For(this);

    auto* icon = new QLabel(this);
    SetControlId(icon, IDC_ICON);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(iconSize, iconSize));
    du.Place(icon, 7, 7, 20, 20);

    screenupload::AddUploadText(this, du, "ここで入力したメールアドレスに、アップロードしたデータのアドレスがメールで送られます。",
                                32, 7, 176, 18);
    screenupload::AddUploadText(this, du, "通知先メールアドレス:", 32, 28, 176, 9);
    m_pAddress = new CMailRecipientComboBox(this);
    m_pAddress->SetTextLimit(100);
    SetControlId(m_pAddress, IDC_ADDRESS);
    du.Place(m_pAddress, 32, 38, 176, 12);
    auto* deleteHistory = new QPushButton(QString::fromUtf8("一覧から削除(&D)"), this);
    SetControlId(deleteHistory, IDC_DELETE_HISTORY);
    du.Place(deleteHistory, 138, 53, 70, 14);
    screenupload::AddUploadText(this, du,
                                "1. 送信を押すと、画像がサーバーにアップロードされます。\n"
                                "2. 携帯電話でメールを受信してください。\n"
                                "3. 携帯電話でサーバーからデータを取得してください。\n"
                                "ファイルが大きすぎて携帯電話で表示できない場合は、画像を小さくするか色数を減らして、"
                                "もう一度アップロードしてください。",
                                32, 72, 176, 60);

    // The picture centred in the preview's area (the control sized to it, the area at most).
    m_pPreview = new CMyLeadWnd(this);
    SetControlId(m_pPreview, IDC_PREVIEW);
    m_pPreview->setFrameShape(QFrame::NoFrame);
    m_pPreview->Lead().SetBitmapList(lead.GetBitmapList());
    m_pPreview->Lead().SetAnimationLoop(true);
    // Starts on the frame whose delay is given to the timer below.
    m_pPreview->Lead().SetBitmapListIndex(0);
    const QRect area = du.ToPixels(QRect(216, 7, 96, 125));
    // The picture is cut to the area in each direction and then centred. In an area of 192 by 250
    // pixels, a picture of 100 by 300 gets a control of 100 by 250, moved 46 to the right and 0
    // down.
    const int w = std::min(area.width(), m_pPreview->SrcWidth());
    const int h = std::min(area.height(), m_pPreview->SrcHeight());
    m_pPreview->setGeometry(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2, w, h);
    // An animation plays in a loop, each frame for its delay.
    if (m_pPreview->Lead().GetBitmapListCount() > 1) {
        m_pAnimation = new QTimer(this);
        // Frames can have different delays, so the timer fires once and NextPreviewFrame starts it
        // again with the delay of the frame it has just shown.
        m_pAnimation->setSingleShot(true);
        connect(m_pAnimation, &QTimer::timeout, this, &CInternetSendDlg::NextPreviewFrame);
        m_pAnimation->start(PreviewDelay(0));
    }

    auto* send = new QPushButton(QString::fromUtf8("送信"), this);
    SetControlId(send, IDOK);
    send->setDefault(true);
    du.Place(send, 206, 140, 50, 14);
    auto* cancel = new QPushButton(QString::fromUtf8("キャンセル"), this);
    SetControlId(cancel, IDCANCEL);
    du.Place(cancel, 262, 140, 50, 14);
    du.Resize(this, 319, 161);
    connect(send, &QPushButton::clicked, this, &CInternetSendDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CInternetSendDlg::reject);
    connect(deleteHistory, &QPushButton::clicked, this, &CInternetSendDlg::OnDeleteHistory);

    m_pAddress->LoadHistory();
    // Offers the first address of the history, or no selection when the history is empty.
    m_pAddress->setCurrentIndex(m_pAddress->count() > 0 ? 0 : -1);
    if (parent && parent->window()) {
        const QRect owner = parent->window()->frameGeometry();
        // rect() starts at 0,0, so its centre is half the dialog's size, which Resize must have
        // set before. With the owner's centre at 500,400 and a dialog of 300 by 200, the dialog
        // moves to 351,301.
        move(owner.center() - rect().center());
    }
}

CInternetSendDlg::~CInternetSendDlg() = default;

int CInternetSendDlg::PreviewDelay(int frame) const
{
    const int delay = m_pPreview->Lead().GetBitmapListItemDelay(frame);
    // A frame without a positive delay gets 100 milliseconds, so the timer never runs with a zero
    // interval.
    return delay > 0 ? delay : 100;
}

void CInternetSendDlg::NextPreviewFrame()
{
    CMyLead& preview = m_pPreview->Lead();
    // Wraps to the first frame after the last: of three frames, index 2 is followed by 0. The
    // timer exists only for lists of more than one frame, so the count is not zero here.
    const int next = (preview.GetBitmapListIndex() + 1) % preview.GetBitmapListCount();
    preview.SetBitmapListIndex(next);
    m_pPreview->ForceRepaint();
    m_pAnimation->start(PreviewDelay(next));
}

void CInternetSendDlg::OnDeleteHistory()
{
    const int index = m_pAddress->currentIndex();
    // The index can still point at an entry while the edit field holds other text, so an entry
    // goes only when the field shows exactly that entry.
    if (index < 0 || m_pAddress->itemText(index) != m_pAddress->currentText()) {
        QApplication::beep();
        return;
    }
    m_pAddress->removeItem(index);
    // Stored at once, so leaving the dialog with Cancel does not bring the address back.
    m_pAddress->SaveHistory();
}

void CInternetSendDlg::ShowCannotOpen(const std::string& path)
{
    // The text is ASCII; the path shows as the file system spells it.
    const std::string text = screenupload::FormatUploadText(screenupload::kCannotOpen, path.c_str());
    VxMessageBoxQt(QString::fromStdString(text), MB_OK, this);
}

// Works in a fixed order: the hard limit, the question about the optimum size, then the loop count
// patch. The patch comes last, so a file that is too large or that the user declines is left as it
// was saved. The patch depends on m_depth, which accept sets for this call.
bool CInternetSendDlg::CheckImageFile(const std::string& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        ShowCannotOpen(path);
        return false;
    }
    // The limit itself still passes: 32768 bytes go on, 32769 are refused. The size is capped to
    // fit the %d of the message.
    if (static_cast<long long>(size) > screenupload::kMaxFileSize) {
        VxMessageBox(screenupload::FormatUploadText(screenupload::kTooLarge, int(std::min<uintmax_t>(size, INT32_MAX)),
                                                    int(screenupload::kMaxFileSize)),
                     MB_OK, this);
        return false;
    }
    // Asked from 6121 bytes on, though the text names 5120; a file of 6000 bytes passes without a
    // question. The size is at most 32768 here, so the plain cast to int loses nothing.
    if (static_cast<long long>(size) > screenupload::kOptimumCheck &&
        VxMessageBox(screenupload::FormatUploadText(screenupload::kOverOptimum, int(size), int(screenupload::kOptimumShown)),
                     MB_OKCANCEL | MB_ICONQUESTION, this) != IDOK)
        return false;
    // Only an animation saved at 8 bits or less is patched; a single frame or a deeper file skips
    // this and passes.
    if (m_lead.GetBitmapListCount() >= 2 && m_depth <= 8 && !PatchGifFileLoopCount(path, m_loopCount)) {
        ShowCannotOpen(path);
        return false;
    }
    return true;
}

// Registers the files and the optional address on one handle, then sends them in a single call.
// Gives 0 both when no handle could be made and when the upload fails. It reads m_address, so
// accept must set that first.
int CInternetSendDlg::UploadFolder(const std::string& base, const std::string& account, const std::string& folder)
{
    VxiHttp* http = VxiHttpCreate(base, account, screenupload::kUploadName, this);
    if (!http)
        return 0;
    std::error_code ec;
    // With the error code passed in, a folder that cannot be opened gives an empty loop instead of
    // an exception. Subfolders are skipped, and each file is registered under its name without the
    // folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (!entry.is_directory())
            VxiHttpRegisterFileName(http, entry.path().string(), entry.path().filename().string());
    if (!m_address.empty())
        VxiHttpRegisterNotificatioin(http, m_address);
    const bool put = VxiHttpPutFiles(http);
    if (put)
        VxMessageBox(screenupload::kSendCompleted, MB_OK | MB_ICONINFORMATION, this);
    VxiHttpDestroy(http);
    return put ? 1 : 0;
}

// Every step that fails returns before QDialog::accept, so the dialog stays open and Send can be
// pressed again. The steps build on each other: the image must be written before it can be
// checked, and both files must be in the folder before UploadFolder lists it.
void CInternetSendDlg::accept()
{
    std::string base, account;
    if (!VxiGetHttpSetting(&base, 128, &account, 128, 0))
        return;
    // An animation is saved at no more than 8 bits: five frames at 24 become 8, while a single
    // frame stays at 24. The local copy leaves the chosen depth in m_depth untouched.
    int depth = m_depth;
    if (depth > 8 && m_lead.GetBitmapListCount() > 1)
        depth = 8;
    std::string address;
    if (!m_pAddress->GetStorableText(address, vxtext::TextUse::Sent))
        return;
    // The address goes into a request header: a plain address or none.
    if (!address.empty() && !vxinet::IsPlainAddress(address)) {
        VxMessageBox(screenupload::kInvalidAddress, MB_OK | MB_ICONEXCLAMATION, this);
        m_pAddress->setFocus();
        return;
    }
    m_address = address;
    // The history is saved before the image is written, so the address is kept there even when a
    // later step fails.
    if (!address.empty()) {
        m_pAddress->AddString(address);
        m_pAddress->SaveHistory();
    }
    // Removed with everything in it when this step ends.
    CVxTempFolder folder("~VX~");
    if (!folder.IsValid()) {
        VxMessageBox(screenupload::kWorkFileFailed, MB_OK, this);
        return;
    }
    const std::string imageName = screenupload::kImageTitle + m_format.extension;
    const std::string imagePath = folder.FilePath(imageName);
    // The control writes its own loop count in full; the patch in the check sets its low byte.
    m_lead.SetAnimationLoopCount(m_loopCount);
    // A failed save is reported below from the returned code, so the control's own method errors
    // are switched off for just this call.
    m_lead.SetEnableMethodErrors(false);
    const short saved = m_lead.Save(imagePath, m_format.formatCode, depth, m_format.quality, 0);
    m_lead.SetEnableMethodErrors(true);
    if (saved != IMG_SUCCESS) {
        VxMessageBox(screenupload::kSaveFailed, MB_OK, this);
        return;
    }
    const int keptDepth = m_depth;
    // CheckImageFile must see the depth the file was really saved at. For a 24-bit animation saved
    // at 8, the old value would fail its test for 8 or less and the loop count would not be
    // patched. The chosen depth is put back straight afterwards, whatever the result.
    m_depth = depth;
    const bool fileOk = CheckImageFile(imagePath);
    m_depth = keptDepth;
    if (!fileOk)
        return;
    {
        // The block closes the page before UploadFolder reads the folder.
        std::ofstream page(folder.FilePath(screenupload::kPageName), std::ios::binary | std::ios::trunc);
        page << screenupload::DownloadPage(imageName);
        // Flushing brings a write error to light here, before anything is uploaded.
        if (!page.flush()) {
            VxMessageBox(screenupload::kSaveFailed, MB_OK, this);
            return;
        }
    }
    if (UploadFolder(base, account, folder.GetPath()))
        QDialog::accept();
}

// Prepares the document and the format before the dialog opens; each refusal on the way gives
// false.
bool CScreenDocument::OnSendInternet()
{
    CImagePhone* phone = CurrentWritePhone();
    if (!phone)
        return false;
    // Floating work has to be ended first, as the checks and the dialog below use the document's
    // image.
    EndViewWork();
    if (!phone->PrepareForWriting())
        return false;
    const CImagePhoneInfo* info = phone->GetCurImageInfo();
    if (!info || !CheckPhoneFitness(*info, *phone, IsWriteAustralian()))
        return false;
    ImageWriteFormat format;
    // The depth is read after the fitness check, because that check may have converted the image.
    CImagePhone::PrepareSendFormat(*info, format, GetBitsPixel());
    if (!SelectWriteFormat(format, false))
        return false;
    QWidget* parent = m_hintViews.empty() ? nullptr : m_hintViews.front()->Widget();
    // SelectWriteFormat may have changed the format, so the depth comes from it and not from the
    // document. Without a view the dialog has no parent and is not centred over a window.
    CInternetSendDlg dlg(GetLead(), format.bitsPixel, GetLoopCount(), format, parent);
    return dlg.exec() == QDialog::Accepted;
}
