/*
 * Opens the frame, animation and stamp dialogs and passes on what they produce. A frame result
 * goes into the shared new-document source, and the frame and animation commands then post
 * ID_FILE_NEW, so the document itself is created by that command and not here. A chosen stamp
 * instead stays in a static picture and region pair that the stamp tool reads. For each dialog a
 * runner function can be installed in place of the modal run, and an empty runner means the real
 * dialog is shown.
 */
#include "screenview/ScreenProducers.h"

#include "imageeditor/NewDocumentSource.h"
#include "screendialogs/AnimationEffectDlg.h"
#include "screendialogs/FrameStampDlgs.h"
#include "screenview/ScreenCommands.h"
#include "screendoc/ScreenDocument.h"
#include "ui/Message.h"
#include "ui/MessageBox.h"

namespace screenproducers {
namespace {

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

std::function<int(CStampSelectDlg&)>& StampRunner()
{
    static std::function<int(CStampSelectDlg&)> run;
    return run;
}

// The stamp tool's picture and the region of its kept pixels.
struct StampControl {
    CLeadBitmap bitmap;
    CLeadRegion shape;
};

StampControl& TheStampControl()
{
    static StampControl control;
    return control;
}

// The mode is set before the command is posted, so it is in place whenever ID_FILE_NEW is handled.
// Without a main window the mode is still set but nothing is posted.
void PostNew(QWidget* mainWindow)
{
    TheNewDocumentMode() = NEWDOC_SOURCE;
    if (mainWindow)
        VxPostCommand(mainWindow, screencmd::ID_FILE_NEW);
}

} // namespace

void SetFrameDialogRunner(std::function<int(CFrameSelectDlg&)> run) { FrameRunner() = std::move(run); }
void SetAnimationDialogRunner(std::function<int(CAnimationEffectDlg&)> run) { AnimationRunner() = std::move(run); }
void SetStampDialogRunner(std::function<int(CStampSelectDlg&)> run) { StampRunner() = std::move(run); }

bool OnFrame(CScreenDocument& doc, QWidget* mainWindow)
{
    doc.EndViewWork();
    CFrameSelectDlg dlg(doc.GetLead().GetBitmap(), mainWindow);
    int result = IDCANCEL;
    // A runner takes the place of DoModal, so OnInitDialog is called by hand first; if it returns
    // false, the run counts as cancelled.
    if (FrameRunner())
        result = dlg.OnInitDialog() ? FrameRunner()(dlg) : IDCANCEL;
    else
        result = dlg.DoModal();
    if (result != IDOK)
        return false;
    CLeadBitmap framed = dlg.TakeResult();
    if (framed.IsEmpty())
        return false;
    // The source is reset only once there is a picture to put in it, so a cancelled or empty
    // result leaves its earlier contents alone.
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
    const int result = AnimationRunner() ? AnimationRunner()(dlg) : (dlg.exec() == QDialog::Accepted ? IDOK : IDCANCEL);
    if (result != IDOK)
        return false;
    // Unlike OnFrame, nothing is appended to the source here.
    PostNew(mainWindow);
    return true;
}

bool ChooseStamp(CLeadBitmap& stamp, CLeadRegion& shape, QWidget* parent)
{
    // The dialog loads into an empty picture: only a stamp that loaded replaces the tool's.
    CLeadBitmap chosen;
    CLeadRegion chosenShape;
    CStampSelectDlg dlg(chosen, chosenShape, parent);
    int result = IDCANCEL;
    if (StampRunner())
        result = dlg.OnInitDialog() ? StampRunner()(dlg) : IDCANCEL;
    else
        result = dlg.DoModal();
    if (result != IDOK || chosen.IsEmpty())
        return false;
    // Picture and region move together, so the shape always belongs to the stamp beside it.
    stamp = std::move(chosen);
    shape = std::move(chosenShape);
    return true;
}

const CLeadBitmap& CurrentStamp() { return TheStampControl().bitmap; }
const CLeadRegion& CurrentStampShape() { return TheStampControl().shape; }

bool OnToolStamp(QWidget* parent)
{
    return ChooseStamp(TheStampControl().bitmap, TheStampControl().shape, parent);
}

} // namespace screenproducers
