/*
 * Moves addresses between an address book and a folder of contact card files. Open must succeed
 * first, because it finds or creates the folder and both transfer directions return false while
 * the folder name is empty. Import turns each usable card into one CP932 entry and records how
 * many characters were changed on the way. Export writes each entry as vCard 2.1 text, reads that
 * back and saves the result as a new card in UTF-8.
 */
#include "mailtools/WabLoader.h"

#include "mailtools/AddressBook.h"
#include "mailtools/AddressExchange.h"

#include "vxext/ContactCards.h"

#include "core/CodePage.h"
#include "core/FileUtil.h"
#include "core/Profile.h"
#include "core/StringTable.h"
#include "ui/Cp932Text.h"
#include "ui/QtText.h"

#include <optional>
#include <unistd.h>

// Returns the folder to use, or an empty string when it cannot be created or accessed. A missing
// profile and an empty DLLPath both lead to the default folder.
std::string LoadWabLibrary(const CProfile* profile)
{
    std::string folder = profile ? profile->GetProfileString("WAB", "DLLPath") : std::string();
    if (folder.empty())
        folder = vxfs::DataFolder() + "/AddressBook";
    if (!vxfs::DirectoryExists(folder) && !vxfs::MakeDirectories(folder))
        return {};
    // Listing the files needs read permission and opening them needs search permission, hence both
    // flags.
    if (!vxfs::DirectoryExists(folder) || ::access(folder.c_str(), R_OK | X_OK) != 0)
        return {};
    return folder;
}

CWabLoader::CWabLoader(CAddressBook& book, const CProfile* profile) : m_book(book), m_pProfile(profile) {}

CWabLoader::~CWabLoader() = default;

bool CWabLoader::Open()
{
    m_folder = LoadWabLibrary(m_pProfile);
    return !m_folder.empty();
}

bool CWabLoader::ImportContents()
{
    if (m_folder.empty())
        return false;
    for (const std::string& path : vxcards::ListCardFiles(m_folder)) {
        const auto card = vxcards::ReadCardFile(path);
        if (!card || card->isGroup)
            continue;
        int folded = 0;
        // Adds up the changes over all folded fields of one card, including numbers that a later
        // one replaces.
        auto fold = [&folded](const std::string& utf8) {
            int changed = 0;
            std::string out = vxtext::FoldUtf8ToCp932(utf8, &changed);
            folded += changed;
            return out;
        };
        const std::string display = fold(card->fullName);
        auto entry = std::make_unique<CAddressEntry>(m_book.GetNextSeqNo(), "", "", "", "",
                                                     LoadStringId(mailtools::IDS_WAB_MEMO), CCarrierKey{}, "",
                                                     0, 0, -1, 0);
        if (!card->email.empty()) {
            entry->SetName(display);
            entry->SetEmail(fold(card->email));
        }
        // The order sets the priority: each non-empty number replaces name and telephone, so the
        // last one stays. A card with mobile and home numbers ends with the home number and the
        // home label.
        const std::pair<const std::string*, unsigned> tels[] = {
            {&card->primaryTel, mailtools::IDS_LABEL_NORMAL},  {&card->business2Tel, mailtools::IDS_LABEL_COMPANY2},
            {&card->businessTel, mailtools::IDS_LABEL_COMPANY1}, {&card->mobileTel, mailtools::IDS_LABEL_MOBILE},
            {&card->home2Tel, mailtools::IDS_LABEL_HOME2},     {&card->homeTel, mailtools::IDS_LABEL_HOME}};
        for (const auto& [tel, label] : tels) {
            if (tel->empty())
                continue;
            entry->SetName(display + LoadStringId(label));
            entry->SetTel(fold(*tel));
        }
        // The name is still empty when the card gave no number and either no e-mail or no display
        // name. Without an e-mail the card is skipped; otherwise the address serves as the name.
        if (entry->GetName().empty()) {
            if (entry->GetEmail().empty())
                continue;
            entry->SetName(entry->GetEmail());
        }
        // The notice must be filled before the move below, which empties entry.
        m_book.ImportNotice().Add(Cp932ToQString(entry->GetName()), folded);
        m_book.Add(std::move(entry));
    }
    return true;
}

bool CWabLoader::ExportEntries()
{
    if (m_folder.empty())
        return false;
    bool ok = true;
    for (int i = 0; i < m_book.GetCount(); ++i) {
        const CAddressEntry* e = m_book.GetAt(i);
        const std::string text = "BEGIN:VCARD\nVERSION:2.1\nFN:" + mailtools::EscapeVCardText(e->GetName()) +
                                 "\nEMAIL;PREF;INTERNET:" + e->GetEmail() + "\nTEL;TYPE=HOME:" + e->GetTel() +
                                 "\nREV:\nEND:VCARD\n";
        // The text is 2.1: read by 2.1 rules, then stored as a contact card.
        std::optional<vxcards::ContactCard> card;
        // card stays empty if the reader delivers nothing, and that counts as a failure below.
        mailtools::ReadVCard21(text, [&card](const mailtools::VCardValues& v) {
            card = vxcards::ContactCard{};
            card->fullName = cp932::ToUtf8(v.fn);
            card->email = cp932::ToUtf8(v.email);
            card->homeTel = cp932::ToUtf8(v.tel);
        });
        // One failed entry does not stop the others; it only turns the final result to false.
        if (!card || vxcards::SaveNewCard(m_folder, *card).empty())
            ok = false;
    }
    return ok;
}
