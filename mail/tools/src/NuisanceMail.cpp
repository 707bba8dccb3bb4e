/*
 * Leads the user from a notice to a web page about nuisance mail, and from there to changing a
 * notice setting. RunNuisanceMailCommand shows the notice unless the profile turns it off, then
 * the page dialog, and calls the caller's function if that dialog is accepted. The page dialog
 * fetches the text itself, gathers it up to a size limit and shows it when the reply finishes,
 * while a timer keeps the status line in step. One reply at a time is current, and signals from a
 * replaced one are told apart by comparing pointers. Links go through a shared opener that a
 * caller may replace.
 */
#include "mailtools/NuisanceMail.h"

#include "mailtools/SpecCharPicker.h"

#include "core/Profile.h"
#include "ui/ControlId.h"

#include <QtGui/QDesktopServices>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTextBrowser>

#include <utility>

namespace {

// Shows the page's text only: nothing it names is loaded, local files included.
class CGuideBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

mailtools::UrlOpener& GuideOpener()
{
    // Created on first use and shared by the whole program. While it is empty, OpenGuideUrl hands
    // addresses to the desktop's browser.
    static mailtools::UrlOpener opener;
    return opener;
}

} // namespace

// ---- notice

CNuisanceMailNoticeDlg::CNuisanceMailNoticeDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("How to Handle Nuisance E-mail"));
    setFixedSize(720, 150);
    auto* icon = new QLabel(this);
    SetControlId(icon, IDC_ICON);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    icon->setGeometry(14, 14, 32, 32);
    auto* text = new QLabel(QStringLiteral("Able to refer to nformation about how to handle nuisance e-mails on "
                                           "Internet.  Connect to Internet\nnow if not connecting. Is this OK?"),
                            this);
    text->setGeometry(58, 10, 652, 50);
    m_pCheck = new QCheckBox(QStringLiteral("Do not display this message again."), this);
    SetControlId(m_pCheck, IDC_DO_NOT_SHOW);
    m_pCheck->setGeometry(58, 70, 300, 22);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    SetControlId(ok, 1);
    ok->setDefault(true);
    ok->setGeometry(536, 110, 84, 26);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel, 2);
    cancel->setGeometry(626, 110, 84, 26);
    QObject::connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CNuisanceMailNoticeDlg::accept()
{
    // The box is read only on OK, so ticking it and then cancelling changes nothing.
    m_bDoNotShow = m_pCheck->isChecked() ? 1 : 0;
    QDialog::accept();
}

// ---- guide page

CNuisanceMailPageDlg::CNuisanceMailPageDlg(const std::string& url, QWidget* parent)
    : CResizeDlgBase(parent), m_url(QUrl(QString::fromStdString(url)))
{
    setWindowTitle(QStringLiteral("How to Handle Nuisance E-mail "));
    resize(560, 420);
    m_pBrowser = new CGuideBrowser(this);
    SetControlId(m_pBrowser, IDC_BROWSER);
    // With this off, a click only emits anchorClicked, and OnLink decides what to open. The
    // browser would otherwise try to follow the link inside the dialog.
    m_pBrowser->setOpenLinks(false);
    m_pBrowser->setGeometry(8, 8, 544, 364);
    m_pStatus = new QLabel(QStringLiteral("Reading..."), this);
    SetControlId(m_pStatus, IDC_STATUS);
    m_pStatus->setGeometry(8, 384, 180, 22);
    auto* change = new QPushButton(QStringLiteral("Change Notice"), this);
    SetControlId(change, 1);
    change->setGeometry(350, 382, 110, 26);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel, 2);
    cancel->setGeometry(468, 382, 84, 26);
    QObject::connect(change, &QPushButton::clicked, this, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    QObject::connect(m_pBrowser, &QTextBrowser::anchorClicked, this, [this](const QUrl& u) { OnLink(u); });

    AddCtrl(m_pBrowser, kRightWhole | kBottomFollows);
    AddCtrl(change, kLeftWhole | kRightWhole | kTopFollows | kBottomFollows);
    AddCtrl(cancel, kLeftWhole | kRightWhole | kTopFollows | kBottomFollows);
    AddCtrl(m_pStatus, kTopFollows | kBottomFollows);

    // The text is kept because OnTimer blanks the label when idle and needs it again for the next
    // load.
    m_strStatus = m_pStatus->text();
    m_nTimer = kStatusTimer;
    m_timer.setInterval(kStatusPeriodMs);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
    m_timer.start();
    // resizeEvent reloads only once this pointer is set, so it is created after the layout, just
    // before the first load.
    m_pNet = new QNetworkAccessManager(this);
    QObject::connect(m_pNet, &QNetworkAccessManager::finished, this, [this](QNetworkReply* r) { OnFinished(r); });
    Reload();
}

CNuisanceMailPageDlg::~CNuisanceMailPageDlg()
{
    m_timer.stop();
    if (m_pReply)
        m_pReply->abort();
}

QString CNuisanceMailPageDlg::GetStatusText() const
{
    return m_pStatus->text();
}

void CNuisanceMailPageDlg::Reload()
{
    if (m_pReply) {
        // The member is cleared before the abort because abort emits finished at once. OnFinished
        // then sees a reply that is not the current one and only disposes of it, without showing
        // half a page.
        QNetworkReply* old = std::exchange(m_pReply, nullptr);
        old->abort();
    }
    if (!mailtools::IsWebUrl(m_url))
        return;  // only web addresses are fetched
    m_page.clear();
    QNetworkRequest request(m_url);
    // Redirects from http to https are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_pReply = m_pNet->get(request);
    QNetworkReply* reply = m_pReply;
    // The lambda keeps its own reply pointer, so data arriving for a replaced reply is not mixed
    // into the new page.
    QObject::connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply != m_pReply)
            return;
        // Only the room left is read, so the page cannot grow past kMaxPageBytes. With 100 bytes
        // of room and 500 waiting, 100 are taken and the reply is aborted; OnFinished still shows
        // what was gathered.
        m_page += reply->read(kMaxPageBytes - m_page.size());
        if (m_page.size() >= kMaxPageBytes)
            reply->abort();
    });
}

void CNuisanceMailPageDlg::OnFinished(QNetworkReply* reply)
{
    // Deletion waits for the event loop, since the reply is still emitting the signal that led
    // here.
    reply->deleteLater();
    if (reply != m_pReply)
        return;  // a reply that a reload replaced
    m_pReply = nullptr;
    // An aborted reply is already closed and has nothing to read. A normal end may still hold
    // bytes that no readyRead handler took.
    if (reply->isOpen())
        m_page += reply->read(kMaxPageBytes - m_page.size());
    m_pBrowser->setHtml(QString::fromUtf8(m_page));
    // Clears the status now rather than at the next tick of the timer.
    OnTimer();
}

void CNuisanceMailPageDlg::OnTimer()
{
    m_pStatus->setText(IsBusy() ? m_strStatus : QString());
}

void CNuisanceMailPageDlg::OnLink(const QUrl& link)
{
    // Relative links are completed from the address the dialog was given. The scheme is tested
    // afterwards, because a bare relative link has none of its own.
    const QUrl target = m_url.resolved(link);
    if (mailtools::IsWebUrl(target))
        mailtools::OpenGuideUrl(target);
}

void CNuisanceMailPageDlg::resizeEvent(QResizeEvent* e)
{
    // The base class handles the event first. Each later resize fetches the page again and gives
    // up a load still under way.
    CResizeDlgBase::resizeEvent(e);
    if (m_pNet)
        Reload();
}

void CNuisanceMailPageDlg::done(int r)
{
    // OK and Cancel both end here, so this one place stops the status updates for either.
    m_timer.stop();
    m_nTimer = 0;
    CResizeDlgBase::done(r);
}

namespace mailtools {

bool IsWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

UrlOpener SetGuideUrlOpener(UrlOpener opener)
{
    // The previous opener is returned so that a caller can put it back later. Passing an empty one
    // restores the desktop's browser.
    UrlOpener old = std::move(GuideOpener());
    GuideOpener() = std::move(opener);
    return old;
}

void OpenGuideUrl(const QUrl& url)
{
    if (!IsWebUrl(url))
        return;
    // A set opener replaces the desktop call entirely, and it sees only addresses that passed the
    // test above.
    if (GuideOpener())
        GuideOpener()(url);
    else
        QDesktopServices::openUrl(url);
}

void RunNuisanceMailCommand(QWidget* parent, CProfile& profile, const std::string& guideUrl,
                            const std::function<void()>& changeNotice)
{
    // A missing value reads as 0, so the notice appears until the user turns it off.
    if (profile.GetProfileInt("ConfirmTroubleMail", "NoMore", 0) == 0) {
        CNuisanceMailNoticeDlg notice(parent);
        if (RunToolDialog(notice) != QDialog::Accepted)
            return;
        // Reached only after OK. Cancel leaves the command above without touching the profile.
        if (notice.m_bDoNotShow)
            profile.WriteProfileInt("ConfirmTroubleMail", "NoMore", 1);
    }
    CNuisanceMailPageDlg page(guideUrl, parent);
    // The page's "Change Notice" button is its accept button. An empty function is allowed and
    // simply means nothing follows.
    if (RunToolDialog(page) == QDialog::Accepted && changeNotice)
        changeNotice();
}

} // namespace mailtools
