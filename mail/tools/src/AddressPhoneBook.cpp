// The phone-book program import: the registered server is started and read record by record.
#include "mailtools/AddressBook.h"
#include "mailtools/AddressExchange.h"
#include "mailtools/PhoneBookDriver.h"
#include "mailtools/PhoneBookServer.h"

#include "mailstore/ProgressDlg.h"

#include "core/CodePage.h"
#include "core/FileError.h"
#include "core/StringTable.h"
#include "ui/QtText.h"
#include "ui/WaitCursor.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace {

// Counts the server reports, bounded: a negative count is 0.
constexpr long kPhoneBookMaxRecords = 100000;
constexpr long kPhoneBookMaxValues = 1000;
long PhoneBookBoundedCount(long n, long limit) { return std::clamp(n, 0L, limit); }

// Why a readable file did not open: the phone-book program gives no reason of its own.
constexpr const char* kPhoneBookRefused = "the phone book program cannot read this file";

// "Unable to open phone book file." in UTF-8, for the last error.
std::string NoOpenText() { return cp932::ToUtf8(LoadStringId(mailtools::IDS_PHONEBOOK_NO_OPEN)); }

void PhoneBookToFront(QWidget* parent)
{
    if (parent) {
        parent->raise();
        parent->activateWindow();
    }
}

} // namespace

bool CAddressBook::ImportPhoneBook(const std::string& path, QWidget* parent)
{
    try {
        const std::string command = mailtools::FindPhoneBookServer();
        if (command.empty()) {
            SetLastError(cp932::ToUtf8(LoadStringId(mailtools::IDS_PHONEBOOK_NOT_REGISTERED)));
            return false;
        }
        CWaitCursor wait;
        mailtools::CPhoneBookDocDriver driver;
        if (!driver.CreateDispatch(command)) {
            SetLastError(cp932::ToUtf8(LoadStringId(mailtools::IDS_PHONEBOOK_NO_LAUNCH)));
            return false;
        }
        if (driver.Open(path) == 0) {
            PhoneBookToFront(parent);
            // The system's reason when the file cannot be read, else the program refused it.
            std::string reason = vxfs::ReadFailureReason(path);
            if (reason.empty())
                reason = kPhoneBookRefused;
            SetLastError(vxfs::FileErrorTextUtf8(NoOpenText(), path, reason));
            return false;
        }
        const long records = PhoneBookBoundedCount(driver.GetRecordCount(), kPhoneBookMaxRecords);
        const long tels = PhoneBookBoundedCount(driver.GetFieldCount("TelNo"), kPhoneBookMaxValues);
        const long emails = PhoneBookBoundedCount(driver.GetFieldCount("Email"), kPhoneBookMaxValues);
        m_importNotice = vxtext::FoldNotice();
        (void)driver.TakeFoldedChars();
        CProgressDlg progress(parent);
        progress.Create(int(records), parent);
        for (long i = 0; i < records; ++i) {
            if (progress.PumpMessages())
                break;
            const std::string seqNo = driver.GetFieldText(i, 0, "SeqNo");
            const std::string name = driver.GetFieldText(i, 0, "Name");
            if (!seqNo.empty() && !name.empty()) {
                const std::string memo = driver.GetFieldText(i, 0, "Memo");
                bool added = false;
                for (long k = 0; k < tels || k < emails; ++k) {
                    const std::string tel = k < tels ? driver.GetFieldText(i, k, "TelNo") : std::string();
                    const std::string email = k < emails ? driver.GetFieldText(i, k, "Email") : std::string();
                    if (!tel.empty() || !email.empty()) {
                        AddNew(name, tel, email, memo);
                        added = true;
                    }
                }
                if (!added)
                    AddNew(name, "", "", memo);
            }
            m_importNotice.Add(Cp932ToQString(name), driver.TakeFoldedChars());
            progress.SetPos(int(i));
        }
        PhoneBookToFront(parent);
        progress.DestroyWindow();
        return true;
    } catch (const std::exception& e) {
        // A message with nothing in it would say nothing: the file and what stopped the import.
        SetLastError(vxfs::FileErrorTextUtf8(NoOpenText(), path, e.what()));
    }
    return false;
}
