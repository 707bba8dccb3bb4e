#pragma once
// The mail program's address book and its file "~Sys~Address.kad".
//
// File: a 128-byte signature ("VelantrixMailToolDataFile" padded with zero bytes), the
// version (402 written, 300-402 read), the entry count and the entries; integers are 32-bit
// little-endian, texts archive strings. Fields by version:
//   all:    sequence number, name, [reading: > 300], telephone, e-mail, memo
//   > 300:  carrier id, carrier sub id, model name, display columns, display rows
//   > 401:  maximum received characters, flag
// Missing fields take: reading "", carrier -1/-1, model "", display 0 x 0, maximum -1, flag 0.

#include "mailtools/AddressExchange.h"
#include "mailtools/CarrierTable.h"

#include "mailstore/MailAddressBook.h"
#include "ui/Cp932Text.h"

#include <memory>
#include <string>
#include <vector>

class CArchive;
class QWidget;

class CAddressEntry {
public:
    CAddressEntry() = default;
    CAddressEntry(int seqNo, std::string name, std::string reading, std::string tel, std::string email,
                  std::string memo, CCarrierKey carrier, std::string model, int dispCols, int dispRows,
                  int maxRecvChars, int flag);

    int GetSeqNo() const { return m_nSeqNo; }
    std::string GetName() const { return m_strName; }
    std::string GetReading() const { return m_strReading; }
    std::string GetTel() const { return m_strTel; }
    std::string GetEmail() const { return m_strEmail; }
    std::string GetMemo() const { return m_strMemo; }
    CCarrierKey GetCarrier() const { return m_carrier; }
    std::string GetModel() const { return m_strModel; }
    int GetDispCols() const { return m_nDispCols; }
    int GetDispRows() const { return m_nDispRows; }
    // 0 or below: no limit.
    int GetMaxRecvChars() const { return m_nMaxRecvChars; }
    // 1 for entries made in the entry sheet, 0 for imported ones.
    int GetFlag() const { return m_nFlag; }

    void SetSeqNo(int v) { m_nSeqNo = v; }
    void SetName(std::string v) { m_strName = std::move(v); }
    void SetReading(std::string v) { m_strReading = std::move(v); }
    void SetTel(std::string v) { m_strTel = std::move(v); }
    void SetEmail(std::string v) { m_strEmail = std::move(v); }
    void SetMemo(std::string v) { m_strMemo = std::move(v); }
    void SetCarrier(CCarrierKey v) { m_carrier = v; }
    void SetModel(std::string v) { m_strModel = std::move(v); }
    void SetDisplay(int cols, int rows) { m_nDispCols = cols; m_nDispRows = rows; }
    void SetMaxRecvChars(int v) { m_nMaxRecvChars = v; }
    void SetFlag(int v) { m_nFlag = v; }

    bool operator==(const CAddressEntry&) const = default;

private:
    int m_nSeqNo = 0;
    std::string m_strName;
    std::string m_strReading;
    std::string m_strTel;
    std::string m_strEmail;
    std::string m_strMemo;
    CCarrierKey m_carrier;
    std::string m_strModel;
    int m_nDispCols = 0;
    int m_nDispRows = 0;
    int m_nMaxRecvChars = -1;
    int m_nFlag = 0;
};

class CAddressBook : public IMailAddressBook {
public:
    static constexpr const char* kSignature = "VelantrixMailToolDataFile";
    static constexpr size_t kSignatureSize = 128;
    static constexpr int32_t kVersion = 402;
    static constexpr int32_t kOldestVersion = 300;
    static constexpr const char* kFileName = "~Sys~Address.kad";

    CAddressBook();
    CAddressBook(const CAddressBook& other);
    CAddressBook& operator=(const CAddressBook& other);
    ~CAddressBook() override;

    // No path: the mail data folder's "~Sys~Address.kad", read when it exists (a missing file
    // leaves the book empty and valid). A path names a phone-book program file imported with
    // ImportPhoneBook; when that fails the book is marked not loaded. Returns the valid flag.
    int Load(const char* path = nullptr, QWidget* parent = nullptr);
    // Imports a phone-book program file through its registered server (PhoneBookServer.h,
    // PhoneBookDriver.h), with a progress window over parent. True when the file was read, also
    // when Cancel stopped it part-way (entries so far stay); false with the last error text set
    // (not registered, failed to launch, cannot open the file), or false when the server failed
    // during the reading.
    bool ImportPhoneBook(const std::string& path, QWidget* parent = nullptr);
    // Exchange with the desktop address book (WabLoader.h): true when it opened and the pass
    // ran through (export: every card written). Entries added before a failure stay.
    bool ImportWab(QWidget* parent = nullptr);
    bool ExportWab(QWidget* parent = nullptr);
    // The Outlook store's contacts (vxext/OutlookAutomation.h). Mode 0 labels names with the
    // telephone kind and sets the memo; mode 1 (the export's comparison copy) does neither.
    // False without a store or when a contact cannot be read (entries so far stay).
    bool ImportOutlook(int mode, QWidget* parent = nullptr);
    // Adds a contact for each entry the store's contacts (read in mode 1) do not hold.
    bool ExportOutlook(QWidget* parent = nullptr);
    // vCard files (AddressExchange.h). Import: false when the file cannot be read or begins
    // no card (cards read stay); what was not added or left out is in GetVCardReport(). Export: false when the file could
    // not be written (the old file then stays whole). On false *reason (UTF-8) says why: the
    // system's text, or what was wrong with the file.
    bool ImportVCard(const std::string& path, std::string* reason = nullptr);
    bool ExportVCard(const std::string& path, std::string* reason = nullptr);
    // Adds one card's entry (memo "vCard"); false when it has neither name nor e-mail, or the
    // duplicate rule refuses it.
    bool AddVCardEntry(const std::string& name, const std::string& tel, const std::string& email,
                       const std::string& memo);
    // Appends the entries of an address-book file; false (entries read so far kept) when it
    // cannot be opened or read.
    bool LoadFile(const std::string& path);
    // Writes the book atomically to path (none: the remembered path); false when the file
    // could not be written, and the old file then stays whole.
    bool Save(const char* path = nullptr);
    // The save at exit. When the book's own load failed (loadOk false), the damaged file is
    // first kept aside beside it (KeepAside); false, and nothing written, when that fails.
    bool SaveAtExit(bool loadOk);
    // Renames path to a new name beside it: ".bak" added, or ".<n>.bak" when taken. Returns
    // the new path, or "" when the file could not be renamed.
    static std::string KeepAside(const std::string& path);

    // Reads or writes the file format; reading appends and raises the archive exception
    // (bad index: signature, bad schema: version, end of file: short data).
    void Serialize(CArchive& ar);

    // Takes the entry over; -1 (entry deleted) when the duplicate rule rejects it.
    int Add(std::unique_ptr<CAddressEntry> entry);
    int AddNew(const std::string& name, const std::string& tel, const std::string& email, const std::string& memo);
    bool Delete(const CAddressEntry* entry);
    int IndexOf(const CAddressEntry* entry) const;
    const CAddressEntry* FindByEmail(const std::string& email) const;
    bool Contains(const CAddressEntry& entry) const;
    int GetNextSeqNo() const;

    int GetCount() const { return int(m_entries.size()); }
    CAddressEntry* GetAt(int i) const { return m_entries.at(size_t(i)).get(); }
    int IsValid() const { return m_nValid; }
    void SetInvalid() { m_nValid = 0; }
    // UTF-8, so a file name shows as the file system spells it.
    const std::string& GetLastError() const { return m_strLastError; }
    void SetLastError(std::string text) { m_strLastError = std::move(text); }
    const std::string& GetFilePath() const { return m_strFilePath; }
    const CCarrierTable& GetCarrierTable() const { return *m_pCarriers; }

    // What the last import (phone book, desktop book, Outlook, vCard) changed to fit the code
    // page: a line per entry with the characters replaced; empty when nothing was.
    const vxtext::FoldNotice& GetImportNotice() const { return m_importNotice; }
    vxtext::FoldNotice& ImportNotice() { return m_importNotice; }
    // What the last vCard import did not add or left out, and why.
    const mailtools::VCardImportReport& GetVCardReport() const { return m_vcardReport; }

    // IMailAddressBook: the limit of the first entry with that e-mail address.
    int GetMaxReceiveChars(const std::string& emailAddress) const override;

private:
    void CopyEntries(const CAddressBook& other);

    int m_nValid = 1;
    std::string m_strLastError;
    std::string m_strFilePath;
    std::vector<std::unique_ptr<CAddressEntry>> m_entries;
    std::unique_ptr<CCarrierTable> m_pCarriers;
    vxtext::FoldNotice m_importNotice;
    mailtools::VCardImportReport m_vcardReport;
};
