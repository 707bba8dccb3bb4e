/*
 * Hands web and mail addresses to a replaceable opener, the desktop's by default. The returned
 * bool tells whether an address was passed on, not whether anything opened.
 */
#include "ui/VxUtil.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

namespace {

class CDesktopUrlOpener final : public IUrlOpener {
public:
    void OpenUrl(const std::string& url) override
    {
        QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
    }
};

IUrlOpener* g_urlOpener = nullptr;

// Looks up the opener at each call, so a replacement takes effect at once.
IUrlOpener& CurrentUrlOpener()
{
    static CDesktopUrlOpener desktop;
    return g_urlOpener ? *g_urlOpener : desktop;
}

} // namespace

bool CVxUtil::IsWebAddress(const std::string& url)
{
    // Strict mode makes malformed text invalid instead of repairing it; the host test then refuses
    // addresses such as "http:".
    const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !u.host().isEmpty();
}

bool CVxUtil::OpenUrl(const std::string& url)
{
    if (!IsWebAddress(url))
        return false;
    CurrentUrlOpener().OpenUrl(url);
    return true;
}

bool CVxUtil::OpenMailTo(const std::string& address)
{
    if (address.empty())
        return false;
    CurrentUrlOpener().OpenUrl("mailto:" + address);
    return true;
}

// Null brings the desktop opener back. The opener is not owned and must outlive its use here.
void CVxUtil::SetUrlOpener(IUrlOpener* opener) { g_urlOpener = opener; }
