// Internet upload of the document's image against a real PUT server on loopback: the files and
// page that arrive (read back by PIL), the size questions, the roads that send nothing, the
// address history and the deletion on the server.
#include "../../dialogs/tests/ScreenFixture.h"

#include "screendoc/InternetSendDlg.h"
#include "screenview/ScreenCommands.h"
#include "screendoc/ScreenDocument.h"
#include "screenmain/VxScreenApp.h"
#include "screendialogs/WriteFormatDlg.h"

#include "common/MailRecipientComboBox.h"
#include "screencontrol/MyLeadWnd.h"
#include "imagephone/ImagePhone.h"
#include "inet/VxInet.h"
#include "ui/CommandRouter.h"
#include "vxtest/Command.h"
#include "vxtest/LoopbackServer.h"

#include "vxtest/Screenshot.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

using namespace screentest;
using vxtest::LoopbackServer;

namespace {

constexpr const char* kSecret = "s3cret-Upload-Pass";

std::string ReadUploadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs action once the next modal dialog is up.
void WhenSendUp(std::function<void(CInternetSendDlg&)> action)
{
    QTimer::singleShot(0, [action] {
        auto* dlg = dynamic_cast<CInternetSendDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        action(*dlg);
    });
}

// Frames of noise (they compress badly, so the size follows the pixel count).
void FillNoise(CScreenDocument& doc, int w, int h, int frames)
{
    std::mt19937 rng(7);
    for (int f = 0; f < frames; ++f) {
        CLeadBitmap bmp(w, h, 24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                bmp.SetPixel(x, y, RGB(rng() & 0xFF, rng() & 0xFF, rng() & 0xFF));
        ASSERT_EQ(doc.GetLead().InsertBitmapListItem(-1, bmp, 200), 0);
    }
    doc.GetLead().SetBitmapListIndex(0);
    doc.SetBitsPixel(24);
}

ImageWriteFormat UploadFormat(int code, const char* ext)
{
    ImageWriteFormat format;
    format.formatCode = code;
    format.extension = ext;
    format.quality = 0;
    return format;
}

class InternetSendTest : public ScreenFolders {
protected:
    void SetUp() override
    {
        ScreenFolders::SetUp();
        std::filesystem::create_directories(m_root + "/tmp");
        setenv("TMPDIR", (m_root + "/tmp").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("TMPDIR");
        ScreenFolders::TearDown();
    }
    // A server asking for the account and password, and the settings pointing at it.
    void StartServer()
    {
        m_server = std::make_unique<LoopbackServer>(LoopbackServer::Kind::put, m_root + "/www",
                                                    std::vector<std::string>{std::string("AUTH=acct:") + kSecret});
        ASSERT_GT(m_server->Port(), 0) << m_server->Error();
        ASSERT_TRUE(VxiSaveSettings(VxiServerKind::http,
                                    {"http://127.0.0.1:" + std::to_string(m_server->Port()), "acct", "", kSecret}));
    }
    bool TempFoldersGone() const { return std::filesystem::is_empty(m_root + "/tmp"); }
    std::string Stored(const std::string& name) const { return m_root + "/www/files/picture/" + name; }
    std::string Log() const { return ReadUploadText(m_root + "/www/requests.log"); }

    std::unique_ptr<LoopbackServer> m_server;
};

// Both files arrive: the page exactly, the image at the depth to write (an animation at 8
// bits with its loop count patched), the notification header only with an address.
TEST_F(InternetSendTest, ImageAndPageArrive)
{
    ASSERT_EQ(std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1"), 0)
        << "python3-pil is missing: run scripts/setup";
    StartServer();
    struct Row {
        const char* name;
        int frames, code;
        const char* ext;
        const char* address;
        const char* pil;  // mode, frames, loop as PIL reads them
        const char* notify;
    } rows[] = {
        {"animation_gif", 2, FILE_GIF, ".gif", "0901@phone.example.net", "P 2 3", "0901@phone.example.net"},
        {"still_png", 1, FILE_PNG, ".png", "", "RGB 1 -", "-"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::filesystem::remove_all(m_root + "/www/files");
        std::filesystem::remove(m_root + "/www/requests.log");
        CScreenDocument doc;
        FillNoise(doc, 16, 12, r.frames);
        m_boxes = std::make_unique<CMessageBoxScript>();
        CInternetSendDlg dlg(doc.GetLead(), 24, 3, UploadFormat(r.code, r.ext));
        WhenSendUp([&](CInternetSendDlg& d) {
            FindControl<QComboBox>(&d, CInternetSendDlg::IDC_ADDRESS)->setEditText(QString::fromLatin1(r.address));
            static_cast<QDialog&>(d).accept();
            if (d.isVisible())
                d.reject();
        });
        EXPECT_EQ(dlg.exec(), QDialog::Accepted);
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Sending completed."});
        const std::string image = std::string("velan_trix") + r.ext;
        EXPECT_EQ(ReadUploadText(Stored("index.html")),
                  "<HTML><HEAD></HEAD><BODY>Uploading<BR><IMG SRC=\"" + image + "\"></BODY></HTML>");
        EXPECT_EQ(vxtest::CaptureOutput("/usr/bin/python3 -c 'import sys;from PIL import Image;i=Image.open(sys.argv[1]);"
                                        "print(i.mode,getattr(i,\"n_frames\",1),i.info.get(\"loop\",\"-\"))' " +
                                        Stored(image) + " 2>&1"),
                  std::string(r.pil) + "\n");
        const std::string auth = "Basic_" + std::string("YWNjdDpzM2NyZXQtVXBsb2FkLVBhc3M=");  // acct:<secret>
        const std::string log = Log();
        for (const std::string& file : {image, std::string("index.html")})
            EXPECT_NE(log.find("PUT /picture/" + file + " " + r.notify + " " + auth + "\n"), std::string::npos) << log;
        EXPECT_TRUE(TempFoldersGone());
    }
    // Send kept the entered address in the history; the empty one was not added.
    CMailRecipientComboBox history;
    history.LoadHistory();
    ASSERT_EQ(history.count(), 1);
    EXPECT_EQ(history.GetItemText(0), "0901@phone.example.net");
    // The password is kept protected, never in clear, in the configuration.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_root + "/config")) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(ReadUploadText(entry.path().string()).find(kSecret), std::string::npos) << entry.path();
        }
    }
}

// The size rules on the written file: above 6120 bytes the question names 5120 (Cancel keeps
// the dialog open, nothing sent); from 32769 bytes 10052 refuses.
TEST_F(InternetSendTest, SizeQuestionsOnTheWrittenFile)
{
    StartServer();
    struct Row {
        const char* name;
        int w, h;
        int answer;
        const char* question;  // beginning of the message, empty for none
        bool sent;
    } rows[] = {
        {"small_no_question", 40, 40, 0, "", true},
        {"over_optimum_ok", 80, 80, IDOK, "Target file to be sent has ", true},
        {"over_optimum_cancel", 80, 80, IDCANCEL, "Target file to be sent has ", false},
        {"over_maximum", 120, 120, 0, "The file size, ", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::filesystem::remove_all(m_root + "/www/files");
        CScreenDocument doc;
        FillNoise(doc, r.w, r.h, 1);
        m_boxes = std::make_unique<CMessageBoxScript>();
        if (r.answer)
            m_boxes->Queue(r.answer);
        CInternetSendDlg dlg(doc.GetLead(), 24, 0, UploadFormat(FILE_PNG, ".png"));
        bool stayed = false;
        WhenSendUp([&](CInternetSendDlg& d) {
            static_cast<QDialog&>(d).accept();
            stayed = d.isVisible();
            if (stayed)
                d.reject();
        });
        EXPECT_EQ(dlg.exec(), r.sent ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(stayed, !r.sent);
        EXPECT_EQ(std::filesystem::exists(Stored("velan_trix.png")), r.sent);
        const auto texts = m_boxes->Texts();
        if (*r.question) {
            ASSERT_FALSE(texts.empty());
            EXPECT_EQ(texts[0].rfind(r.question, 0), 0u) << texts[0];
        } else {
            EXPECT_TRUE(texts.empty() || texts[0] == "Sending completed.");
        }
        EXPECT_TRUE(TempFoldersGone());
    }
}

// The check's messages with their numbers, on files of exact sizes.
TEST_F(InternetSendTest, CheckImageFileMessages)
{
    struct Row {
        long long size;
        int answer;
        bool result;
        std::vector<std::string> texts;
    } rows[] = {
        {6000, 0, true, {}},
        {6120, 0, true, {}},
        {20000, IDOK, true,
         {"Target file to be sent has 20000 bytes.\nIt exceeds optimum size of 5120 bytes to fit within 1 page.\n"
          "Certain phone models may not be capable of either sending this size of file nor displaying all fields."}},
        {20000, IDCANCEL, false,
         {"Target file to be sent has 20000 bytes.\nIt exceeds optimum size of 5120 bytes to fit within 1 page.\n"
          "Certain phone models may not be capable of either sending this size of file nor displaying all fields."}},
        {32768, IDOK, true, {"Target file to be sent has 32768 bytes.\nIt exceeds optimum size of 5120 bytes to fit "
                             "within 1 page.\nCertain phone models may not be capable of either sending this size of "
                             "file nor displaying all fields."}},
        {40000, 0, false,
         {"The file size, 40000 bytes, exceeds the maximum size that the phone can receive, 32768 bytes.\nPlease "
          "reduce the size of the file and try again."}},
        {-1, 0, false, {}},  // missing file
    };
    CScreenDocument doc;
    FillNoise(doc, 4, 4, 1);
    CInternetSendDlg dlg(doc.GetLead(), 24, 0, UploadFormat(FILE_JPEG, ".jpg"));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.size);
        const std::string path = m_root + "/Caf\xc3\xa9.jpg";  // a name the code page cannot hold
        std::filesystem::remove(path);
        if (r.size >= 0)
            std::ofstream(path, std::ios::binary) << std::string(size_t(r.size), 'x');
        m_boxes = std::make_unique<CMessageBoxScript>();
        if (r.answer)
            m_boxes->Queue(r.answer);
        EXPECT_EQ(dlg.CheckImageFile(path), r.result);
        auto want = r.texts;
        if (r.size < 0)
            want = {"Unable to open file.\nMake sure file is not used.\nFile Name:[" + path + "]"};
        EXPECT_EQ(m_boxes->Texts(), want);
        if (r.size < 0) {
            EXPECT_TRUE(m_boxes->asked().back().utf8);
        }
    }
}

// No settings (the library's settings dialog cancelled), or settings the library refuses
// (plain HTTP off loopback): nothing is sent, no message of ours, the dialog stays and no
// temporary folder is left.
TEST_F(InternetSendTest, NothingSentWithoutUsableSettings)
{
    int settingsAsked = 0;
    VxiSetSettingsDialog([&settingsAsked](VxiServerKind, VxiServerSettings&, QWidget*) {
        ++settingsAsked;
        return false;
    });
    struct Row {
        const char* name;
        const char* base;  // null: no settings
    } rows[] = {{"no_settings", nullptr}, {"plain_http_off_loopback", "http://192.0.2.1/up"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.base) {
            ASSERT_TRUE(VxiSaveSettings(VxiServerKind::http, {r.base, "acct", "", kSecret}));
        }
        CScreenDocument doc;
        FillNoise(doc, 8, 8, 1);
        m_boxes = std::make_unique<CMessageBoxScript>();
        CInternetSendDlg dlg(doc.GetLead(), 24, 0, UploadFormat(FILE_PNG, ".png"));
        bool stayed = false;
        WhenSendUp([&](CInternetSendDlg& d) {
            FindControl<QComboBox>(&d, CInternetSendDlg::IDC_ADDRESS)->setEditText("a@example.org");
            static_cast<QDialog&>(d).accept();
            stayed = d.isVisible();
            d.reject();
        });
        EXPECT_EQ(dlg.exec(), QDialog::Rejected);
        EXPECT_TRUE(stayed);
        EXPECT_TRUE(m_boxes->Texts().empty());
        EXPECT_TRUE(TempFoldersGone());
    }
    VxiSetSettingsDialog(nullptr);
    EXPECT_EQ(settingsAsked, 1);
}

// An address that would not be a plain address, or that holds a character CP932 cannot hold
// (named in the message), is refused before anything is written, sent or kept in the history.
TEST_F(InternetSendTest, InvalidAddressIsRefusedUnsent)
{
    StartServer();
    const struct {
        const char* typed;  // UTF-8
        const char* told;
    } rows[] = {
        {"a@b.org X-Evil: 1", screenupload::kInvalidAddress},
        {"j\xc3\xa9r\xc3\xb4me@b.org", "\xc3\xa9 \xc3\xb4 cannot be sent."},
        {"j\xc3\xbcrgen@b.org", "\xc3\xbc cannot be sent."},
        {"\xe2\x82\xac@b.org", "\xe2\x82\xac cannot be sent."},
        {"a\xe2\x80\x93" "b@b.org", "\xe2\x80\x93 cannot be sent."},
        {"\xf0\x9f\x98\x80@b.org", "\xf0\x9f\x98\x80 cannot be sent."},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.typed);
        CScreenDocument doc;
        FillNoise(doc, 8, 8, 1);
        m_boxes = std::make_unique<CMessageBoxScript>();
        CInternetSendDlg dlg(doc.GetLead(), 24, 0, UploadFormat(FILE_PNG, ".png"));
        WhenSendUp([&](CInternetSendDlg& d) {
            FindControl<QComboBox>(&d, CInternetSendDlg::IDC_ADDRESS)->setEditText(QString::fromUtf8(r.typed));
            static_cast<QDialog&>(d).accept();
            d.reject();
        });
        EXPECT_EQ(dlg.exec(), QDialog::Rejected);
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{r.told});
        EXPECT_EQ(Log(), "");
        CMailRecipientComboBox history;
        history.LoadHistory();
        EXPECT_EQ(history.count(), 0);
    }
}

// Button 2068 deletes the selected address from the stored history; with none selected the
// history stays.
TEST_F(InternetSendTest, DeleteHistoryEntry)
{
    {
        CMailRecipientComboBox seed;
        seed.AddString("old@example.org");
        seed.AddString("new@example.org");
        ASSERT_TRUE(seed.SaveHistory());
    }
    CScreenDocument doc;
    FillNoise(doc, 8, 8, 1);
    CInternetSendDlg dlg(doc.GetLead(), 24, 0, UploadFormat(FILE_PNG, ".png"));
    auto* box = FindControl<QComboBox>(&dlg, CInternetSendDlg::IDC_ADDRESS);
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->currentText().toStdString(), "new@example.org");  // the first entry selected
    box->setEditText("typed@example.org");  // no entry selected
    dlg.OnDeleteHistory();
    EXPECT_EQ(box->count(), 2);
    box->setCurrentIndex(1);
    dlg.OnDeleteHistory();
    CMailRecipientComboBox stored;
    stored.LoadHistory();
    ASSERT_EQ(stored.count(), 1);
    EXPECT_EQ(stored.GetItemText(0), "new@example.org");
}

// 32811 certifies the server settings; 32809 asks 10115; Yes deletes the uploaded category on the server, No sends nothing.
TEST_F(InternetSendTest, DeleteUploadedAsksThenDeletes)
{
    StartServer();
    std::filesystem::create_directories(Stored(""));
    std::ofstream(Stored("velan_trix.gif")) << "GIF89a";
    CVxScreenApp app(m_root + "/run", ProgramFolder());
    // 32809 is enabled once 32811's settings dialog has certified the server.
    const auto enabled = [&app] {
        CMyCmdUI ui(screencmd::ID_DELETE_UPLOADED);
        EXPECT_TRUE(app.Router()->QueryState(ui));
        return ui.enabled().value_or(false);
    };
    EXPECT_FALSE(enabled());
    const VxiServerSettings server{"http://127.0.0.1:" + std::to_string(m_server->Port()), "acct", "", kSecret};
    VxiSetSettingsDialog([&server](VxiServerKind, VxiServerSettings& s, QWidget*) {
        s = server;
        return true;
    });
    app.Router()->Execute(screencmd::ID_COMM_INTERNET);
    VxiSetSettingsDialog(nullptr);
    EXPECT_TRUE(enabled());
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        m_boxes = std::make_unique<CMessageBoxScript>();
        m_boxes->Queue(answer);
        app.Router()->Execute(screencmd::ID_DELETE_UPLOADED);
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Delete image on the server.\nContinue?"});
        EXPECT_EQ(std::filesystem::exists(Stored("velan_trix.gif")), answer == IDNO);
    }
    EXPECT_EQ(Log(), "HEAD / - Basic_YWNjdDpzM2NyZXQtVXBsb2FkLVBhc3M=\n"
                     "DELETE /picture/ - Basic_YWNjdDpzM2NyZXQtVXBsb2FkLVBhc3M=\n");
}

// Send Image of a document on the 16-bit phone (Zandor_ZX149): the fitness question, the format
// choice among the phone's file formats, then the upload of the image at the fitted depth.
TEST_F(InternetSendTest, SendImageCommandUploadsTheFittedImage)
{
    StartServer();
    CPhoneBase::EnableSound(false);
    SelectModel(13008, CE_DEVICE_CABLE);
    CImagePhone phone;
    ASSERT_TRUE(phone.SyncAllPhoneInfo(true));
    CScreenDocument::WriteContext context;
    context.phone = [&phone] { return &phone; };
    CScreenDocument::SetWriteContext(context);
    std::vector<int> offered;
    CScreenDocument::SetWriteFormatAsker([&offered](CWriteFormatDlg& dlg) {
        offered = {dlg.Format()};
        dlg.SelectFormat(FILE_PNG);
        return true;
    });
    CScreenDocument doc;
    FillNoise(doc, 24, 24, 1);
    m_boxes = std::make_unique<CMessageBoxScript>();
    WhenSendUp([](CInternetSendDlg& d) {
        static_cast<QDialog&>(d).accept();
        if (d.isVisible())
            d.reject();
    });
    const bool sent = doc.OnSendInternet();
    CScreenDocument::SetWriteFormatAsker(nullptr);
    CScreenDocument::SetWriteContext({});
    EXPECT_TRUE(sent);
    EXPECT_EQ(offered.size(), 1u);  // the format dialog was shown
    const auto texts = m_boxes->Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("The color depth of the image is too big!"), std::string::npos);
    EXPECT_EQ(texts[1], "Sending completed.");
    EXPECT_EQ(doc.GetBitsPixel(), 16);
    EXPECT_EQ(vxtest::CaptureOutput("/usr/bin/python3 -c 'import sys;from PIL import Image;i=Image.open(sys.argv[1]);"
                                    "print(i.format,i.size)' " + Stored("velan_trix.png") + " 2>&1"),
              "PNG (24, 24)\n");
    EXPECT_TRUE(TempFoldersGone());
}

// The preview plays an animation, each frame for its delay.
TEST_F(InternetSendTest, PreviewPlaysTheAnimation)
{
    CScreenDocument doc;
    FillNoise(doc, 8, 8, 2);
    doc.GetLead().SetBitmapListItemDelay(0, 600);
    // The clock starts before the dialog, whose preview starts playing as it is made.
    QElapsedTimer clock;
    clock.start();
    CInternetSendDlg dlg(doc.GetLead(), 8, 0, UploadFormat(FILE_GIF, ".gif"));
    const CMyLead& preview = dlg.Preview()->Lead();
    EXPECT_EQ(preview.GetBitmapListCount(), 2);
    while (preview.GetBitmapListIndex() == 0 && clock.elapsed() < 5000)
        QTest::qWait(10);
    EXPECT_EQ(preview.GetBitmapListIndex(), 1);
    EXPECT_GE(clock.elapsed(), 550);                   // the first frame's delay
    EXPECT_EQ(doc.GetLead().GetBitmapListIndex(), 0);  // the document's control is left alone
}

TEST_F(InternetSendTest, Screenshot)
{
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    const QFont old = QApplication::font();
    QApplication::setFont(vxtest::FixedFont());
    {
        CMailRecipientComboBox seed;
        seed.AddString("0901@phone.example.net");
        ASSERT_TRUE(seed.SaveHistory());
        CScreenDocument doc;
        CLeadBitmap bmp(96, 72, 24);
        for (int y = 0; y < 72; ++y)
            for (int x = 0; x < 96; ++x)
                bmp.SetPixel(x, y, RGB(x * 255 / 95, 120, y * 255 / 71));
        ASSERT_EQ(doc.GetLead().SetBitmap(&bmp), 0);
        CInternetSendDlg dlg(doc.GetLead(), 24, 0, UploadFormat(FILE_PNG, ".png"));
        vxtest::ExpectMatchesReference(dlg.grab().toImage(), "dialog_529.png");
    }
    QApplication::setFont(old);
}

} // namespace
