#pragma once
// The reader of another product's mail store (Lumetta). Its file format is not ours to know,
// so the reader finds no store: ReadMail fails. The import through the main window reads a
// reader from Create, which tests replace with a scripted one.
//
// Texts are CP932. A pass delivers the received mails, the other the sent ones; each mail
// names its folder by index (0: the pass's system box, Inbox or Outbox; otherwise the
// folder of that index among the pass's folders, 1-based).

#include <array>
#include <functional>
#include <memory>
#include <string>

class CLumettaReader {
public:
    struct Mail {
        std::string sender;
        std::string recipient;
        std::array<std::string, 6> moreAddresses;  // further recipients (sent mails)
        std::string subject;
        std::string body;
        bool read = false;
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        int folder = 0;
    };

    CLumettaReader() = default;
    virtual ~CLumettaReader() = default;
    CLumettaReader(const CLumettaReader&) = delete;
    CLumettaReader& operator=(const CLumettaReader&) = delete;

    // Opens the store; false when there is none (always, for this reader).
    virtual bool ReadMail() { return false; }
    // Folders of the received and sent passes.
    virtual int GetFolderReciveCount() const { return 0; }
    virtual int GetFolderSendCount() const { return 0; }
    // The folder's name at index (0-based); false out of range.
    virtual bool GetFolderReciveData(int index, std::string& name) const;
    virtual bool GetFolderSendData(int index, std::string& name) const;
    // The next mail of the pass; false when the pass has no more.
    virtual bool GetMailReciveData(Mail& mail);
    virtual bool GetMailSendData(Mail& mail);

    // A reader as the import makes it; tests install a factory (null restores the default).
    using Factory = std::function<std::unique_ptr<CLumettaReader>()>;
    static Factory SetFactory(Factory factory);
    static std::unique_ptr<CLumettaReader> Create();
};
