#pragma once
// The mail program's table of phone models per carrier ("MailInfo.dat" in the "Mail"
// sub-folder of the program folder): display size in one-byte characters and the longest
// mail and subject each model takes.

#include <string>
#include <vector>

class CMailInfoItem {
public:
    std::string m_strPhoneName;
    std::string m_strCarrierName;
    int m_nFontCountX = 0;   // one-byte characters per display line
    int m_nFontCountY = 0;   // display lines
    int m_nMaxMail = 0;      // -1: no limit
    int m_nMaxSubject = 0;   // -1: no limit
};

class CPhoneInfo {
public:
    // The carrier keys, compared exactly.
    static constexpr const char* kCarriers[4] = {"DoCoMo", "JPhone", "Tuka", "Au"};

    CPhoneInfo() { Clear(); }

    // Reads ProgramFolder()/Mail/MailInfo.dat. Every carrier list ends with the catch-all
    // model; false (catch-all models only) when the file is missing or has no header line.
    bool Load();
    bool LoadFromPath(const std::string& path);
    // Same on the file's text.
    bool LoadFromText(const std::string& text);

    int GetModelCount(const std::string& carrier) const;
    // Null for another carrier or an index outside the list; the row stays the table's.
    const CMailInfoItem* GetModel(const std::string& carrier, int index) const;
    void Clear();

    int GetMaxFontCountX() const { return m_nMaxX; }
    int GetMaxFontCountY() const { return m_nMaxY; }
    int GetMinFontCountX() const { return m_nMinX; }
    int GetMinFontCountY() const { return m_nMinY; }

    // The application's table, which address books copy their models from (null: none).
    static const CPhoneInfo* Current();
    static void SetCurrent(const CPhoneInfo* table);

private:
    std::vector<CMailInfoItem>* ListOf(const std::string& carrier);
    const std::vector<CMailInfoItem>* ListOf(const std::string& carrier) const;
    void Finish();  // sort, catch-all models, extents

    std::vector<CMailInfoItem> m_lists[4];
    int m_nMaxX = 1, m_nMaxY = 1, m_nMinX = 100, m_nMinY = 100;
};
