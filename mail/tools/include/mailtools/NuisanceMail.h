#pragma once
// "How to handle nuisance e-mail": the notice that the guide lies on the internet and the
// resizable window that shows the guide page, fetched over http or https.

#include "vxext/ResizeDlgBase.h"

#include <QtCore/QTimer>
#include <QtCore/QUrl>

#include <functional>
#include <string>

class CProfile;
class QCheckBox;
class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QTextBrowser;

class CNuisanceMailNoticeDlg : public QDialog {
public:
    static constexpr int IDC_ICON = 2027;
    static constexpr int IDC_DO_NOT_SHOW = 2028;

    explicit CNuisanceMailNoticeDlg(QWidget* parent = nullptr);
    void accept() override;

    int m_bDoNotShow = 0;  // the check box, taken by OK

private:
    QCheckBox* m_pCheck = nullptr;
};

class CNuisanceMailPageDlg : public CResizeDlgBase {
public:
    static constexpr int IDC_BROWSER = 2012;
    static constexpr int IDC_STATUS = 2159;
    static constexpr int kStatusTimer = 5678;
    static constexpr int kStatusPeriodMs = 300;
    static constexpr qint64 kMaxPageBytes = 4 * 1024 * 1024;  // a larger page is cut off

    // url: the guide page; only an http or https address is fetched.
    CNuisanceMailPageDlg(const std::string& url, QWidget* parent = nullptr);
    ~CNuisanceMailPageDlg() override;

    // True while a reply is open.
    bool IsBusy() const { return m_pReply != nullptr; }
    int GetTimerId() const { return m_nTimer; }
    QString GetStatusText() const;
    QTextBrowser* Browser() const { return m_pBrowser; }
    // Fetches the page again (every resize does).
    void Reload();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void done(int r) override;

private:
    void OnTimer();
    void OnFinished(QNetworkReply* reply);
    void OnLink(const QUrl& link);

    QUrl m_url;
    QTextBrowser* m_pBrowser = nullptr;
    QLabel* m_pStatus = nullptr;
    QString m_strStatus;  // the status text's template text
    QTimer m_timer;
    int m_nTimer = 0;
    QNetworkAccessManager* m_pNet = nullptr;
    QNetworkReply* m_pReply = nullptr;
    QByteArray m_page;
};

namespace mailtools {

constexpr const char* kDefaultNuisanceGuide = "https://support.velantrix.example/nuisance-mail/";

// True for an absolute http or https address with a host.
bool IsWebUrl(const QUrl& url);

// Opens an address in the desktop's browser (no shell); tests replace it. Null restores it.
using UrlOpener = std::function<void(const QUrl&)>;
UrlOpener SetGuideUrlOpener(UrlOpener opener);
void OpenGuideUrl(const QUrl& url);

// Command 32870: the notice unless "ConfirmTroubleMail"/"NoMore" is 1 (Cancel ends it, OK with
// the box ticked writes 1), then the guide page; "Change Notice" there calls changeNotice.
void RunNuisanceMailCommand(QWidget* parent, CProfile& profile, const std::string& guideUrl,
                            const std::function<void()>& changeNotice);

} // namespace mailtools
