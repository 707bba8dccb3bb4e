#pragma once
// The user-interface language as a language id (1033 English (United States), 3081 English
// (Australia), 1041 Japanese, ...). It starts from the system locale and may be changed
// while the program runs (the language menu); windows connect to changed() to follow.
// The English (Australia) spelling choice ("Colour") is fixed from the starting language
// when first asked and does not follow later changes.

#include <QtCore/QObject>
#include <optional>

class QLocale;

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

    // Tests: start again from the system locale (or from id), and force the spelling choice
    // (nullopt goes back to the starting language's).
    void ResetForTest(std::optional<unsigned> id = std::nullopt);
    void OverrideAustralianSpelling(std::optional<bool> on);

Q_SIGNALS:
    void changed(unsigned langId);

private:
    CUiLanguage();

    unsigned m_langId = 0;
    bool m_australian = false;
    std::optional<bool> m_australianOverride;
};
