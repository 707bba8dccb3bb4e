#pragma once
// The phone-model and phone-maker tables every program carries, and their lookups.
// Lookups scan from the first row and take the first match; none allocates.

#include <cstdint>
#include <span>

struct PhoneModelEntry {
    int32_t id;        // PHONE_ID: maker base id + running number, or a pseudo-model
    const char* name;  // display name
    int32_t extra;     // -1 in every row
    const char* key;   // model key: letters, digits, '_'
};

struct PhoneMakerEntry {
    int32_t baseId;    // multiple of 1000
    char name[16];     // zero-padded
    char code[4];      // two capital letters, zero-padded
};
static_assert(sizeof(PhoneMakerEntry) == 24, "maker rows are 24 bytes");

// Pseudo-models.
enum : int32_t {
    PHONE_ID_NONE = 0,
    PHONE_ID_OUTLOOK = 1,
    PHONE_ID_PALM_DESKTOP = 2,
    PHONE_ID_SIM_READER = 100,
    PHONE_ID_AUTO_DETECT = 101,
    PHONE_ID_SIM_READER_PCSC = 102,
    PHONE_ID_NOT_LISTED = 103,
};

using PhoneModelTable = std::span<const PhoneModelEntry>;

// All 625 models.
PhoneModelTable GetPhoneModelTable();
// The calendar's copy: the same without model 10019 (624 rows).
PhoneModelTable GetCalendarPhoneModelTable();
std::span<const PhoneMakerEntry> GetPhoneMakerTable();

// Over the full table.
const char* GetPhoneModelName(int id);           // null when no row has the id
const char* GetPhoneModelKey(int id);            // null when no row has the id
int GetPhoneModelExtra(int id);                  // -1 when no row has the id
int GetPhoneModelIdByName(const char* name);     // exact, case counts; 0 for null or no match
int GetPhoneModelIdByKey(const char* key);       // exact, case counts; 0 for null or no match
// Over a given table (the calendar passes its copy).
const char* GetPhoneModelName(PhoneModelTable table, int id);
const char* GetPhoneModelKey(PhoneModelTable table, int id);
int GetPhoneModelExtra(PhoneModelTable table, int id);
int GetPhoneModelIdByName(PhoneModelTable table, const char* name);
int GetPhoneModelIdByKey(PhoneModelTable table, const char* key);

// id / 1000 * 1000; pseudo-models give 0, which no maker has.
int GetPhoneMakerBase(int id);
const char* GetPhoneMakerName(int baseId);       // null when no row has the base id
const char* GetPhoneMakerCode(int baseId);       // null when no row has the base id
int GetPhoneMakerId(const char* name);           // exact; 0 for null, empty or no match
