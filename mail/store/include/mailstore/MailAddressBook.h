#pragma once
// What a mail record needs of the address book.

#include <string>

class IMailAddressBook {
public:
    virtual ~IMailAddressBook() = default;
    // Maximum number of characters the entry with this e-mail address receives; 0 or less
    // when the entry sets no limit or no entry has the address.
    virtual int GetMaxReceiveChars(const std::string& emailAddress) const = 0;
};
