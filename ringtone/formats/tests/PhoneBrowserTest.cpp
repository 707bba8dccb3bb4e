// The phone file and ringtone browsers with the simulated phone: the folder tree, saving
// one or several files, the filters, engine errors and the entry for Read from phone.
#include "RingtoneTestSupport.h"

#include "vxtest/Screenshot.h"
#include "ringtone/PhoneBrowserDlgs.h"
#include "ringtone/PhoneBrowserRecords.h"
#include "ringtone/RingtonePhoneStrings.h"
#include "ui/ControlId.h"

#include "core/CodePage.h"
#include "vxext/CommEngOpener.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

#include <functional>

namespace phonebrowsertest {

namespace fs = std::filesystem;

// What the scripted folder and save dialogs were asked and answer.
struct DialogLog {
    std::string folder;               // answer to the folder question; empty: Cancel
    std::string saveAs;               // answer to the save question; empty: Cancel
    int folderQuestions = 0;
    std::vector<std::string> saveNames, saveFilters;
};

// The browser dialog owns this object, while the log belongs to the fixture. A test can therefore
// change the answers after Make and read the questions later; the log has to outlive the dialog.
class CScriptedDialogs : public IBrowserFileDialogs {
public:
    explicit CScriptedDialogs(DialogLog& log) : m_log(log) {}
    std::optional<std::string> ChooseFolder(QWidget*, const std::string&, const std::string&) override {
        ++m_log.folderQuestions;
        return m_log.folder.empty() ? std::nullopt : std::optional<std::string>(m_log.folder);
    }
    std::optional<std::string> ChooseSaveFile(QWidget*, const std::string& name, const std::string& filter) override {
        m_log.saveNames.push_back(name);
        m_log.saveFilters.push_back(filter);
        return m_log.saveAs.empty() ? std::nullopt : std::optional<std::string>(m_log.saveAs);
    }

private:
    DialogLog& m_log;
};

// Reads in binary so that no line ending is translated. A missing file gives an empty string, so a
// comparison with non-empty bytes also proves that the file was saved.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

const std::string kJapanese = "\xE5\x86\x99\xE7\x9C\x9F";  // UTF-8, two kanji

// The files folder is filled here for all tests. The ringtones folder is left to each test,
// because an empty one is a case of its own.
class PhoneBrowser : public rttest::PhoneFolders {
protected:
    void SetUp() override {
        PhoneFolders::SetUp();
        CSimPhoneConfig cfg(kKey);
        m_files = cfg.FilesFolder();
        m_ringtones = cfg.RingtonesFolder();
        m_out = m_root + "/out";
        fs::create_directories(m_out);
        WriteFile(m_files + "/Pictures/PHOTO.JPG", "jpeg bytes");
        WriteFile(m_files + "/Pictures/Camera/IMG1.jpg", "camera one");
        // Camera exists under both Pictures and Sounds with different contents, so finding a
        // folder by its name alone would list the wrong files.
        WriteFile(m_files + "/Sounds/Camera/shutter.wav", "shutter");
        WriteFile(m_files + "/Sounds/a.mid", "MThd a");
        WriteFile(m_files + "/Sounds/b.xyz", "bee");
        WriteFile(m_files + "/Sounds/" + kJapanese + ".png", "png bytes");
        m_phone = std::make_unique<CRingtonePhone>();
    }
    void Open() {
        m_opener = std::make_unique<CCommEngOpener>(CE_DEVICE_CABLE, m_phone->GetDll(), m_phone.get());
        ASSERT_TRUE(m_opener->CreateOnly());
        ASSERT_TRUE(m_opener->OpenOnly());
    }
    // Builds a browser that neither shows a file dialog nor waits: questions go to m_log and each
    // pause is only noted. The pause callback holds this, so the dialog must not outlive the
    // fixture.
    template <class Dlg>
    std::unique_ptr<Dlg> Make() {
        auto dlg = std::make_unique<Dlg>(*m_phone);
        dlg->SetFileDialogs(std::make_unique<CScriptedDialogs>(m_log));
        dlg->SetPause([this](int ms) { m_pauses.push_back(ms); });
        return dlg;
    }
    // Clears first, so that exactly the given rows end up selected. Rows are positions in the
    // displayed order, and each must exist, because topLevelItem returns null for a row out of
    // range.
    static void SelectRows(QTreeWidget* list, std::vector<int> rows) {
        list->clearSelection();
        for (int r : rows)
            list->topLevelItem(r)->setSelected(true);
    }
    static std::vector<std::string> ListNames(QTreeWidget* list) {
        std::vector<std::string> out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out.push_back(list->topLevelItem(i)->text(0).toStdString());
        return out;
    }

    std::string m_files, m_ringtones, m_out;
    std::unique_ptr<CRingtonePhone> m_phone;
    // Declared after m_phone so that it is destroyed first: it was given a pointer to that phone.
    std::unique_ptr<CCommEngOpener> m_opener;
    DialogLog m_log;
    std::vector<int> m_pauses;
};

// The picture number the browser keeps in the tree item, or 0 when none is stored. The tests
// expect 2 on the folder just opened and 1 on a closed one.
int Image(const QTreeWidgetItem* item) { return item->data(0, Qt::UserRole + 1).toInt(); }

// The selections build on each other: Pictures, its Camera, Sounds, its Camera, then Sounds again.
// Each check depends on which branch the step before left open.
TEST_F(PhoneBrowser, FolderOfAnotherBranchCollapsesTheOpenOne) {
    Open();
    auto dlg = Make<CPhoneFileBrowserDlg>();
    ASSERT_TRUE(dlg->Init());
    QTreeWidget* tree = dlg->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* pictures = dlg->ItemOfPath("Pictures");
    tree->setCurrentItem(pictures);
    EXPECT_EQ(ListNames(dlg->List()), std::vector<std::string>{"PHOTO.JPG"});
    EXPECT_EQ(dlg->List()->topLevelItem(0)->text(1).toStdString(), "10 bytes");
    QTreeWidgetItem* camera = dlg->ItemOfPath("Pictures/Camera");
    ASSERT_NE(camera, nullptr);
    tree->setCurrentItem(camera);
    EXPECT_TRUE(pictures->isExpanded());
    EXPECT_EQ(Image(camera), 2);

    tree->setCurrentItem(dlg->ItemOfPath("Sounds"));
    EXPECT_FALSE(pictures->isExpanded());
    EXPECT_EQ(Image(pictures), 1);
    EXPECT_EQ(Image(camera), 1);
    EXPECT_TRUE(dlg->ItemOfPath("Sounds")->isExpanded());
    EXPECT_EQ(ListNames(dlg->List()), (std::vector<std::string>{"a.mid", "b.xyz", kJapanese + ".png"}));

    // A folder of the same name in this branch lists its own files.
    tree->setCurrentItem(dlg->ItemOfPath("Sounds/Camera"));
    EXPECT_EQ(ListNames(dlg->List()), std::vector<std::string>{"shutter.wav"});
    // Selecting the open parent again closes it with its children.
    tree->setCurrentItem(dlg->ItemOfPath("Sounds"));
    EXPECT_FALSE(dlg->ItemOfPath("Sounds")->isExpanded());
    EXPECT_EQ(Image(dlg->ItemOfPath("Sounds/Camera")), 1);
}

// Several rows share one folder question and one overwrite question. The pause falls between
// fetches, so n files give n - 1 pauses: three files give two of 500 ms.
TEST_F(PhoneBrowser, ThreeFilesAskFolderAndOverwriteOnceWithTwoPauses) {
    Open();
    auto dlg = Make<CPhoneFileBrowserDlg>();
    ASSERT_TRUE(dlg->Init());
    dlg->Tree()->setCurrentItem(dlg->ItemOfPath("Sounds"));
    SelectRows(dlg->List(), {0, 1, 2});
    m_log.folder = m_out;
    m_boxes.Queue(IDOK);
    dlg->SaveSelection();
    EXPECT_EQ(m_log.folderQuestions, 1);
    EXPECT_TRUE(m_log.saveNames.empty());
    // The question is asked although the folder is still empty, so it does not depend on a name
    // clash.
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{RingtonePhoneText(IDS_FILES_OVERWRITE)});
    EXPECT_EQ(m_pauses, (std::vector<int>{500, 500}));
    EXPECT_EQ(ReadAll(m_out + "/a.mid"), "MThd a");
    EXPECT_EQ(ReadAll(m_out + "/b.xyz"), "bee");
    EXPECT_EQ(ReadAll(m_out + "/" + kJapanese + ".png"), "png bytes");
}

TEST_F(PhoneBrowser, OverwriteDeclinedFetchesNothing) {
    Open();
    auto dlg = Make<CPhoneFileBrowserDlg>();
    ASSERT_TRUE(dlg->Init());
    dlg->Tree()->setCurrentItem(dlg->ItemOfPath("Sounds"));
    SelectRows(dlg->List(), {0, 1});
    m_log.folder = m_out;
    m_boxes.Queue(IDCANCEL);
    dlg->SaveSelection();
    EXPECT_TRUE(fs::is_empty(m_out));
    EXPECT_TRUE(m_pauses.empty());
}

TEST_F(PhoneBrowser, NothingSelectedShowsTheDialogsOwnText) {
    Open();
    auto files = Make<CPhoneFileBrowserDlg>();
    ASSERT_TRUE(files->Init());
    files->Tree()->setCurrentItem(files->ItemOfPath("Sounds"));
    files->SaveSelection();
    WriteFile(m_ringtones + "/Tunes/one.mid", "MThd 1");
    auto ringtones = Make<CPhoneRingtoneBrowserDlg>();
    ASSERT_TRUE(ringtones->Init());
    ringtones->SaveSelection();
    EXPECT_EQ(m_boxes.Texts(), (std::vector<std::string>{"No item selected", "No item is selected!"}));
    EXPECT_EQ(m_log.folderQuestions, 0);
    EXPECT_TRUE(m_log.saveNames.empty());
}

// A single row goes to the save dialog and needs no pause. "PHOTO.JPG" is proposed unchanged,
// while its lower-cased ending picks the filter, which then gives the typed "holiday" its ".jpg".
TEST_F(PhoneBrowser, OneFileGoesThroughTheSaveDialogWithItsFilter) {
    Open();
    auto dlg = Make<CPhoneFileBrowserDlg>();
    ASSERT_TRUE(dlg->Init());
    dlg->Tree()->setCurrentItem(dlg->ItemOfPath("Pictures"));
    SelectRows(dlg->List(), {0});
    m_log.saveAs = m_out + "/holiday";  // typed without extension
    dlg->SaveSelection();
    EXPECT_EQ(m_log.saveNames, std::vector<std::string>{"PHOTO.JPG"});
    EXPECT_EQ(m_log.saveFilters, std::vector<std::string>{"Jpeg file (*.jpg)|*.jpg||"});
    EXPECT_EQ(ReadAll(m_out + "/holiday.jpg"), "jpeg bytes");
    EXPECT_TRUE(m_pauses.empty());
}

TEST(PhoneBrowserFilters, ByLowerCasedName) {
    // Case must not matter, and an unknown or missing extension falls back to all files. The last
    // name is in CP932, so lower-casing has to cope with double-byte characters before the dot.
    const std::pair<std::string, std::string> files[] = {
        {"PHOTO.JPG", "Jpeg file (*.jpg)|*.jpg||"},
        {"a.bmp", "Bitmap file (*.bmp)|*.bmp||"},
        {"clip.3GP", "3gp file (*.3gp)|*.3gp||"},
        {"x.wbmp", "WBMP file (*.wbmp)|*.wbmp||"},
        {"song.xyz", "All files (*.*)|*.*||"},
        {"noext", "All files (*.*)|*.*||"},
        {cp932::FromUtf8(kJapanese) + ".PNG", "PNG file (*.png)|*.png||"},
    };
    for (const auto& [name, filter] : files)
        EXPECT_EQ(PhoneFileFilter(name), filter) << name;
    EXPECT_EQ(PhoneRingtoneFilter("A.MP3", false), "MP3 file (*.mp3)|*.mp3|All Files (*.*)|*.*||");
    EXPECT_EQ(PhoneRingtoneFilter("a.mid", false), "Midi file (*.mid)|*.mid|All Files (*.*)|*.*||");
    // The flag settles a name without an extension: "tune" counts as MIDI when it is true and as
    // an unknown type when it is false.
    EXPECT_EQ(PhoneRingtoneFilter("tune", true), "Midi file (*.mid)|*.mid|All Files (*.*)|*.*||");
    EXPECT_EQ(PhoneRingtoneFilter("tune", false), "All files (*.*)|*.*||");

    // The extension comes from the filter's first pattern and goes only to a name without one, so
    // ".jpeg" stays although the filter says "*.jpg". "*.*" has no extension to give, and the dot
    // in the folder "/d.x" does not count.
    EXPECT_EQ(AddFilterExtension("/d/holiday", "Jpeg file (*.jpg)|*.jpg||"), "/d/holiday.jpg");
    EXPECT_EQ(AddFilterExtension("/d/holiday.jpeg", "Jpeg file (*.jpg)|*.jpg||"), "/d/holiday.jpeg");
    EXPECT_EQ(AddFilterExtension("/d/holiday", "All files (*.*)|*.*||"), "/d/holiday");
    EXPECT_EQ(AddFilterExtension("/d.x/tune", "MP3 file (*.mp3)|*.mp3|All Files (*.*)|*.*||"), "/d.x/tune.mp3");
}

TEST_F(PhoneBrowser, EngineErrorStopsTheSavingAndOnly802KeepsTheDialog) {
    for (const int error : {802, 23}) {
        SCOPED_TRACE(error);
        CSimPhoneConfig cfg(kKey);
        // The second read fails, so a.mid in row 0 is saved and b.xyz in row 1 meets the error.
        cfg.SetFailureOnCall("CE_WuReadOneFile", 2, error);
        ASSERT_TRUE(cfg.Save());
        Open();
        auto dlg = Make<CPhoneFileBrowserDlg>();
        ASSERT_TRUE(dlg->Init());
        int closed = 0;
        QObject::connect(dlg.get(), &QDialog::finished, [&] { ++closed; });
        dlg->Tree()->setCurrentItem(dlg->ItemOfPath("Sounds"));
        SelectRows(dlg->List(), {0, 1, 2});
        m_log.folder = m_out;
        m_pauses.clear();
        CMessageBoxScript boxes;
        boxes.Queue(IDOK);
        dlg->SaveSelection();
        EXPECT_EQ(boxes.Texts(),
                  (std::vector<std::string>{RingtonePhoneText(IDS_FILES_OVERWRITE), CPhoneBase::CommErrText(error)}));
        EXPECT_EQ(m_pauses.size(), 1u);  // the third is never fetched
        EXPECT_TRUE(fs::exists(m_out + "/a.mid"));
        EXPECT_FALSE(fs::exists(m_out + "/b.xyz"));
        EXPECT_FALSE(fs::exists(m_out + "/" + kJapanese + ".png"));
        EXPECT_EQ(closed, error == 802 ? 0 : 1);
        // Emptied for the next round, or its a.mid check would pass on the file saved in this one.
        fs::remove_all(m_out);
        fs::create_directories(m_out);
        // Destroys the opener before the next Open, which would otherwise build the new one while
        // the old still exists.
        m_opener.reset();
    }
}

TEST_F(PhoneBrowser, NamesFromThePhoneStayInTheChosenFolder) {
    // Where the backslash is an ordinary character, this creates a single file in Odd whose name
    // contains backslashes. The browser lists it as one row and saves it under the last part of
    // the name, "evil.txt".
    WriteFile(m_files + "/Odd/..\\..\\evil.txt", "evil");
    WriteFile(m_files + "/Odd/ok.txt", "ok");
    Open();
    auto dlg = Make<CPhoneFileBrowserDlg>();
    ASSERT_TRUE(dlg->Init());
    dlg->Tree()->setCurrentItem(dlg->ItemOfPath("Odd"));
    ASSERT_EQ(dlg->List()->topLevelItemCount(), 2);
    SelectRows(dlg->List(), {0, 1});
    m_log.folder = m_out;
    m_boxes.Queue(IDOK);
    dlg->SaveSelection();
    EXPECT_EQ(ReadAll(m_out + "/evil.txt"), "evil");
    EXPECT_EQ(ReadAll(m_out + "/ok.txt"), "ok");
    EXPECT_FALSE(fs::exists(m_root + "/evil.txt"));
}

struct RingtoneCase {
    const char* name;
    bool inMemory;
    bool bareMidi;
    std::vector<std::string> listed;   // the first category's rows
};

class RingtoneBrowserCases : public PhoneBrowser, public ::testing::WithParamInterface<RingtoneCase> {};

TEST_P(RingtoneBrowserCases, SavedFilesEqualThePhonesBytes) {
    const RingtoneCase& c = GetParam();
    CSimPhoneConfig cfg(kKey);
    cfg.SetRingtoneOptions(c.inMemory, c.bareMidi);
    ASSERT_TRUE(cfg.Save());
    WriteFile(m_ringtones + "/Alarms/wake.mid", "MThd wake");
    WriteFile(m_ringtones + "/Songs/" + kJapanese + ".mid", "MThd song");
    WriteFile(m_ringtones + "/Songs/tune.mp3", "ID3 tune");
    Open();
    auto dlg = Make<CPhoneRingtoneBrowserDlg>();
    ASSERT_TRUE(dlg->Init());
    EXPECT_EQ(dlg->IsMidi(), c.bareMidi);
    ASSERT_EQ(dlg->Tree()->topLevelItemCount(), 2);
    // Item 1 is Songs, whose rows are compared with listed; item 0 is Alarms and is used further
    // down.
    dlg->Tree()->setCurrentItem(dlg->Tree()->topLevelItem(1));
    EXPECT_EQ(ListNames(dlg->List()), c.listed);

    // Several: into a folder.
    SelectRows(dlg->List(), {0, 1});
    m_log.folder = m_out;
    m_boxes.Queue(IDOK);
    dlg->SaveSelection();
    EXPECT_EQ(ReadAll(m_out + "/" + kJapanese + ".mid"), "MThd song");
    // With bareMidi the name "tune.mp3" becomes "tune.mp3.mid", while its bytes stay as they were.
    // The kanji song still ends in a single ".mid".
    EXPECT_EQ(ReadAll(m_out + (c.bareMidi ? "/tune.mp3.mid" : "/tune.mp3")), "ID3 tune");
    EXPECT_EQ(m_pauses, std::vector<int>{500});

    // One: through the save dialog; a MIDI name gets ".mid".
    dlg->Tree()->setCurrentItem(dlg->Tree()->topLevelItem(0));
    SelectRows(dlg->List(), {0});
    m_log.saveAs = m_out + "/alarm";
    dlg->SaveSelection();
    EXPECT_EQ(m_log.saveFilters, std::vector<std::string>{"Midi file (*.mid)|*.mid|All Files (*.*)|*.*||"});
    EXPECT_EQ(ReadAll(m_out + "/alarm.mid"), "MThd wake");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RingtoneBrowserCases,
    ::testing::Values(RingtoneCase{"Files", false, false, {"tune.mp3", kJapanese + ".mid"}},
                      RingtoneCase{"InMemory", true, false, {"tune.mp3", kJapanese + ".mid"}},
                      RingtoneCase{"MidiNamesWithoutExtension", false, true, {"tune.mp3.mid", kJapanese + ".mid"}}),
    [](const auto& info) { return std::string(info.param.name); });

// No helper is armed to close a window, so DoModal has to return by itself after showing the
// message.
TEST_F(PhoneBrowser, EmptyRingtoneListIsOnlyReported) {
    Open();
    auto dlg = Make<CPhoneRingtoneBrowserDlg>();
    EXPECT_EQ(dlg->DoModal(), IDCANCEL);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"There are no ringtone files on your phone!"});
}

// Runs step on the first modal dialog of type T that comes up; delete the timer to give up.
template <class T>
QTimer* WhenModal(std::function<void(T&)> step) {
    auto* timer = new QTimer;
    // An interval of zero fires on every pass of the event loop, including the nested loop that a
    // modal dialog runs. That is how step gets control while the tested call is still blocked.
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, step = std::move(step)] {
        // With no modal window, or one of another type, the cast gives null and the timer goes on.
        // Helpers for different dialogs can thus wait side by side.
        auto* dlg = dynamic_cast<T*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        timer->stop();
        // Deletion is deferred because this lambda, and step inside it, belong to the timer's
        // connection and are still running.
        timer->deleteLater();
        step(*dlg);
    });
    timer->start();
    return timer;
}

TEST_F(PhoneBrowser, ReadEntryPicksTheBrowserTheEngineServes) {
    struct Case {
        const char* name;
        std::vector<std::string> missing;
        PhoneBrowseResult result;
        const char* dialog;
    };
    // The ringtone browser comes first when all functions exist. Without CE_CmReadMelody the
    // folders are shown instead. With both CE_CmReadMelodyData and CE_WuReadOneFile gone, no
    // browser is left and none may come up.
    const Case cases[] = {
        {"Ringtones", {}, PhoneBrowseResult::shown, "ringtones"},
        {"Folders", {"CE_CmReadMelody"}, PhoneBrowseResult::shown, "folders"},
        {"Neither", {"CE_CmReadMelodyData", "CE_WuReadOneFile"}, PhoneBrowseResult::notBrowsable, ""},
    };
    WriteFile(m_ringtones + "/Tunes/one.mid", "MThd 1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetMissing(c.missing);
        // m_phone dates from SetUp, before any function was left out, so each case makes a new
        // phone after SetMissing.
        CRingtonePhone phone;
        std::string shown;
        // A helper that ran deletes its timer later on, possibly before the loop below; QPointer
        // then turns null and the delete does nothing.
        const QPointer<QTimer> helpers[] = {
            WhenModal<CPhoneRingtoneBrowserDlg>([&](CPhoneRingtoneBrowserDlg& d) { shown = "ringtones"; d.accept(); }),
            WhenModal<CPhoneFileBrowserDlg>([&](CPhoneFileBrowserDlg& d) { shown = "folders"; d.accept(); })};
        EXPECT_EQ(BrowsePhoneFiles(phone), c.result);
        EXPECT_EQ(shown, c.dialog);
        for (const QPointer<QTimer>& h : helpers)
            delete h.data();  // the one whose dialog never came
    }
}

TEST_F(PhoneBrowser, MatchTheReferencePictures) {
    // The pictures contain text, so without the fixed font they would differ for reasons unrelated
    // to the browsers.
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    WriteFile(m_ringtones + "/Alarms/wake.mid", "MThd wake");
    WriteFile(m_ringtones + "/Songs/tune.mp3", "ID3 tune");
    Open();
    QWidget parent;
    parent.setFont(vxtest::FixedFont());
    {
        CPhoneFileBrowserDlg dlg(*m_phone, &parent);
        ASSERT_TRUE(dlg.Init());
        dlg.Tree()->setCurrentItem(dlg.ItemOfPath("Sounds"));
        dlg.List()->topLevelItem(1)->setSelected(true);
        vxtest::ExpectMatchesReference(dlg.grab().toImage(), "phonefilebrowser.png");
    }
    {
        CPhoneRingtoneBrowserDlg dlg(*m_phone, &parent);
        ASSERT_TRUE(dlg.Init());
        dlg.Tree()->setCurrentItem(dlg.Tree()->topLevelItem(1));
        vxtest::ExpectMatchesReference(dlg.grab().toImage(), "ringtonebrowser.png");
    }
}

} // namespace phonebrowsertest

namespace phonebrowserrecordstest {

TEST(PhoneBrowserRecords, CountsAreClampedAndTextsTerminated) {
    std::vector<CE_WuFolder> folders(CE_WU_MAX_FOLDERS);
    // Every byte is filled, so the reader has to stop at the field's size: 63 characters come out
    // below, the last byte giving way to the terminator.
    std::memset(folders[0].szName, 'A', sizeof folders[0].szName);  // no terminator
    std::memcpy(folders[0].szPath, "P", 2);
    for (const int32_t count : {-1, 0, 1, 129, 0x7FFFFFFF}) {
        // The sign is tested before the cast, since -1 as size_t would be a huge number and the
        // minimum would give the full array instead of 0.
        const size_t expected = count <= 0 ? 0 : std::min<size_t>(size_t(count), CE_WU_MAX_FOLDERS);
        EXPECT_EQ(TakeFolderRecords(folders, count).size(), expected) << count;
    }
    const std::vector<BrowseFolderName> one = TakeFolderRecords(folders, 1);
    EXPECT_EQ(one[0].name, std::string(63, 'A'));
    EXPECT_EQ(one[0].path, "P");

    std::vector<CE_WuFileEntry> files(CE_WU_MAX_FILES);
    // Unlike TakeFolderRecords, which returns a new list, this changes its argument: the vector
    // arrives at full size and is cut to the count. A larger count must not make it grow.
    TakeFileEntries(files, 500);
    EXPECT_EQ(files.size(), size_t(CE_WU_MAX_FILES));
    std::vector<CE_CmRingtoneEntry> entries(CE_CM_MAX_RINGTONES);
    TakeRingtoneEntries(entries, 501);
    EXPECT_EQ(entries.size(), size_t(CE_CM_MAX_RINGTONES));
    std::vector<CE_CmRingtoneCategory> categories(CE_CM_MAX_CATEGORIES);
    TakeRingtoneCategories(categories, -3);
    EXPECT_TRUE(categories.empty());
}

// A size without data fails. With size 0 no data is needed, so null is accepted and gives an empty
// span.
TEST(PhoneBrowserRecords, MemoryEntryWithoutDataFails) {
    const uint8_t data[3] = {1, 2, 3};
    CE_CmRingtoneEntry entry{};
    std::span<const uint8_t> bytes;
    entry.nSize = 3;
    EXPECT_FALSE(RingtoneEntryBytes(entry, bytes));
    entry.pData = data;
    ASSERT_TRUE(RingtoneEntryBytes(entry, bytes));
    EXPECT_EQ(bytes.size(), 3u);
    entry.nSize = 0;
    entry.pData = nullptr;
    EXPECT_TRUE(RingtoneEntryBytes(entry, bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST(PhoneBrowserRecords, OnlyTheLastNamePartIsUsed) {
    // Left are the phone's bytes, right the UTF-8 name used on this computer. Only the text after
    // the last separator is kept. ':' and '?' each become '_', a last part of ".." becomes "__"
    // and so no longer means the parent folder, and an empty name becomes "_".
    const std::pair<std::string, std::string> names[] = {
        {"..\\..\\evil.txt", "evil.txt"},
        {"/etc/passwd", "passwd"},
        {"dir/..", "__"},
        {"a:b?.txt", "a_b_.txt"},
        {"", "_"},
        // A CP932 character whose trail byte is 0x5C is not a separator.
        {"\x95\x5C.txt", "\xE8\xA1\xA8.txt"},
    };
    for (const auto& [phone, local] : names)
        EXPECT_EQ(SafeLocalFileName(phone), local) << phone;
}

} // namespace phonebrowserrecordstest
