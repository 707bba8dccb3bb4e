/*
 * Keeps the program's language as a numeric id, taken from the system locale unless a stored menu
 * choice replaces it. Start sets the id and the Australian spelling together and silently;
 * SetLangId changes the id alone and announces it, so the spelling stays as it was at the start. A
 * stored id counts only if MenuChoices offers it.
 */
#include "ui/UiLanguage.h"

#include "core/Profile.h"

#include <QtCore/QLocale>

#include <algorithm>

namespace {

// The sublanguage sits above the low ten bits: primary 0x09 with sub 3 gives 3072 + 9 = 3081,
// Australian English.
constexpr unsigned MakeLangId(unsigned primary, unsigned sub) { return (sub << 10) | primary; }

struct TerritoryEntry {
    QLocale::Territory territory;
    unsigned sub;
};

// English: the spelling and the support links depend on the exact country.
constexpr TerritoryEntry kEnglish[] = {
    {QLocale::UnitedStates, 1}, {QLocale::UnitedKingdom, 2}, {QLocale::Australia, 3},
    {QLocale::Canada, 4},       {QLocale::NewZealand, 5},    {QLocale::Ireland, 6},
};

struct LanguageEntry {
    QLocale::Language language;
    unsigned primary;
};

// Other languages by their primary id with the default sublanguage.
constexpr LanguageEntry kLanguages[] = {
    {QLocale::Japanese, 0x11}, {QLocale::Korean, 0x12},     {QLocale::German, 0x07},
    {QLocale::French, 0x0C},   {QLocale::Italian, 0x10},    {QLocale::Spanish, 0x0A},
    {QLocale::Dutch, 0x13},    {QLocale::Swedish, 0x1D},    {QLocale::Danish, 0x06},
    {QLocale::Finnish, 0x0B},  {QLocale::Russian, 0x19},    {QLocale::Polish, 0x15},
    {QLocale::Czech, 0x05},    {QLocale::Hungarian, 0x0E},  {QLocale::Greek, 0x08},
    {QLocale::Turkish, 0x1F},  {QLocale::Thai, 0x1E},
};

} // namespace

CUiLanguage& CUiLanguage::Instance()
{
    static CUiLanguage instance;
    return instance;
}

CUiLanguage::CUiLanguage()
{
    ResetForTest();
}

// Returns 0 for a language in none of the tables. English, Chinese and Portuguese are handled
// first because their sublanguage depends on the territory or script.
unsigned CUiLanguage::LangIdFromLocale(const QLocale& locale)
{
    const QLocale::Language language = locale.language();
    const QLocale::Territory territory = locale.territory();
    if (language == QLocale::C)
        return EnglishUS;
    if (language == QLocale::English) {
        for (const TerritoryEntry& e : kEnglish)
            if (e.territory == territory)
                return MakeLangId(0x09, e.sub);
        return MakeLangId(0x09, 0);  // English, no country
    }
    if (language == QLocale::Chinese) {
        // The script or the territory is enough to choose traditional: the result is 1028 for
        // traditional and 2052 for simplified.
        const bool traditional = locale.script() == QLocale::TraditionalHanScript ||
                                 territory == QLocale::Taiwan || territory == QLocale::HongKong;
        return MakeLangId(0x04, traditional ? 1 : 2);
    }
    // Brazil gives 1046; any other territory gets the id of Portugal, 2070.
    if (language == QLocale::Portuguese)
        return MakeLangId(0x16, territory == QLocale::Brazil ? 1 : 2);
    for (const LanguageEntry& e : kLanguages)
        if (e.language == language)
            return MakeLangId(e.primary, 1);
    // No match; callers receive 0 rather than a substitute language.
    return 0;
}

void CUiLanguage::SetLangId(unsigned id)
{
    // Setting the current id again emits nothing, so listeners are not run for no change.
    if (id == m_langId)
        return;
    m_langId = id;
    Q_EMIT changed(id);
}

bool CUiLanguage::AustralianSpelling() const
{
    // The override wins while it holds a value, even when that value is false.
    return m_australianOverride.value_or(m_australian);
}

std::span<const CUiLanguage::MenuChoice> CUiLanguage::MenuChoices()
{
    // Only languages whose strings the programs hold: English and its Australian spelling.
    static constexpr MenuChoice choices[] = {
        {EnglishUS, "English (United States)"},
        {EnglishAustralia, "English (Australia)"},
    };
    return choices;
}

std::optional<unsigned> CUiLanguage::StoredChoice(const CProfile& profile)
{
    // The default 0 is not among the choices, so a missing entry ends as no choice.
    const int stored = profile.GetProfileInt(kProfileSection, kProfileValue, 0);
    const auto choices = MenuChoices();
    const bool offered = std::any_of(choices.begin(), choices.end(), [&](const MenuChoice& c) {
        return static_cast<int>(c.id) == stored;
    });
    if (!offered)
        return std::nullopt;
    return static_cast<unsigned>(stored);
}

// Without a usable stored choice the language and spelling already set are kept.
void CUiLanguage::StartWithStoredChoice(const CProfile& profile)
{
    if (const auto id = StoredChoice(profile))
        Start(*id);
}

void CUiLanguage::Start(unsigned id)
{
    m_langId = id;
    m_australian = m_langId == EnglishAustralia;
}

void CUiLanguage::ResetForTest(std::optional<unsigned> id)
{
    // No id means the system's language; Start also recomputes the spelling, and the override is
    // dropped afterwards.
    Start(id.value_or(LangIdFromLocale(QLocale::system())));
    m_australianOverride.reset();
}

void CUiLanguage::OverrideAustralianSpelling(std::optional<bool> on)
{
    m_australianOverride = on;
}
