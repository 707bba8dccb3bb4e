/*
 * Uploads registered local files over HTTP into one folder below a base URL, deletes that folder
 * again, and tests and stores the server's settings. A VxiHttp collects the job first; nothing is
 * opened or sent until VxiHttpPutFiles or VxiHttpDeleteFiles runs. The job holds an account but no
 * password: each request looks it up in the saved settings, which must match both base and
 * account. VxiCertifyHttpServer saves those settings after a successful test request and sets the
 * flag that VxiIsHttpServerCertified reads.
 */
#include "inet/VxInet.h"
#include "InetInternal.h"

#include "core/FileUtil.h"
#include "core/Profile.h"
#include "ui/SettingsSave.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>

// One upload job, owned by the caller from VxiHttpCreate to VxiHttpDestroy. The name is the folder
// below base, and an empty notify means no notification header.
struct VxiHttp {
    std::string base;  // without a trailing '/'
    std::string account;
    std::string name;
    std::string notify;
    std::vector<std::pair<std::string, std::string>> files;  // full path, file name
};

namespace vxinet {
namespace {

struct HttpCurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct HttpSlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// An upload base: https://, or http:// to loopback.
bool IsAllowedBase(const std::string& base)
{
    std::string scheme, host;
    if (!SplitUrl(base, scheme, host))
        return false;
    // Basic authentication sends the password merely encoded, so plain http is limited to the
    // local machine. SplitUrl gives the scheme in lower case, which makes the plain comparison
    // enough.
    return scheme == "https" || (scheme == "http" && IsLoopbackHost(host));
}

// Without a write function libcurl prints the reply body to stdout. Returning less than it was
// handed would make the transfer fail.
size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

// Basic authentication with the stored password when the settings are those of base.
void ApplyAccount(CURL* curl, const std::string& base, const std::string& account, std::string& password)
{
    VxiServerSettings settings;
    // The address is compared character by character, which works because both VxiHttpCreate and
    // VxiCertifyHttpServer trim trailing slashes. Without a match the request simply goes out
    // without a login.
    if (!account.empty() && VxiLoadSettings(VxiServerKind::http, settings) && settings.address == base &&
        settings.user == account) {
        password = settings.password;
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(curl, CURLOPT_USERNAME, account.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
    }
}

bool Succeeded(CURL* curl, CURLcode result)
{
    // Stays 0 when no reply came. The status is checked besides the result because libcurl by
    // default reports CURLE_OK for a 404 as well.
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    return result == CURLE_OK && code >= 200 && code < 300;
}

std::string TrimSlash(std::string base)
{
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base;
}

} // namespace
} // namespace vxinet

// Returns null for a base or folder name that is refused; the other functions taking a job accept
// that null.
VxiHttp* VxiHttpCreate(const std::string& base, const std::string& account, const std::string& name, QWidget*)
{
    if (!vxinet::IsAllowedBase(base) || !vxfs::IsSafeFileName(name))
        return nullptr;
    auto* http = new VxiHttp;
    http->base = vxinet::TrimSlash(base);
    http->account = account;
    http->name = name;
    return http;
}

// Only the name used on the server is checked here. The local path is first opened when the files
// are sent, so a missing file shows up there.
bool VxiHttpRegisterFileName(VxiHttp* http, const std::string& fullPath, const std::string& fileName)
{
    if (!http || !vxfs::IsSafeFileName(fileName))
        return false;
    http->files.emplace_back(fullPath, fileName);
    return true;
}

void VxiHttpRegisterNotificatioin(VxiHttp* http, const std::string& address)
{
    if (http)
        http->notify = address;
}

// Sends the files one by one in the order registered, each on a handle of its own. The first
// failure ends the run and leaves the files already sent on the server. The list is not emptied,
// so another call sends all of them again.
bool VxiHttpPutFiles(VxiHttp* http)
{
    if (!http || http->files.empty())
        return false;
    // The address goes into a header: only a plain address (no line breaks) is taken.
    if (!http->notify.empty() && !vxinet::IsPlainAddress(http->notify))
        return false;
    for (const auto& [path, fileName] : http->files) {
        std::unique_ptr<CURL, vxinet::HttpCurlDeleter> curl(curl_easy_init());
        if (!curl)
            return false;
        std::unique_ptr<FILE, vxinet::FileCloser> file(std::fopen(path.c_str(), "rb"));
        if (!file)
            return false;
        // The size is found by seeking to the end; going back to the start matters because libcurl
        // reads from the current position.
        std::fseek(file.get(), 0, SEEK_END);
        const long size = std::ftell(file.get());
        std::fseek(file.get(), 0, SEEK_SET);
        if (size < 0)
            return false;
        // Escaping keeps each name a single path segment: folder "Box" and file "a b.txt" give
        // base + "/Box/a%20b.txt".
        char* escapedName = curl_easy_escape(curl.get(), fileName.c_str(), int(fileName.size()));
        char* escapedFolder = curl_easy_escape(curl.get(), http->name.c_str(), int(http->name.size()));
        const std::string url = http->base + "/" + escapedFolder + "/" + escapedName;
        curl_free(escapedName);
        curl_free(escapedFolder);

        vxinet::ApplyTransportDefaults(curl.get());
        curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
        // For HTTP this makes the request a PUT, with the size set below as its length.
        curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_READDATA, file.get());
        curl_easy_setopt(curl.get(), CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, vxinet::DiscardBody);
        // libcurl does not copy the list, so it has to live until the transfer is over.
        std::unique_ptr<curl_slist, vxinet::HttpSlistDeleter> headers;
        if (!http->notify.empty())
            headers.reset(curl_slist_append(nullptr, ("X-Vx-Notify: " + http->notify).c_str()));
        if (headers)
            curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
        std::string password;
        vxinet::ApplyAccount(curl.get(), http->base, http->account, password);
        const CURLcode result = curl_easy_perform(curl.get());
        if (!vxinet::Succeeded(curl.get(), result))
            return false;
    }
    return true;
}

// Sends one DELETE for the folder's URL, so the registered files play no part and removing the
// contents is up to the server. A folder the server answers with 404 for gives false.
bool VxiHttpDeleteFiles(VxiHttp* http)
{
    if (!http)
        return false;
    std::unique_ptr<CURL, vxinet::HttpCurlDeleter> curl(curl_easy_init());
    if (!curl)
        return false;
    char* escapedFolder = curl_easy_escape(curl.get(), http->name.c_str(), int(http->name.size()));
    const std::string url = http->base + "/" + escapedFolder + "/";
    curl_free(escapedFolder);
    vxinet::ApplyTransportDefaults(curl.get());
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, "DELETE");
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, vxinet::DiscardBody);
    std::string password;
    vxinet::ApplyAccount(curl.get(), http->base, http->account, password);
    return vxinet::Succeeded(curl.get(), curl_easy_perform(curl.get()));
}

void VxiHttpDestroy(VxiHttp* http) { delete http; }

// Tests the settings entered with a request for the base address and saves them only after a 2xx
// reply. A cancelled or failed attempt leaves the stored settings and an earlier flag as they
// were.
bool VxiCertifyHttpServer(QWidget* parent)
{
    VxiServerSettings settings;
    VxiLoadSettings(VxiServerKind::http, settings);
    if (!vxinet::AskSettings(VxiServerKind::http, settings, parent))
        return false;
    // Trimmed before saving, so that the stored address can equal a job's base in ApplyAccount.
    settings.address = vxinet::TrimSlash(settings.address);
    if (!vxinet::IsAllowedBase(settings.address))
        return false;
    std::unique_ptr<CURL, vxinet::HttpCurlDeleter> curl(curl_easy_init());
    if (!curl)
        return false;
    vxinet::ApplyTransportDefaults(curl.get());
    const std::string url = settings.address + "/";
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
    // The login comes straight from the dialog's values, since ApplyAccount would read the
    // settings saved earlier.
    if (!settings.user.empty()) {
        curl_easy_setopt(curl.get(), CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(curl.get(), CURLOPT_USERNAME, settings.user.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, settings.password.c_str());
    }
    const CURLcode result = curl_easy_perform(curl.get());
    if (!vxinet::Succeeded(curl.get(), result) || !VxiSaveSettings(VxiServerKind::http, settings))
        return false;
    CProfile profile("VxInet");
    profile.WriteProfileInt("Http", "Certified", 1);
    return VxSaveProfile(profile);
}

// Reads the stored flag without contacting the server; 0 stands in when none was written.
bool VxiIsHttpServerCertified() { return CProfile("VxInet").GetProfileInt("Http", "Certified", 0) != 0; }
