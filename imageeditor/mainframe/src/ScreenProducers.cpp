/*
 * Runs the frame and animation dialogs for a document and, when one ends with OK, asks the main
 * window for a new document. Each entry point first ends the view's pending work, then shows its
 * dialog or hands it to an installed runner, and leaves quietly on any result but IDOK. The new
 * document is requested by a posted command, with the shared document mode set beforehand.
 */
#include "screenmain/ScreenProducers.h"

#include "imageeditor/NewDocumentSource.h"
#include "screenmain/AnimationEffectDlg.h"
#include "screenmain/FrameStampDlgs.h"
#include "screenmain/ScreenCommands.h"
#include "screenmain/ScreenDocument.h"
#include "ui/Message.h"
#include "ui/MessageBox.h"

namespace screenproducers {
namespace {

// The function-local static is built on first use and starts empty, which callers test to choose
// between the runner and the real dialog.
std::function<int(CFrameSelectDlg&)>& FrameRunner()
{
    static std::function<int(CFrameSelectDlg&)> run;
    return run;
}

std::function<int(CAnimationEffectDlg&)>& AnimationRunner()
{
    static std::function<int(CAnimationEffectDlg&)> run;
    return run;
}

// The mode is set even without a window; only the posting is skipped then. Posting lets the
// calling dialog function return before the command is handled.
void PostNew(QWidget* mainWindow)
{
    TheNewDocumentMode() = NEWDOC_SOURCE;
    if (mainWindow)
        VxPostCommand(mainWindow, screencmd::ID_FILE_NEW);
}

} // namespace

// Passing an empty function restores the real dialog, since OnFrame tests the stored function
// before calling it.
void SetFrameDialogRunner(std::function<int(CFrameSelectDlg&)> run) { FrameRunner() = std::move(run); }
void SetAnimationDialogRunner(std::function<int(CAnimationEffectDlg&)> run) { AnimationRunner() = std::move(run); }

bool OnFrame(CScreenDocument& doc, QWidget* mainWindow)
{
    doc.EndViewWork();
    CFrameSelectDlg dlg(doc.GetLead().GetBitmap(), mainWindow);
    int result = IDCANCEL;
    // A runner does not go through DoModal, so OnInitDialog is called here explicitly; if it
    // fails, the runner is not called and the result counts as a cancel.
    if (FrameRunner())
        result = dlg.OnInitDialog() ? FrameRunner()(dlg) : IDCANCEL;
    else
        result = dlg.DoModal();
    if (result != IDOK)
        return false;
    CLeadBitmap framed = dlg.TakeResult();
    // OK without a picture also returns false, before the shared source is reset, so its earlier
    // content survives.
    if (framed.IsEmpty())
        return false;
    TheNewDocumentSource().Reset(16, 1000, 0);
    TheNewDocumentSource().Append(std::move(framed));
    PostNew(mainWindow);
    return true;
}

bool OnAnimationEditor(CScreenDocument& doc, int displayWidth, int displayHeight, QWidget* mainWindow)
{
    doc.EndViewWork();
    doc.SetRegion(nullptr);
    std::vector<CVxScreenDoc*> all(CScreenDocument::AllDocuments().begin(), CScreenDocument::AllDocuments().end());
    CAnimationEffectDlg dlg(displayWidth, displayHeight, doc, all, mainWindow);
    // QDialog's own result code is translated to IDOK or IDCANCEL, while a runner must return
    // those values itself.
    const int result = AnimationRunner() ? AnimationRunner()(dlg) : (dlg.exec() == QDialog::Accepted ? IDOK : IDCANCEL);
    if (result != IDOK)
        return false;
    // Unlike OnFrame, this function puts nothing into the shared source itself; it only selects
    // the mode and posts the command.
    PostNew(mainWindow);
    return true;
}

} // namespace screenproducers
