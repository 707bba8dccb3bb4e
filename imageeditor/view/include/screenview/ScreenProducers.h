#pragma once
// The document commands that produce a new document through the pending content: Frame
// (the frame selection dialog) and Animation Editor (the animation effect dialog). On OK each
// sets the new-document mode to the source and posts New to the main window.

#include <functional>

class CAnimationEffectDlg;
class CFrameSelectDlg;
class CLeadBitmap;
class CLeadRegion;
class CStampSelectDlg;
class CScreenDocument;
class QWidget;

namespace screenproducers {

// Run a dialog modally and give IDOK or IDCANCEL; tests replace them (null: the dialog's own).
void SetFrameDialogRunner(std::function<int(CFrameSelectDlg&)> run);
void SetAnimationDialogRunner(std::function<int(CAnimationEffectDlg&)> run);
void SetStampDialogRunner(std::function<int(CStampSelectDlg&)> run);

// mainWindow receives the posted New; the dialogs open on it. true when New was posted.
bool OnFrame(CScreenDocument& doc, QWidget* mainWindow);
bool OnAnimationEditor(CScreenDocument& doc, int displayWidth, int displayHeight, QWidget* mainWindow);

// The stamp selection dialog on the stamp tool's picture and shape. true when OK gave a new,
// non-empty stamp; Cancel, or a stamp that cannot be loaded, leaves both as they were, so the
// tool never holds an empty stamp.
bool ChooseStamp(CLeadBitmap& stamp, CLeadRegion& shape, QWidget* parent);
// The stamp the Stamp command chose last (empty until one is chosen).
const CLeadBitmap& CurrentStamp();
const CLeadRegion& CurrentStampShape();
// The Stamp command: ChooseStamp on the current stamp.
bool OnToolStamp(QWidget* parent);

} // namespace screenproducers
