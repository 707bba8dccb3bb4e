#pragma once
// The desktop address book: a folder of contact cards (vxext/ContactCards.h), by default
// DataFolder()/AddressBook, or the folder the profile value [WAB] "DLLPath" names.

#include <string>

class CAddressBook;
class CProfile;

// The address book folder, created when missing; "" when it cannot be read or created.
std::string LoadWabLibrary(const CProfile* profile = nullptr);

class CWabLoader {
public:
    explicit CWabLoader(CAddressBook& book, const CProfile* profile = nullptr);
    virtual ~CWabLoader();
    CWabLoader(const CWabLoader&) = delete;
    CWabLoader& operator=(const CWabLoader&) = delete;

    bool Open();
    // Adds a book entry for each readable contact card; groups are skipped.
    bool ImportContents();
    // A new card for each book entry; false when any card could not be written.
    bool ExportEntries();

private:
    CAddressBook& m_book;
    const CProfile* m_pProfile;
    std::string m_folder;  // the opened "library"; "" until Open succeeds
};
