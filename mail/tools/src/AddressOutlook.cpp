// The address book's exchange with the Outlook store's contacts folder.
#include "mailtools/AddressBook.h"
#include "mailtools/AddressExchange.h"

#include "vxext/OutlookAutomation.h"

#include "core/StringTable.h"
#include "ui/QtText.h"

namespace {

// The contacts folder's items; null when Outlook, its namespace or the folder is missing.
std::unique_ptr<OL8_Items> AddrOutlookContacts()
{
    OL8_DApplication app;
    if (!app.CreateDispatch("Outlook.Application"))
        return nullptr;
    const auto ns = app.GetNamespace("MAPI");
    if (!ns)
        return nullptr;
    const auto folder = ns->GetDefaultFolder(kOlFolderContacts);
    return folder ? folder->GetContactItems() : nullptr;
}

} // namespace

// Mode 0 marks entries as coming from Outlook, with a memo text and a label behind the name; any
// other mode leaves both out, which ExportOutlook relies on. A contact that cannot be fetched or
// an exception ends the import with false, and the entries added before that stay in the book.
bool CAddressBook::ImportOutlook(int mode, QWidget*)
{
    try {
        const auto items = AddrOutlookContacts();
        if (!items)
            return false;
        // Reset only once the folder is open, so a failed connection leaves the previous notice as
        // it was.
        m_importNotice = vxtext::FoldNotice();
        const int count = items->GetCount();
        // Outlook collections count from 1, so the last index is the count itself.
        for (long i = 1; i <= count; ++i) {
            const auto contact = items->Item(i);
            if (!contact)
                return false;
            const std::string fullName = contact->GetFullName();
            auto entry = std::make_unique<CAddressEntry>(
                GetNextSeqNo(), "", "", "", "", mode == 0 ? LoadStringId(mailtools::IDS_OUTLOOK_MEMO) : "",
                CCarrierKey{}, "", 0, 0, -1, 0);
            entry->SetName(fullName);
            if (const std::string email = contact->GetEmail1Address(); !email.empty())
                entry->SetEmail(email);
            const std::pair<std::string, unsigned> tels[] = {
                {contact->GetPrimaryTelephoneNumber(), mailtools::IDS_LABEL_NORMAL},
                {contact->GetBusinessTelephoneNumber(), mailtools::IDS_LABEL_COMPANY1},
                {contact->GetMobileTelephoneNumber(), mailtools::IDS_LABEL_MOBILE},
                {contact->GetHome2TelephoneNumber(), mailtools::IDS_LABEL_HOME2},
                {contact->GetHomeTelephoneNumber(), mailtools::IDS_LABEL_HOME}};
            // Each filled number overwrites the one before, so the last filled row wins and the
            // order of the table is the priority. With a mobile and a home number, mode 0 ends
            // with the home number and the name "Ann (home phone number)".
            for (const auto& [tel, label] : tels) {
                if (tel.empty())
                    continue;
                entry->SetTel(tel);
                entry->SetName(mode == 0 ? fullName + " " + LoadStringId(label) : fullName);
            }
            if (entry->GetName().empty())
                entry->SetName(LoadStringId(mailtools::IDS_ADDR_NO_NAME));
            m_importNotice.Add(Cp932ToQString(entry->GetName()), contact->GetFoldedChars());
            Add(std::move(entry));
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool CAddressBook::ExportOutlook(QWidget* parent)
{
    try {
        // The folder is read into a temporary book in mode 1, because the labels of mode 0 would
        // make the names differ from those in m_entries.
        CAddressBook existing;
        if (!existing.ImportOutlook(1, parent))
            return false;
        const auto items = AddrOutlookContacts();
        if (!items)
            return false;
        for (const auto& e : m_entries) {
            auto contact = items->Add(kOlContactItem);
            if (!contact)
                return false;
            if (existing.Contains(*e))
                continue;
            contact->SetFullName(e->GetName());
            contact->SetEmail1Address(e->GetEmail());
            contact->SetHomeTelephoneNumber(e->GetTel());
            contact->Save();
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
