/*
 * Tests what a program settles as it starts: the single-instance lock, the edition, the
 * administrator check and the user interface language with its menu. Locks are tried both inside
 * this process and from a separate probe program. The language and the administrator check are
 * shared by the whole process and environment variables too, so the tests put them back; temporary
 * folders keep lock and profile files apart from real ones.
 */
#include "ui/AppStartup.h"
#include "ui/Edition.h"
#include "ui/SingleInstance.h"
#include "ui/UiLanguage.h"
#include "ui/VxUtil.h"

#include "core/FileUtil.h"
#include "core/Profile.h"
#include "ui/MessageBox.h"
#include "vxtest/DataDir.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace {

// Sets or clears an environment variable for the scope.
class ScopedEnv {
public:
    // A null value removes the variable, which is not the same as setting it to an empty string.
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Restores the earlier value, or removes the variable if it was not set before.
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; the tests pass literals.
    const char* m_name;
    // Empty if the variable was unset, which the destructor must tell apart from an empty value.
    std::optional<std::string> m_old;
};

// Runs the lock probe beside this test program; its exit code (0 got the lock, 1 refused).
int ProbeLock(const std::string& name, const std::string& folder, const char* mode = nullptr)
{
    QProcess probe;
    QStringList args{QString::fromStdString(name), QString::fromStdString(folder)};
    if (mode)
        args << mode;
    probe.start(QCoreApplication::applicationDirPath() + "/vxui_lock_probe", args);
    // -1 differs from both lock results, so a probe that fails to start or runs longer than 30
    // seconds cannot pass for either.
    if (!probe.waitForFinished(30000))
        return -1;
    return probe.exitCode();
}

// Follows one lock through its life: refused to others while held, free once its owner is
// destroyed.
TEST(SingleInstance, SecondInstanceIsRefusedUntilTheFirstEnds)
{
    CVxTempFolder folder("~VXtest");
    auto first = std::make_unique<CSingleInstance>("VelantrixRingToneMutex", folder.GetPath());
    ASSERT_TRUE(first->Acquire());
    {
        // The lock also holds between two objects of one process, not just between processes.
        CSingleInstance second("VelantrixRingToneMutex", folder.GetPath());
        EXPECT_FALSE(second.Acquire());
        EXPECT_FALSE(second.IsHeld());
    }
    EXPECT_EQ(ProbeLock("VelantrixRingToneMutex", folder.GetPath()), 1) << "another process is refused";
    // The lock file is named after the mutex, so another name in the same folder is free.
    EXPECT_EQ(ProbeLock("VelantrixMailMutex", folder.GetPath()), 0) << "other programs are not affected";

    // Destroying the holder releases the lock; there is no separate release call.
    first.reset();
    EXPECT_EQ(ProbeLock("VelantrixRingToneMutex", folder.GetPath()), 0);
    CSingleInstance third("VelantrixRingToneMutex", folder.GetPath());
    EXPECT_TRUE(third.Acquire());
}

// The probe's "crash" mode leaves a lock file whose process is gone, the case in which Acquire
// takes over an existing lock.
TEST(SingleInstance, LockLeftByACrashedInstanceIsTakenOver)
{
    CVxTempFolder folder("~VXtest");
    ASSERT_EQ(ProbeLock("VelantrixScheduleMutex", folder.GetPath(), "crash"), 0);
    CSingleInstance instance("VelantrixScheduleMutex", folder.GetPath());
    // Without this check the test could pass simply because there was no old file to take over.
    ASSERT_TRUE(vxfs::FileExists(instance.LockPath())) << "the crashed probe left its lock file";
    EXPECT_TRUE(instance.Acquire());
}

TEST(SingleInstance, StartupRefusesTheSecondAndReadsTheEdition)
{
    CVxTempFolder folder("~VXtest");
    // The folder has no product INI, so the 10 expected below can come only from the environment.
    ScopedEnv env("VX_EDITION", "10");
    CAppStartup first("VelantrixMailMutex", folder.GetPath(), folder.GetPath());
    ASSERT_TRUE(first.InitInstance());
    EXPECT_EQ(first.GetAppType(), 10);
    // Same name and folder as the first, which still holds the lock in this scope.
    CAppStartup second("VelantrixMailMutex", folder.GetPath(), folder.GetPath());
    EXPECT_FALSE(second.InitInstance());
}

// One source of the edition per field, and the number ReadEdition must give for the pair.
struct EditionCase {
    const char* name;
    const char* ini;  // null: no product INI
    const char* env;  // null: VX_EDITION unset
    int expected;
    friend void PrintTo(const EditionCase& c, std::ostream* os) { *os << c.name; }
};

class Edition : public testing::TestWithParam<EditionCase> {};

// Writes the INI only when the case has one, then reads the edition with the variable set or
// cleared as the case says.
TEST_P(Edition, FromProductIniWithEnvironmentOverride)
{
    const EditionCase& c = GetParam();
    CVxTempFolder folder("~VXtest");
    if (c.ini)
        std::ofstream(folder.FilePath(kProductIniName)) << c.ini;
    // Clearing the variable for a null keeps the developer's own environment from changing the
    // result.
    ScopedEnv env("VX_EDITION", c.env);
    EXPECT_EQ(ReadEdition(folder.GetPath()), c.expected);
}

// The environment wins only if the whole text is a number: "10" beats the file's 7, while "ten"
// and the empty string leave the file's 4, and "10x" without a file gives 0. In the file, letter
// case, spaces and carriage returns do not matter.
INSTANTIATE_TEST_SUITE_P(
    Cases, Edition,
    testing::Values(EditionCase{"NoFile", nullptr, nullptr, 0},
                    EditionCase{"FromFile", "[VELANTRIX]\nEDITION=7\n", nullptr, 7},
                    EditionCase{"NamesIgnoreCase", "[Velantrix]\r\n edition = 4 \r\n", nullptr, 4},
                    EditionCase{"ValueMissing", "[VELANTRIX]\nTECHSUPPORT=x\n", nullptr, 0},
                    EditionCase{"EnvironmentWins", "[VELANTRIX]\nEDITION=7\n", "10", 10},
                    EditionCase{"EnvironmentWithoutFile", nullptr, "8", 8},
                    EditionCase{"EnvironmentNotANumberIgnored", "[VELANTRIX]\nEDITION=4\n", "ten", 4},
                    EditionCase{"EnvironmentEmptyIgnored", "[VELANTRIX]\nEDITION=4\n", "", 4},
                    EditionCase{"EnvironmentTrailingJunkIgnored", nullptr, "10x", 0}),
    [](const testing::TestParamInfo<EditionCase>& info) { return std::string(info.param.name); });

TEST(ProductIni, InstalledFileIsThePlainProduct)
{
    // A variable set outside the test would otherwise hide what the file says.
    ScopedEnv env("VX_EDITION", nullptr);
    const std::string dataDir = std::string(vxtest::DataDir()) + "/../../../data";
    // ReadEdition gives 0 for a missing file as well, so the file's presence has to be checked
    // first.
    ASSERT_TRUE(vxfs::FileExists(dataDir + "/" + kProductIniName));
    EXPECT_EQ(ReadEdition(dataDir), 0);
}

// An account as the rule sees it: its user id and group names, with the expected answer.
struct AdminCase {
    unsigned euid;
    std::vector<std::string> groups;
    bool admin;
    friend void PrintTo(const AdminCase& c, std::ostream* os)
    {
        *os << "uid " << c.euid;
        for (const auto& g : c.groups)
            *os << ' ' << g;
    }
};

class AdminRule : public testing::TestWithParam<AdminCase> {};

TEST_P(AdminRule, RootOrAnAdministratorGroup)
{
    EXPECT_EQ(CSystemAdminCheck::IsAdminAccount(GetParam().euid, GetParam().groups), GetParam().admin);
}

// User id 0 needs no group. Names must match whole and in lower case: "sudoers", "Admin" and
// "wheels" do not count, while "sudo", "wheel" and "admin" do, wherever they stand in the list.
INSTANTIATE_TEST_SUITE_P(Cases, AdminRule,
                         testing::Values(AdminCase{0, {}, true}, AdminCase{1000, {"users"}, false},
                                         AdminCase{1000, {"users", "sudo"}, true},
                                         AdminCase{1000, {"wheel"}, true}, AdminCase{1000, {"admin"}, true},
                                         AdminCase{1000, {"sudoers", "Admin", "wheels"}, false},
                                         AdminCase{1000, {}, false}));

// Gives a fixed answer, so the tests do not depend on the account that runs them.
class FixedAdminCheck : public IAdminCheck {
public:
    explicit FixedAdminCheck(bool admin) : m_admin(admin) {}
    bool IsAdministrator() const override { return m_admin; }

private:
    bool m_admin;
};

// With both flags false the answer is 1 although the replaced check says no; with both true that
// check decides.
TEST(AdminCheck, ReplacedCheckDecidesAndFalseFlagsSkipIt)
{
    const FixedAdminCheck no(false), yes(true);
    CVxUtil::SetAdminCheck(&no);
    EXPECT_EQ(CVxUtil::IsAdmin(0, true, true), 0);
    EXPECT_EQ(CVxUtil::IsAdmin(8, false, false), 1) << "edition 8 passes FALSE, FALSE";
    CVxUtil::SetAdminCheck(&yes);
    EXPECT_EQ(CVxUtil::IsAdmin(10, true, true), 1);
    // Null brings the system's check back. It also has to happen before the two local checks go
    // out of scope, since their addresses were handed over.
    CVxUtil::SetAdminCheck(nullptr);
    // The expected value is computed the same way, so the test holds for root and ordinary
    // accounts alike.
    EXPECT_EQ(CVxUtil::IsAdmin(0, true, true), CSystemAdminCheck().IsAdministrator() ? 1 : 0);
}

// The locale's name also serves as the text printed for a failing case.
struct LocaleCase {
    const char* name;
    unsigned langId;
    friend void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }
};

class LanguageIds : public testing::TestWithParam<LocaleCase> {};

TEST_P(LanguageIds, FromLocale)
{
    EXPECT_EQ(CUiLanguage::LangIdFromLocale(QLocale(GetParam().name)), GetParam().langId) << GetParam().name;
}

// Covers the branches of LangIdFromLocale: en_IN has no entry of its own and gives the bare
// English 9, the C locale gives US English, 1033, and sw_KE, a language not in the tables, gives
// 0.
INSTANTIATE_TEST_SUITE_P(Cases, LanguageIds,
                         testing::Values(LocaleCase{"en_US", 1033}, LocaleCase{"en_AU", 3081},
                                         LocaleCase{"en_GB", 2057}, LocaleCase{"en_NZ", 5129},
                                         LocaleCase{"en_IN", 9}, LocaleCase{"C", 1033},
                                         LocaleCase{"ja_JP", 1041}, LocaleCase{"de_DE", 1031},
                                         LocaleCase{"zh_CN", 2052}, LocaleCase{"zh_TW", 1028},
                                         LocaleCase{"pt_BR", 1046}, LocaleCase{"sw_KE", 0}));

// Restores the shared language object after each test.
class Language : public testing::Test {
protected:
    // The object outlives each test, so its language and override would otherwise leak into the
    // next one.
    ~Language() override { CUiLanguage::Instance().ResetForTest(); }
    CUiLanguage& lang = CUiLanguage::Instance();
};

TEST_F(Language, ChangesAreAnnouncedOnce)
{
    // ResetForTest emits nothing, and the spy is attached after it anyway, so the count covers
    // only the two calls below.
    lang.ResetForTest(CUiLanguage::EnglishUS);
    QSignalSpy spy(&lang, &CUiLanguage::changed);
    lang.SetLangId(CUiLanguage::Japanese);
    lang.SetLangId(CUiLanguage::Japanese);
    ASSERT_EQ(spy.count(), 1);
    // Japanese is primary 0x11 with sublanguage 1: 1024 + 17 = 1041.
    EXPECT_EQ(spy.at(0).at(0).toUInt(), 1041u);
    EXPECT_FALSE(lang.IsUsEnglish());
}

// Checks the three things that decide the spelling: the starting language sets it, SetLangId
// leaves it alone and an override covers it until removed.
TEST_F(Language, AustralianSpellingIsFixedAtStart)
{
    lang.ResetForTest(CUiLanguage::EnglishAustralia);
    EXPECT_TRUE(lang.AustralianSpelling());
    lang.SetLangId(CUiLanguage::EnglishUS);
    EXPECT_TRUE(lang.AustralianSpelling()) << "a later language change keeps the spelling";

    lang.ResetForTest(CUiLanguage::EnglishUS);
    EXPECT_FALSE(lang.AustralianSpelling());
    lang.OverrideAustralianSpelling(true);
    EXPECT_TRUE(lang.AustralianSpelling());
    // Removing the override uncovers the value from the start, which the override never changed.
    lang.OverrideAustralianSpelling(std::nullopt);
    EXPECT_FALSE(lang.AustralianSpelling());
}

// The language menu's choice as a profile holds it, written out as text.
struct StoredCase {
    const char* name;
    const char* ini;
    std::optional<unsigned> choice;
    friend void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }
};

// 1041 and 1031 are real language ids but not offered by the menu, so they count as no choice, as
// do 0, text and a missing entry. The wrong section is not searched.
const StoredCase kStoredCases[] = {
    {"japanese_has_no_strings", "[Language]\nLangId=1041\n", std::nullopt},
    {"australia", "[Language]\nLangId=3081\n", 3081u},
    {"us", "[Language]\nLangId=1033\n", 1033u},
    {"other_section", "[Settings]\nLangId=1041\n", std::nullopt},
    {"not_offered", "[Language]\nLangId=1031\n", std::nullopt},
    {"not_a_number", "[Language]\nLangId=Japanese\n", std::nullopt},
    {"zero", "[Language]\nLangId=0\n", std::nullopt},
    {"empty_file", "", std::nullopt},
};

// Takes the reset after each test from Language and the cases from the parameter interface.
class StoredLanguage : public Language, public testing::WithParamInterface<StoredCase> {};

// First checks what StoredChoice reads, then that starting with it changes the language, or leaves
// US English in place if there is no choice.
TEST_P(StoredLanguage, StartsInTheStoredChoiceElseKeepsTheDefault)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string path = tmp.filePath(QStringLiteral("Program.ini")).toStdString();
    std::ofstream(path) << GetParam().ini;
    const CProfile profile = CProfile::AtPath(path);

    EXPECT_EQ(CUiLanguage::StoredChoice(profile), GetParam().choice);
    lang.ResetForTest(CUiLanguage::EnglishUS);
    lang.StartWithStoredChoice(profile);
    EXPECT_EQ(lang.LangId(), GetParam().choice.value_or(CUiLanguage::EnglishUS));
    // An empty choice compares unequal to the Australian id, so those cases expect the spelling to
    // be off.
    EXPECT_EQ(lang.AustralianSpelling(), GetParam().choice == CUiLanguage::EnglishAustralia)
        << "the spelling follows the starting language";
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredLanguage, testing::ValuesIn(kStoredCases),
                         [](const testing::TestParamInfo<StoredCase>& i) { return std::string(i.param.name); });

// A menu bar with the language menu of the program "VxMenuTest" in a temporary configuration.
class LanguageMenu : public Language {
protected:
    // Two menus are there already, so a test can see at which position the language menu is
    // inserted. The running language is fixed to US English, whatever the system's is.
    LanguageMenu()
    {
        m_bar.addMenu(QStringLiteral("&File"));
        m_bar.addMenu(QStringLiteral("&Help"));
        lang.ResetForTest(CUiLanguage::EnglishUS);
    }
    // Looks for the text with its ampersand, as the action holds it; null if the bar has no such
    // menu.
    static QMenu* MenuOf(QMenuBar& bar)
    {
        for (QAction* a : bar.actions())
            if (a->text() == QStringLiteral("&Language"))
                return a->menu();
        return nullptr;
    }
    static QAction* Item(QMenu* menu, const char* text)
    {
        for (QAction* a : menu->actions())
            if (a->text() == QString::fromUtf8(text))
                return a;
        return nullptr;
    }
    // Joins all checked entries with commas, so two marks at once, or none, fail a comparison with
    // a single name.
    static std::string Checked(QMenu* menu)
    {
        QStringList texts;
        for (QAction* a : menu->actions())
            if (a->isChecked())
                texts << a->text();
        return texts.join(QLatin1Char(',')).toStdString();
    }
    // Builds a new profile object by program name, as another part of the program would; 0 means
    // nothing is stored.
    int Stored() const { return CProfile(kProgram).GetProfileInt("Language", "LangId", 0); }

    static constexpr const char* kProgram = "VxMenuTest";
    QTemporaryDir m_tmp;
    // Must follow m_tmp, whose path it uses. Being destroyed before it, it restores the variable
    // before the folder is removed.
    ScopedEnv m_config{"XDG_CONFIG_HOME", m_tmp.path().toLocal8Bit().constData()};
    CMessageBoxScript m_boxes;
    QMenuBar m_bar;
};

TEST_F(LanguageMenu, ChoiceIsStoredMarkedAndAppliesAtTheNextStart)
{
    // Position 1 puts the menu between File and Help, making three in all.
    CUiLanguage::AddLanguageMenu(&m_bar, 1, kProgram);
    ASSERT_EQ(m_bar.actions().size(), 3);
    EXPECT_EQ(m_bar.actions()[1]->text(), QStringLiteral("&Language"));
    QMenu* menu = MenuOf(m_bar);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Checked(menu), "English (United States)");

    // Triggering the action stands in for the user's click: the choice is stored and marked and
    // one message appears, while the running language stays.
    Item(menu, "English (Australia)")->trigger();
    EXPECT_EQ(Stored(), 3081);
    EXPECT_EQ(Checked(menu), "English (Australia)");
    EXPECT_EQ(lang.LangId(), CUiLanguage::EnglishUS) << "the running program keeps its language";
    EXPECT_EQ(m_boxes.Texts(),
              std::vector<std::string>{"The new language takes effect the next time you start the program."});

    // The Australian entry is already stored, so the message count must remain at one.
    Item(menu, "English (Australia)")->trigger();
    EXPECT_EQ(m_boxes.Texts().size(), 1u) << "the same choice again says nothing";

    // Another menu of the same program marks the stored choice, not the running language.
    QMenuBar other;
    CUiLanguage::AddLanguageMenu(&other, 0, kProgram);
    EXPECT_EQ(Checked(MenuOf(other)), "English (Australia)");

    // Stored again as 1033, but this equals the language still running, so no second message
    // appears.
    Item(menu, "English (United States)")->trigger();
    EXPECT_EQ(Stored(), 1033);
    EXPECT_EQ(m_boxes.Texts().size(), 1u) << "back to the running language needs no restart";
}

// A failed save must leave the mark on the earlier choice and show the file with the system's
// reason.
TEST_F(LanguageMenu, ChoiceThatCannotBeStoredIsReportedAndUnmarked)
{
    // A folder where the profile file should be: the save cannot replace it.
    std::filesystem::create_directories(CProfile(kProgram).Path());
    CUiLanguage::AddLanguageMenu(&m_bar, 1, kProgram);
    QMenu* menu = MenuOf(m_bar);
    ASSERT_NE(menu, nullptr);

    Item(menu, "English (Australia)")->trigger();
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"The language setting could not be saved.\n\n" +
                                                        CProfile(kProgram).Path() + ": Is a directory"});
    // The mark goes back to what is in effect, so the menu does not claim a choice that was not
    // stored.
    EXPECT_EQ(Checked(menu), "English (United States)");
}

// Only languages whose strings exist are offered; a system language without strings marks the
// English its windows show.
TEST_F(LanguageMenu, OffersOnlyLanguagesWithStrings)
{
    // Japanese can be the running language without being offered; the mark then falls on US
    // English.
    const struct {
        unsigned running;
        const char* marked;
    } cases[] = {
        {CUiLanguage::EnglishUS, "English (United States)"},
        {CUiLanguage::EnglishAustralia, "English (Australia)"},
        {CUiLanguage::Japanese, "English (United States)"},
    };
    for (const auto& c : cases) {
        // Names the running language in a failure, since the three rounds share the same checks.
        SCOPED_TRACE(c.running);
        lang.ResetForTest(c.running);
        // A new bar each round, so menus from earlier rounds cannot be found by MenuOf.
        QMenuBar bar;
        CUiLanguage::AddLanguageMenu(&bar, 0, kProgram);
        QMenu* menu = MenuOf(bar);
        ASSERT_NE(menu, nullptr);
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << a->text();
        // Compares the whole list, so an extra entry or a changed order fails too.
        EXPECT_EQ(texts, (QStringList{QStringLiteral("English (United States)"), QStringLiteral("English (Australia)")}));
        EXPECT_EQ(Checked(menu), c.marked);
    }
}

} // namespace
