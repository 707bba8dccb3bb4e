// The Frame and Animation Editor commands dispatched in the running program: each opens its
// dialog on the active image and, on OK, a new document from the dialog's result.
#include "../../dialogs/tests/ScreenFixture.h"

#include "core/Profile.h"
#include "imagephone/ImagePhone.h"
#include "imageeditor/NewDocumentSource.h"
#include "screendialogs/AnimationEffectDlg.h"
#include "screendialogs/FrameStampDlgs.h"
#include "screenmain/MainFrame.h"
#include "screenview/ScreenCommands.h"
#include "screendoc/ScreenDocument.h"
#include "screenview/ScreenProducers.h"
#include "screenmain/VxScreenApp.h"
#include "screenview/VxScreenView.h"
#include "screendialogs/WizardDlgs.h"
#include "ui/CommandRouter.h"
#include "ui/VxUtil.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>

#include <filesystem>
#include <fstream>

namespace producertest {

using namespace screencmd;

// Answers the administrator question with yes, so the tests do not depend on the account they run
// under.
class AlwaysAdmin final : public IAdminCheck {
public:
    bool IsAdministrator() const override { return true; }
};

// Starts a whole application with one blank document for each test. The tests replace the modal
// dialogs by runners, dispatch a command and then look at the active document. Pictures copied to
// the program folder do not overwrite files that are already there.
class ProducerCommandTest : public screentest::ScreenFolders {
protected:
    void SetUp() override
    {
        ScreenFolders::SetUp();
        // The frames and stamps in the data's sub-folders.
        std::filesystem::copy(std::filesystem::path(vxtest::DataDir()) / "../../../data/Screen", ProgramFolder() + "/Screen",
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
        // Only a pointer is handed over, so TearDown must clear it before the fixture and its
        // m_admin are destroyed.
        CVxUtil::SetAdminCheck(&m_admin);
        // The settings are shared between views and outlive a single test; assigning defaults
        // keeps one test's choices out of the next.
        CVxScreenView::SharedSettings() = CVxScreenView::Settings{};
        // The model and the wizard flag are set before the application is created, so that
        // InitInstance starts with them.
        SelectModel(13007, 0, 3);
        SetWizardDisabled(CMainFrame::kProfileName, 1);
        m_app = std::make_unique<CVxScreenApp>(m_root + "/run", ProgramFolder());
        // A failed ASSERT here skips the test's body but not TearDown, which is why TearDown
        // checks m_app for null.
        ASSERT_TRUE(m_app->InitInstance({}));
        Pump();
        m_app->Phone()->SyncAllPhoneInfo(true);
        m_app->Router()->Execute(ID_FILE_NEW);
        ASSERT_NE(m_app->MainFrame()->ActiveView(), nullptr);
        // Comes after the first document was made, so the tests begin with a source holding no
        // images; the Cancel test relies on that.
        TheNewDocumentSource().Reset(16, 1000, 0);
    }
    void TearDown() override
    {
        // The runners are global and may capture a test's local variables by reference, such as
        // runs, so they must not survive the test.
        screenproducers::SetFrameDialogRunner(nullptr);
        screenproducers::SetAnimationDialogRunner(nullptr);
        for (CScreenDocument* doc : CScreenDocument::AllDocuments())
            doc->SetModifiedFlag(false);  // no question when the windows close
        if (m_app)
            m_app->ExitInstance();
        m_app.reset();
        CVxUtil::SetAdminCheck(nullptr);
        ScreenFolders::TearDown();
    }
    // Handling one event can post others, so several rounds are run to let such follow-up work
    // finish before a test looks at the result.
    static void Pump()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Needs an active view, which SetUp has asserted. After a command has opened a document, this
    // returns the new one, so keep a pointer beforehand if the old one is needed.
    CScreenDocument* ActiveDoc() const { return m_app->MainFrame()->ActiveView()->GetDocument(); }
    // Sends the command through the active view's router, as the commands under test work on that
    // view's image.
    void Dispatch(unsigned id)
    {
        m_app->MainFrame()->ActiveView()->Router()->Execute(id);
        Pump();
    }

    AlwaysAdmin m_admin;
    std::unique_ptr<CVxScreenApp> m_app;
};

TEST_F(ProducerCommandTest, FrameOpensItsDialogAndOkOpensTheFramedImage)
{
    CScreenDocument* image = ActiveDoc();
    // The size is read now because ActiveDoc() will name another document after the command.
    const int w = image->GetLead().GetBitmapWidth(), h = image->GetLead().GetBitmapHeight();
    int runs = 0;
    screenproducers::SetFrameDialogRunner([&runs](CFrameSelectDlg& dlg) {
        ++runs;
        EXPECT_EQ(dlg.objectName(), QStringLiteral("Dialog534"));
        // Row i of the list belongs to Pairs()[i]. The names are compared without their folder, as
        // the picture's path depends on the program folder of this run.
        for (int i = 0; i < dlg.List()->count(); ++i)
            if (QFileInfo(QString::fromStdString(dlg.List()->Pairs()[size_t(i)].picture)).fileName() == "Hearts.png")
                dlg.List()->setCurrentRow(i);
        // OnOK() can leave the dialog unaccepted, so the answer comes from result() instead of
        // being assumed.
        dlg.OnOK();
        return dlg.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    Dispatch(ID_FRAME);
    ASSERT_EQ(runs, 1);
    EXPECT_EQ(m_app->DocTemplate()->DocumentCount(), 2u);
    ASSERT_NE(ActiveDoc(), image);
    const CMyLead& framed = ActiveDoc()->GetLead();
    EXPECT_EQ(framed.GetBitmapListCount(), 1);
    EXPECT_EQ(framed.GetBitmapWidth(), w);
    EXPECT_EQ(framed.GetBitmapHeight(), h);
    // Two samples on the middle row: x = 1 lies in the border at the left edge, and w / 2 in the
    // frame's opening.
    EXPECT_NE(framed.GetPixel(1, h / 2), RGB(255, 255, 255));  // the frame's border
    EXPECT_EQ(framed.GetPixel(w / 2, h / 2), RGB(255, 255, 255));  // the image shows through
    // The mode has to be back at blank once the result is handed over, or the next New would not
    // start an empty document.
    EXPECT_EQ(TheNewDocumentMode(), NEWDOC_BLANK);
}

TEST_F(ProducerCommandTest, CancelOpensNothingAndLeavesTheDocument)
{
    // A copy of the bitmap, not a reference, so that a change made in place would show up in the
    // comparison below.
    const CLeadBitmap before = ActiveDoc()->GetLead().GetBitmap();
    screenproducers::SetFrameDialogRunner([](CFrameSelectDlg&) { return int(IDCANCEL); });
    screenproducers::SetAnimationDialogRunner([](CAnimationEffectDlg&) { return int(IDCANCEL); });
    Dispatch(ID_FRAME);
    Dispatch(ID_ANIMATION_EDITOR);
    EXPECT_EQ(m_app->DocTemplate()->DocumentCount(), 1u);
    EXPECT_EQ(ActiveDoc()->GetLead().GetBitmap(), before);
    EXPECT_FALSE(ActiveDoc()->IsModified());
    EXPECT_TRUE(TheNewDocumentSource().Images().empty());
    EXPECT_EQ(TheNewDocumentMode(), NEWDOC_BLANK);
}

TEST_F(ProducerCommandTest, AnimationEditorGeneratesANewDocument)
{
    // Index -1 appends, so the blue picture becomes item 1 after the blank one. Item 0 then gets
    // the same delay of 400.
    ActiveDoc()->GetLead().InsertBitmapListItem(-1, CLeadBitmap(120, 160, 24, RGB(0, 0, 255)), 400);
    ActiveDoc()->GetLead().SetBitmapListItemDelay(0, 400);
    screenproducers::SetAnimationDialogRunner([](CAnimationEffectDlg& dlg) {
        EXPECT_EQ(dlg.FrameWidth(), 120);  // the phone's display
        EXPECT_EQ(dlg.FrameHeight(), 160);
        dlg.OnOK();
        return int(IDOK);
    });
    Dispatch(ID_ANIMATION_EDITOR);
    ASSERT_EQ(m_app->DocTemplate()->DocumentCount(), 2u);
    const CMyLead& made = ActiveDoc()->GetLead();
    ASSERT_EQ(made.GetBitmapListCount(), 2);
    EXPECT_EQ(made.GetBitmapListItemDelay(1), 400);
    // (60, 80) is the centre of the 120 by 160 frame; blue there shows that the second picture
    // kept its place in the order.
    EXPECT_EQ(made.BitmapListItem(1)->GetPixel(60, 80), RGB(0, 0, 255));
    EXPECT_EQ(ActiveDoc()->GetLoopCount(), 16);
}

TEST_F(ProducerCommandTest, StampKeepsTheLastStampThatLoaded)
{
    // A file with a picture's extension but plain text inside, so it can be chosen and then fails
    // to load. The temporary stream closes at the end of the statement, before a dialog reads the
    // folder.
    std::ofstream(ProgramFolder() + "/Screen/stamp/Broken.png") << "not a picture";
    struct Step {
        const char* choose;  // file name chosen; empty: Cancel
        int starWidth;       // width of the stamp held afterwards (0: none yet)
    };
    // The steps share one held stamp, so their order matters: Broken.png expects 0 before the star
    // has loaded and 48 afterwards.
    const Step steps[] = {
        {"", 0},            // Cancel before any stamp: still none
        {"Broken.png", 0},  // unloadable: the tool gets no empty stamp
        {"Star.png", 48},
        {"Broken.png", 48},  // unloadable: the star stays
        {"", 48},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.choose);
        // Captured by value, because the stored runner outlives this pass of the loop.
        std::string chosen = step.choose;
        screenproducers::SetStampDialogRunner([chosen](CStampSelectDlg& dlg) {
            EXPECT_EQ(dlg.objectName(), QStringLiteral("Dialog535"));
            if (chosen.empty())
                return int(IDCANCEL);
            for (int i = 0; i < dlg.List()->count(); ++i)
                if (QFileInfo(QString::fromStdString(dlg.List()->Pairs()[size_t(i)].picture)).fileName() ==
                    QString::fromStdString(chosen))
                    dlg.List()->setCurrentRow(i);
            dlg.OnOK();
            return dlg.result() == QDialog::Accepted ? int(IDOK) : int(IDCANCEL);
        });
        Dispatch(ID_TOOL_STAMP);
        // The stamp and its shape are held side by side and must change together; a failed load
        // may not alter just one of them.
        EXPECT_EQ(screenproducers::CurrentStamp().Width(), step.starWidth);
        EXPECT_EQ(screenproducers::CurrentStampShape().ImageWidth(), step.starWidth);
    }
    EXPECT_TRUE(m_boxes->Texts().empty());  // no "not available yet"
    // TearDown clears the frame and animation runners, so this test removes its stamp runner
    // itself.
    screenproducers::SetStampDialogRunner(nullptr);
}

} // namespace producertest
