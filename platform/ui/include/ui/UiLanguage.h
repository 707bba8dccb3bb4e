#pragma once
// The user-interface language as a language id (1033 English (United States), 3081 English
// (Australia), 1041 Japanese, ...). It starts from the choice the language menu stored in the
// program's profile, else from the system locale; windows connect to changed() to follow a
// change made while the program runs.
// The English (Australia) spelling choice ("Colour") is fixed from the starting language
// when first asked and does not follow later changes.

#include <QtCore/QObject>
#include <optional>
#include <span>
#include <string>

class CProfile;
class QLocale;
class QMenuBar;

class CUiLanguage : public QObject {
    Q_OBJECT
public:
    enum : unsigned { EnglishUS = 1033, EnglishAustralia = 3081, Japanese = 1041 };

    static CUiLanguage& Instance();
    // Language id of locale; 0 (neutral) for a language this table does not know.
    static unsigned LangIdFromLocale(const QLocale& locale);

    unsigned LangId() const { return m_langId; }
    // Emits changed() when id differs from the current language.
    void SetLangId(unsigned id);
    bool IsUsEnglish() const { return m_langId == EnglishUS; }

    bool AustralianSpelling() const;

    // The languages the language menu offers, in menu order: those whose strings exist.
    struct MenuChoice {
        unsigned id;
        const char* text;
    };
    static std::span<const MenuChoice> MenuChoices();
    // Where the menu keeps its choice: an integer language id in the program's profile.
    static constexpr const char* kProfileSection = "Language";
    static constexpr const char* kProfileValue = "LangId";
    // Told after a new choice was stored: the running program keeps its language.
    static constexpr const char* kNextStartMessage =
        "The new language takes effect the next time you start the program.";
    static constexpr const char* kStoreFailedMessage = "The language setting could not be saved.";

    // The stored choice; nullopt when none is stored or the value is not one of MenuChoices().
    static std::optional<unsigned> StoredChoice(const CProfile& profile);
    // Starts in the stored choice (current and starting language); without one nothing changes.
    void StartWithStoredChoice(const CProfile& profile);
    // The "&Language" popup inserted before the top menu at position (at the end when out of
    // range). It marks the stored choice, else the current language when offered, else English
    // (United States), whose strings a language without its own shows; choosing an item stores it
    // in the profile of programName and, when it differs from the running language, says it
    // applies from the next start.
    static void AddLanguageMenu(QMenuBar* bar, int position, const std::string& programName);

    // Tests: start again from the system locale (or from id), and force the spelling choice
    // (nullopt goes back to the starting language's).
    void ResetForTest(std::optional<unsigned> id = std::nullopt);
    void OverrideAustralianSpelling(std::optional<bool> on);

Q_SIGNALS:
    void changed(unsigned langId);

private:
    CUiLanguage();
    void Start(unsigned id);

    unsigned m_langId = 0;
    bool m_australian = false;
    std::optional<bool> m_australianOverride;
};
