// The Qt side of saving and of the clipboard source: the message boxes, the save dialog,
// the JPEG compression choice and the clipboard's image.
#include "screendoc/ScreenDocument.h"

#include "screendoc/ClipboardImage.h"
#include "screendialogs/WriteFormatDlg.h"

#include "imageeditor/ImageStrings.h"
#include "imaging/ImagingError.h"
#include "ui/MessageBox.h"

#include <QtCore/QString>
#include "vxext/MyFileDialog.h"

#include <QtGui/QImage>

#include <iterator>

namespace {

std::function<void(const std::string&)>& ScreenRecentFileSink()
{
    static std::function<void(const std::string&)> sink;
    return sink;
}

}  // namespace

void CScreenDocument::SetRecentFileSink(std::function<void(const std::string&)> sink)
{
    ScreenRecentFileSink() = std::move(sink);
}

int CScreenDocument::AskYesNoCancel(int, const std::string& text)
{
    return VxMessageBoxQt(QString::fromStdString(text), MB_YESNOCANCEL | MB_ICONQUESTION);
}

std::string CScreenDocument::AskSavePath(const std::string& proposed)
{
    CMyFileDialog dlg(false, "bmp", proposed, CMyFileDialog::OFN_HIDEREADONLY | CMyFileDialog::OFN_OVERWRITEPROMPT,
                      imagestr::kSaveFilter);
    if (dlg.DoModal() != IDOK)
        return {};
    // The chosen type; an extension of a known type decides it again when the caller reads it.
    static constexpr int kFilterFormats[] = {FILE_BMP, FILE_JPEG, FILE_PNG, FILE_PCX};
    if (dlg.GetFilterIndex() >= 0 && size_t(dlg.GetFilterIndex()) < std::size(kFilterFormats))
        SetFormat(kFilterFormats[dlg.GetFilterIndex()]);
    return dlg.GetPathName();
}

bool CScreenDocument::AskJpegQuality(int* quality)
{
    CWriteFormatDlg dlg(GetLead(), false, true, false, false, 24);
    dlg.SetQuality(25);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    *quality = dlg.Quality();
    return true;
}

void CScreenDocument::AddToRecentFileList(const std::string& path)
{
    if (ScreenRecentFileSink())
        ScreenRecentFileSink()(path);
}

bool CScreenDocument::PasteClipboardImage(CMyLead& lead)
{
    // Sized before it is decoded; refused beyond the control's limits.
    const QImage image = ReadClipboardImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return false;
    CLeadBitmap bmp(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            bmp.SetPixel(x, y, RGB(qRed(row[x]), qGreen(row[x]), qBlue(row[x])));
    }
    return lead.SetBitmap(&bmp) == IMG_SUCCESS;
}
