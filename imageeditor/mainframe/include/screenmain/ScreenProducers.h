#pragma once
// The document commands that produce a new document through the pending content: Frame
// (the frame selection dialog) and Animation Editor (the animation effect dialog). On OK each
// sets the new-document mode to the source and posts New to the main window.

#include <functional>

class CAnimationEffectDlg;
class CFrameSelectDlg;
class CScreenDocument;
class QWidget;

namespace screenproducers {

// Run a dialog modally and give IDOK or IDCANCEL; tests replace them (null: the dialog's own).
void SetFrameDialogRunner(std::function<int(CFrameSelectDlg&)> run);
void SetAnimationDialogRunner(std::function<int(CAnimationEffectDlg&)> run);

// mainWindow receives the posted New; the dialogs open on it. true when New was posted.
bool OnFrame(CScreenDocument& doc, QWidget* mainWindow);
bool OnAnimationEditor(CScreenDocument& doc, int displayWidth, int displayHeight, QWidget* mainWindow);

} // namespace screenproducers
