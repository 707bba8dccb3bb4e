// The Outlook store's default folders and its contacts over contact-card folders.
#include "vxext/OutlookAutomation.h"

#include "vxext/ContactCards.h"

#include "core/CodePage.h"
#include "core/FileUtil.h"
#include "ui/Cp932Text.h"

#include <filesystem>

namespace {

// Makes folder (and its kind marker when missing); false when it cannot be made.
bool OlContactsEnsureFolder(const std::string& path, int kind)
{
    // The error code overloads keep filesystem failures from throwing. The result of
    // create_directories isn't used, since it also returns false when the directory already
    // exists; the is_directory test below decides instead.
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (!std::filesystem::is_directory(path, ec))
        return false;
    const std::string marker = path + "/.vxfolderkind";
    // Kind 0 asks for a plain directory without a marker. A marker that already exists is kept as
    // it is, so calling this again for the same folder doesn't rewrite it.
    if (kind == 0 || vxfs::FileExists(marker))
        return true;
    const std::string text = std::to_string(kind) + "\n";
    return vxfs::AtomicWriteBytes(marker, std::vector<uint8_t>(text.begin(), text.end()));
}

} // namespace

// Maps a folder type to a directory under the store and creates whatever is missing, so the first
// request for a folder also sets it up on disk. Returns nullptr for a type not listed in the
// switch and when a directory or marker can't be made.
std::unique_ptr<OL8_MAPIFolder> OL8_NameSpace::GetDefaultFolder(int folderType) const
{
    const char* name = nullptr;
    switch (folderType) {
    case kOlFolderContacts: name = "Contacts"; break;
    case kOlFolderInbox: name = "Inbox"; break;
    case kOlFolderOutbox: name = "Outbox"; break;
    case kOlFolderSentMail: name = "Sent Items"; break;
    default: return nullptr;
    }
    const std::string store = m_root + "/Personal Folders";
    const std::string path = store + "/" + name;
    if (!OlContactsEnsureFolder(store, 0))
        return nullptr;
    // Contacts is one flat directory whose marker holds the contact item kind. The mail folders
    // are Maildirs without a marker: for the inbox this makes Inbox/cur, Inbox/new and Inbox/tmp,
    // and Inbox itself comes into being as their parent. OL9_Items::AddMail refuses a folder that
    // lacks one of the three.
    if (folderType == kOlFolderContacts) {
        if (!OlContactsEnsureFolder(path, kOlContactItem))
            return nullptr;
    } else {
        for (const char* sub : {"/cur", "/new", "/tmp"})
            if (!OlContactsEnsureFolder(path + sub, 0))
                return nullptr;
    }
    return std::make_unique<OL8_MAPIFolder>(path, 2);
}

std::unique_ptr<OL8_Items> OL8_MAPIFolder::GetContactItems() const
{
    std::error_code ec;
    if (!std::filesystem::is_directory(GetPath(), ec))
        return nullptr;
    return std::make_unique<OL8_Items>(GetPath());
}

// The file list is read from the member m_path because the parameter has already been moved from,
// so m_path must be declared before m_files in the class. Item indexes into this list and doesn't
// scan the folder again.
OL8_Items::OL8_Items(std::string path) : m_path(std::move(path)), m_files(vxcards::ListCardFiles(m_path)) {}

// Positions start at 1, as in Outlook's collections: Item(1) reads m_files[0], and Item(0) gives
// nullptr. The card is read from disk on each call, so a position within the count can still give
// nullptr if its file can't be read.
std::unique_ptr<OL8_DContactItem> OL8_Items::Item(long i) const
{
    if (i < 1 || i > GetCount())
        return nullptr;
    const auto card = vxcards::ReadCardFile(m_files[size_t(i - 1)]);
    if (!card)
        return nullptr;
    auto item = std::make_unique<OL8_DContactItem>();
    item->m_folder = m_path;
    item->m_fullName = card->fullName;
    item->m_email = card->email;
    item->m_primary = card->primaryTel;
    item->m_business = card->businessTel;
    item->m_mobile = card->mobileTel;
    item->m_home2 = card->home2Tel;
    item->m_home = card->homeTel;
    return item;
}

// The new item only remembers its folder; nothing reaches the disk until its Save is called.
std::unique_ptr<OL8_DContactItem> OL8_Items::Add(int itemType) const
{
    if (itemType != kOlContactItem)
        return nullptr;
    auto item = std::make_unique<OL8_DContactItem>();
    item->m_folder = m_path;
    return item;
}

// The fields hold UTF-8, and the getters fold them to CP932 on the way out. The folding works on a
// returned copy, so Save still writes the unfolded text.
std::string OL8_DContactItem::GetFullName() const { return vxtext::FoldUtf8ToCp932(m_fullName); }
std::string OL8_DContactItem::GetEmail1Address() const { return vxtext::FoldUtf8ToCp932(m_email); }
std::string OL8_DContactItem::GetPrimaryTelephoneNumber() const { return vxtext::FoldUtf8ToCp932(m_primary); }
std::string OL8_DContactItem::GetBusinessTelephoneNumber() const { return vxtext::FoldUtf8ToCp932(m_business); }
std::string OL8_DContactItem::GetMobileTelephoneNumber() const { return vxtext::FoldUtf8ToCp932(m_mobile); }
std::string OL8_DContactItem::GetHome2TelephoneNumber() const { return vxtext::FoldUtf8ToCp932(m_home2); }
std::string OL8_DContactItem::GetHomeTelephoneNumber() const { return vxtext::FoldUtf8ToCp932(m_home); }

// Adds up the changes the folding reports over all seven fields: 2 in the name and 1 in the email
// give 3. The folded text itself is dropped. A field added to the getters must be added to this
// list too.
int OL8_DContactItem::GetFoldedChars() const
{
    int total = 0;
    for (const std::string* field : {&m_fullName, &m_email, &m_primary, &m_business, &m_mobile, &m_home2, &m_home}) {
        int changed = 0;
        (void)vxtext::FoldUtf8ToCp932(*field, &changed);
        total += changed;
    }
    return total;
}
void OL8_DContactItem::SetFullName(const std::string& v) { m_fullName = cp932::ToUtf8(v); }
void OL8_DContactItem::SetEmail1Address(const std::string& v) { m_email = cp932::ToUtf8(v); }
void OL8_DContactItem::SetHomeTelephoneNumber(const std::string& v) { m_home = cp932::ToUtf8(v); }

void OL8_DContactItem::Save()
{
    vxcards::ContactCard card;
    card.fullName = m_fullName;
    card.email = m_email;
    card.primaryTel = m_primary;
    card.businessTel = m_business;
    card.mobileTel = m_mobile;
    card.home2Tel = m_home2;
    card.homeTel = m_home;
    // The folder test comes first, so an item that was never given a folder fails before any card
    // is written. An empty result from SaveNewCard counts as failure.
    if (m_folder.empty() || vxcards::SaveNewCard(m_folder, card).empty())
        throw COutlookAutomationError(kOlErrorFail, "The contact could not be saved.");
}
