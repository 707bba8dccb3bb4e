/*
 * Looks up phone models and makers by linear search over tables, in both directions: id to name,
 * key or extra value, and name or key back to id. The first matching row wins. A miss gives
 * nullptr for strings, 0 for ids and -1 for the extra value. The overloads without a table
 * argument search the table from GetPhoneModelTable.
 */
#include "common/PhoneTables.h"

#include <cstring>

namespace {

const PhoneModelEntry* FindById(PhoneModelTable table, int id) {
    for (const auto& row : table)
        if (row.id == id)
            return &row;
    return nullptr;
}

const PhoneMakerEntry* FindMaker(int baseId) {
    for (const auto& row : GetPhoneMakerTable())
        if (row.baseId == baseId)
            return &row;
    return nullptr;
}

} // namespace

const char* GetPhoneModelName(PhoneModelTable table, int id) {
    const auto* row = FindById(table, id);
    return row ? row->name : nullptr;
}

const char* GetPhoneModelKey(PhoneModelTable table, int id) {
    const auto* row = FindById(table, id);
    return row ? row->key : nullptr;
}

int GetPhoneModelExtra(PhoneModelTable table, int id) {
    const auto* row = FindById(table, id);
    return row ? row->extra : -1;
}

int GetPhoneModelIdByName(PhoneModelTable table, const char* name) {
    if (!name)
        return 0;
    // The match is exact and case-sensitive, and strcmp needs a non-null name in each row up to
    // the match.
    for (const auto& row : table)
        if (std::strcmp(row.name, name) == 0)
            return row.id;
    return 0;
}

int GetPhoneModelIdByKey(PhoneModelTable table, const char* key) {
    if (!key)
        return 0;
    for (const auto& row : table)
        if (std::strcmp(row.key, key) == 0)
            return row.id;
    return 0;
}

const char* GetPhoneModelName(int id) { return GetPhoneModelName(GetPhoneModelTable(), id); }
const char* GetPhoneModelKey(int id) { return GetPhoneModelKey(GetPhoneModelTable(), id); }
int GetPhoneModelExtra(int id) { return GetPhoneModelExtra(GetPhoneModelTable(), id); }
int GetPhoneModelIdByName(const char* name) { return GetPhoneModelIdByName(GetPhoneModelTable(), name); }
int GetPhoneModelIdByKey(const char* key) { return GetPhoneModelIdByKey(GetPhoneModelTable(), key); }

int GetPhoneMakerBase(int id) {
    // Integer division drops the last three digits: 3012 gives 3000, and 999 gives 0.
    return id / 1000 * 1000;
}

const char* GetPhoneMakerName(int baseId) {
    const auto* row = FindMaker(baseId);
    return row ? row->name : nullptr;
}

const char* GetPhoneMakerCode(int baseId) {
    const auto* row = FindMaker(baseId);
    return row ? row->code : nullptr;
}

int GetPhoneMakerId(const char* name) {
    if (!name || !*name)
        return 0;
    // The compare stays within sizeof row.name; the length test refuses a longer name that merely
    // begins like a full field.
    for (const auto& row : GetPhoneMakerTable())
        if (std::strncmp(row.name, name, sizeof row.name) == 0 && std::strlen(name) < sizeof row.name)
            return row.baseId;
    return 0;
}
