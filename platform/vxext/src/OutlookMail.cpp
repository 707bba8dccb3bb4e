// The Outlook store's mail folders: new items written as MIME messages into a Maildir.
#include "vxext/OutlookAutomation.h"

#include "vxext/InetMailMsg.h"
#include "vxext/MailTime.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

// All three subdirectories must be present; a path that can't be examined counts as not being a
// Maildir.
bool OlIsMaildir(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_directory(path + "/cur", ec) && std::filesystem::is_directory(path + "/new", ec) &&
           std::filesystem::is_directory(path + "/tmp", ec);
}

// A name no other delivery uses: time, process, a counter and random bits.
std::string OlMaildirUniqueName()
{
    static std::atomic<unsigned> counter{0};
    static std::mt19937_64 rng{std::random_device{}()};
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(now).count();
    // The remainder keeps only the part below one second: 12000345 microseconds become 12 seconds
    // and 345 here. The counter separates names made by this process within the same microsecond.
    const auto usecs = std::chrono::duration_cast<std::chrono::microseconds>(now).count() % 1000000;
    char name[128];
    std::snprintf(name, sizeof name, "%lld.M%lldP%dQ%u_%016llx.vx", static_cast<long long>(secs),
                  static_cast<long long>(usecs), int(getpid()), counter++, static_cast<unsigned long long>(rng()));
    return name;
}

// A single write may take fewer bytes than asked, so the loop goes on from where it stopped: of 10
// bytes, 4 may go first and then 6. A call interrupted by a signal is repeated, while a return of
// 0 counts as failure so the loop can't spin forever.
bool OlWriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

std::unique_ptr<OL9_MailItem> OL9_Items::AddMail(long itemType) const
{
    if (itemType != kOlMailItem || !OlIsMaildir(m_path))
        return nullptr;
    return std::make_unique<OL9_MailItem>(m_path);
}

// Copies the file's bytes into the list at once, so later changes to the source don't affect the
// mail. Each refusal throws before the list is touched.
void OL9_Attachments::Add(const std::string& source, int type, long position, const std::string& displayName)
{
    if (type != kOlByValue)
        throw COutlookAutomationError(kOlErrorFail, "Only attachments by value are kept.");
    if (int(m_list.size()) >= kOlMaxAttachments)
        throw COutlookAutomationError(kOlErrorFail, "Too many attachments.");
    std::error_code ec;
    const auto size = std::filesystem::file_size(source, ec);
    // The size limit is checked before the buffer is allocated. A file that shrinks after this
    // point makes the read fail, and an empty file is accepted as an attachment without data.
    if (ec || size > kOlMaxAttachmentBytes)
        throw COutlookAutomationError(kOlErrorFail, "The attachment cannot be read.");
    std::ifstream in(source, std::ios::binary);
    std::string data(size_t(size), '\0');
    if (!in || !in.read(data.data(), std::streamsize(data.size())))
        throw COutlookAutomationError(kOlErrorFail, "The attachment cannot be read.");
    m_list.push_back({displayName, position, std::move(data)});
}

// Builds the message, delivers it into the folder's new directory and returns the path of the
// delivered file. The failures checked here throw.
std::string OL9_MailItem::Save()
{
    CInetMailMsg msg(m_onBehalfOf, m_to, m_cc, m_bcc, m_subject, m_body, CMailTime::GetCurrentTime());
    for (int i = 1; i <= m_attachments.GetCount(); ++i)
        msg.AddAttachment(m_attachments.Item(i).displayName, m_attachments.Item(i).data);
    const std::string mime = msg.GetMimeString();
    // AddMail checked the folder too, but it may have changed since the item was made.
    if (mime.empty() || !OlIsMaildir(m_folder))
        throw COutlookAutomationError(kOlErrorFail, "The mail could not be saved.");

    // Maildir delivery: write the file under tmp, then move it into new.
    const std::string name = OlMaildirUniqueName();
    const std::string tmp = m_folder + "/tmp/" + name;
    const std::string target = m_folder + "/new/" + name;
    // O_EXCL makes the open fail if the name is already taken, so an existing file is never
    // overwritten. Mode 0600 keeps the message readable by its owner only.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw COutlookAutomationError(kOlErrorFail, "The mail could not be saved.");
    // The data is flushed to disk before the rename, so a file isn't moved into new while its
    // content is still only in memory. The close below runs even when writing failed, which keeps
    // the descriptor from leaking.
    const bool written = OlWriteAll(fd, mime) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    // The rename is tried only after a full write and a good close. It moves the file in one step,
    // so a reader of new doesn't meet a half-written message. On failure the file under tmp is
    // removed.
    if (!written || !closed || ::rename(tmp.c_str(), target.c_str()) != 0) {
        ::unlink(tmp.c_str());
        throw COutlookAutomationError(kOlErrorFail, "The mail could not be saved.");
    }
    return target;
}
