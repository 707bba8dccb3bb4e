/*
 * Builds a fixed table of carrier rows, with phone models taken from the capability data, and
 * answers lookups by key for names, model lists and single models. All of it is filled in the
 * constructor. The rows hold pointers to m_models and m_fallback in the same object, so those must
 * stay in place as long as the rows are used.
 */
#include "mailtools/CarrierTable.h"

#include "mailstore/PhoneInfo.h"

#include "core/StringTable.h"
#include "ui/WaitCursor.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>

namespace {

// Text of a string id, or the built-in text when the program's table lacks it.
std::string Text(unsigned id, const char* builtIn)
{
    const std::string& s = LoadStringId(id);
    return s.empty() ? std::string(builtIn) : s;
}

} // namespace

CCarrierTable::CCarrierTable() : CCarrierTable(CPhoneInfo::Current()) {}

CCarrierTable::CCarrierTable(const CPhoneInfo* phoneInfo)
{
    CWaitCursor wait;
    // The capability table's keys stand in carrier-id order.
    if (phoneInfo) {
        for (int id = 0; id < 4; ++id) {
            const char* carrier = CPhoneInfo::kCarriers[id];
            const int count = phoneInfo->GetModelCount(carrier);
            for (int i = 0; i < count; ++i) {
                const CMailInfoItem* item = phoneInfo->GetModel(carrier, i);
                if (!item)
                    continue;
                m_models[id].push_back({id, item->m_strPhoneName, item->m_nFontCountX, item->m_nFontCountY,
                                        item->m_nMaxMail, item->m_nMaxSubject});
            }
        }
    }
    m_fallback.push_back(CCarrierModel{});

    // An empty list becomes a null pointer, which is why readers of m_pModels test it first.
    auto models = [this](int id) { return m_models[id].empty() ? nullptr : &m_models[id]; };
    // Rows stand in the id order 0, 2, 3, 1, -1, so a row's position is not its carrier id and
    // FindRow has to compare keys.
    m_rows = {
        {{0, -1}, Text(IDS_CARRIER_DOCOMO, "NTT DoCoMo"), "docomo.ne.jp", models(0)},
        {{2, -1}, Text(IDS_CARRIER_TUKA, "Tu-Ka"), "??.ezweb.ne.jp", models(2)},
        {{3, -1}, Text(IDS_CARRIER_AU, "au"), "ezweb.ne.jp", models(3)},
        {{1, -1}, Text(IDS_CARRIER_JPHONE, "J-PHONE"), "jp-?.ne.jp", models(1)},
        {{-1, -1}, Text(IDS_CARRIER_UNKNOWN, "Unknown carrier name"), "", &m_fallback},
    };
}

int CCarrierTable::GetCarrierKeys(std::vector<CCarrierKey>& keys) const
{
    for (const auto& row : m_rows)
        keys.push_back(row.m_key);
    return kRowCount;
}

const CCarrierEntry* CCarrierTable::FindRow(const CCarrierKey& key) const
{
    for (const auto& row : m_rows)
        if (row.m_key.m_nId == key.m_nId && row.m_key.m_nSubId == key.m_nSubId)
            return &row;
    return nullptr;
}

std::string CCarrierTable::GetCarrierName(const CCarrierKey& key) const
{
    const CCarrierEntry* row = FindRow(key);
    return row ? row->m_strName : std::string();
}

// Names are appended and the vector is not cleared. A null key or id -1 adds one empty name and
// returns 1; a key without a row adds nothing and returns 0.
int CCarrierTable::GetModelNames(const CCarrierKey* key, std::vector<std::string>& names) const
{
    if (!key || key->m_nId == -1) {
        names.emplace_back();
        return 1;
    }
    const CCarrierEntry* row = FindRow(*key);
    if (!row)
        return 0;
    if (row->m_pModels)
        for (const auto& m : *row->m_pModels)
            names.push_back(m.m_strName);
    return row->GetModelCount();
}

// The result is never null: a null key, an unknown carrier or a name without an exact match gives
// the fallback model. The pointer belongs to this table.
const CCarrierModel* CCarrierTable::FindModel(const CCarrierKey* key, const std::string& modelName) const
{
    const CCarrierEntry* row = key ? FindRow(*key) : nullptr;
    if (row && row->m_pModels)
        for (const auto& m : *row->m_pModels)
            if (m.m_strName == modelName)
                return &m;
    return &m_fallback[0];
}
