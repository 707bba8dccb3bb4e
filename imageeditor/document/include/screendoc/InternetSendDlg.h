#pragma once
// Sending the document's image through a web server: dialog 529 writes the image and a small
// download page into a temporary folder and uploads both with the internet library; the
// server mails the upload's address to the notification address.

#include "imagephone/ImageWrite.h"

#include <QtWidgets/QDialog>

#include <string>

class CMailRecipientComboBox;
class CMyLead;
class CMyLeadWnd;

namespace screenupload {
inline constexpr const char* kUploadName = "picture";  // the upload's category on the server
inline constexpr const char* kImageTitle = "velan_trix";
inline constexpr const char* kPageName = "index.html";
inline constexpr long long kMaxFileSize = 32768;
inline constexpr long long kOptimumCheck = 6120;  // above it the size question is asked
inline constexpr long long kOptimumShown = 5120;  // the size the question names
inline constexpr const char* kWorkFileFailed = "Failed to allocate work file.";  // 10003
inline constexpr const char* kSaveFailed = "Failed to save file.";               // 10051
inline constexpr const char* kCannotOpen = "Unable to open file.\nMake sure file is not used.\nFile Name:[%s]";  // 10050
inline constexpr const char* kTooLarge =
    "The file size, %d bytes, exceeds the maximum size that the phone can receive, %d bytes.\nPlease reduce the "
    "size of the file and try again.";  // 10052
inline constexpr const char* kOverOptimum =
    "Target file to be sent has %d bytes.\nIt exceeds optimum size of %d bytes to fit within 1 page.\nCertain "
    "phone models may not be capable of either sending this size of file nor displaying all fields.";  // 10109
inline constexpr const char* kSendCompleted = "Sending completed.";                     // 10116
inline constexpr const char* kDeleteQuestion = "Delete image on the server.\nContinue?";  // 10115
inline constexpr const char* kUploading = "Uploading";                                  // 10143
inline constexpr const char* kInvalidAddress = "Enter a mail address such as name@example.com.";

// The download page naming the image file.
std::string DownloadPage(const std::string& imageName);
} // namespace screenupload

class CInternetSendDlg : public QDialog {
public:
    enum : int { IDD = 529, IDC_ICON = 2185, IDC_ADDRESS = 2009, IDC_PREVIEW = 2156, IDC_DELETE_HISTORY = 2068 };

    // lead: the document's control (saved from on Send); depth, loop count and format as
    // chosen for the upload.
    CInternetSendDlg(CMyLead& lead, int depth, int loopCount, const ImageWriteFormat& format,
                     QWidget* parent = nullptr);
    ~CInternetSendDlg() override;

    // True when the written image may be sent (size questions; an animation's loop count
    // patched into the file).
    bool CheckImageFile(const std::string& path);
    // Uploads every file of the folder; the library's result (non-zero when all arrived).
    int UploadFolder(const std::string& base, const std::string& account, const std::string& folder);
    // Button 2068: the selected address leaves the history.
    void OnDeleteHistory();

    CMyLeadWnd* Preview() const { return m_pPreview; }

protected:
    // Send: writes, checks and uploads; the dialog closes only after a successful upload.
    void accept() override;

private:
    void ShowCannotOpen(const std::string& path);
    int PreviewDelay(int frame) const;
    void NextPreviewFrame();

    CMyLead& m_lead;
    int m_depth;
    int m_loopCount;
    ImageWriteFormat m_format;
    std::string m_address;
    CMailRecipientComboBox* m_pAddress = nullptr;
    CMyLeadWnd* m_pPreview = nullptr;
    class QTimer* m_pAnimation = nullptr;
};
