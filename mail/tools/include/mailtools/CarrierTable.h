#pragma once
// The fixed table of mobile carriers, each with the phone models of the application's
// capability table and their display and mail limits. Every address book owns one.

#include <memory>
#include <string>
#include <vector>

class CPhoneInfo;

struct CCarrierKey {
    int m_nId = -1;
    int m_nSubId = -1;
    bool operator==(const CCarrierKey&) const = default;
};

struct CCarrierModel {
    int m_nCarrier = -1;       // carrier id of the owning row (0-3), -1 for the fallback model
    std::string m_strName;
    int m_nDispCols = 16;      // one-byte characters per display line
    int m_nDispRows = 8;       // display lines
    int m_nMaxMail = -1;       // -1: no limit
    int m_nMaxSubject = -1;    // -1: no limit
};

struct CCarrierEntry {
    CCarrierKey m_key;
    std::string m_strName;     // display name
    std::string m_strDomain;   // mail-domain pattern, '?' any one character
    const std::vector<CCarrierModel>* m_pModels = nullptr;  // owned by the table
    int GetModelCount() const { return m_pModels ? int(m_pModels->size()) : 0; }
};

class CCarrierTable {
public:
    static constexpr int kRowCount = 5;

    // Models from the application's capability table (CPhoneInfo::Current; none when unset).
    CCarrierTable();
    explicit CCarrierTable(const CPhoneInfo* phoneInfo);
    CCarrierTable(const CCarrierTable&) = delete;
    CCarrierTable& operator=(const CCarrierTable&) = delete;

    // Appends the five row keys in row order; returns 5.
    int GetCarrierKeys(std::vector<CCarrierKey>& keys) const;
    // Display name of the row with this key; empty when none.
    std::string GetCarrierName(const CCarrierKey& key) const;
    // Null key or carrier -1: one empty name, 1. No row: nothing, 0. Else the row's models.
    int GetModelNames(const CCarrierKey* key, std::vector<std::string>& names) const;
    // The row's model of exactly that name, else the fallback model; never null.
    const CCarrierModel* FindModel(const CCarrierKey* key, const std::string& modelName) const;

    const CCarrierEntry& GetRow(int i) const { return m_rows.at(size_t(i)); }
    const CCarrierModel& GetFallbackModel() const { return m_fallback[0]; }

private:
    const CCarrierEntry* FindRow(const CCarrierKey& key) const;

    std::vector<CCarrierModel> m_models[4];   // by carrier id: DoCoMo, JPhone, Tuka, Au
    std::vector<CCarrierModel> m_fallback;
    std::vector<CCarrierEntry> m_rows;
};

// Texts of the table.
enum : unsigned {
    IDS_CARRIER_AU = 10028,
    IDS_CARRIER_DOCOMO = 10029,
    IDS_CARRIER_JPHONE = 10030,
    IDS_CARRIER_TUKA = 10031,
    IDS_CARRIER_UNKNOWN = 10130,
};
