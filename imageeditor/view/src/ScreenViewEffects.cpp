// The view's Modify Image commands that work through the imaging core and its dialogs: effects,
// flips, turns, colour tones (under both spellings' ids), gradation and the colour count. Each
// acts on the selection when there is one, else on the whole frame; turns release the selection.

#include "screenview/VxScreenView.h"

#include "screenview/ScreenCommands.h"
#include "screendoc/ScreenDocument.h"

#include "imaging/Effects.h"
#include "imaging/ImagingError.h"
#include "imaging/Region.h"
#include "ui/CmdUI.h"
#include "ui/CommandRouter.h"
#include "ui/MessageBox.h"
#include "ui/UiLanguage.h"
#include "ui/WaitCursor.h"

#include <QtWidgets/QApplication>

#include <cstdio>
#include <new>

using namespace screencmd;

namespace screeneffects {

inline constexpr const char* kUnknownError = "Unknown error occurred\nCODE = %d";  // 10039
inline constexpr const char* kColorsUsed = "%d colors are used.";                  // 10032
inline constexpr const char* kColoursUsed = "%d colours are used.";                // 10036
// The dialogs return this code when the user cancels; it ends a command without a message.
inline constexpr int kCancelled = 20150;

// One host for every view, created on first use and replaced as a whole by SetImagingHost.
CVxScreenView::ImagingHost& Host()
{
    static CVxScreenView::ImagingHost host;
    return host;
}

// The view's own dialog control when no application provides one.
CMyLeadDlg& OwnDialog()
{
    // The texts are declared before the dialog that keeps a pointer to them, so they are built
    // first and destroyed last.
    static CDialogTexts texts;
    static CMyLeadDlg dialog(&texts);
    return dialog;
}

// Hands out the same dialog object on each call, so flags and values set by one command are still
// there for the next. Callers therefore set what they depend on before showing it.
CMyLeadDlg& Dialog()
{
    CMyLeadDlg* d = Host().dialog;
    return d ? *d : OwnDialog();
}

void Prepare()
{
    // A prepare callback replaces the defaults below entirely; the view's own dialog is then left
    // untouched here.
    if (Host().prepare) {
        Host().prepare();
    } else {
        OwnDialog().SetBackColor(RGB(255, 255, 255));
        OwnDialog().SetEnableMethodErrors(false);
    }
}

// A host's report callback receives every code, including 0 and cancellation. The filter for
// silent codes applies only to the built-in message box.
void Report(int code, QWidget* parent)
{
    if (Host().report) {
        Host().report(code);
        return;
    }
    if (code == 0 || code == kCancelled || code == 20162)
        return;
    char text[96];
    std::snprintf(text, sizeof text, kUnknownError, code);
    VxMessageBox(text, MB_OK, parent);
}

}  // namespace screeneffects

void CVxScreenView::SetImagingHost(ImagingHost host) { screeneffects::Host() = std::move(host); }

// Wraps a command handler so that imaging errors and exhausted memory end in a message rather than
// leaving the router. The code below the first try runs only after one of those two exceptions;
// other exception types pass through.
void CVxScreenView::OnViewCommand(unsigned id, std::function<void()> handler)
{
    m_pRouter->OnCommand(id, [this, handler = std::move(handler)] {
        int code = 0;
        try {
            handler();
            return;
        } catch (const CImagingException& e) {
            code = e.m_nCode;
        } catch (const std::bad_alloc&) {
            code = IMG_ERROR_NO_MEMORY;
        }
        // The view may have let its frame go (a frame switch): show the document's again.
        try {
            // A second failure while reloading is swallowed, so the user is told the code of the
            // first one. Reload and repaint come before the report so that the frame is back on
            // screen when the message opens.
            LoadCurrentFrame();
        } catch (const CImagingException&) {
        } catch (const std::bad_alloc&) {
        }
        m_pLeadWnd->ForceRepaint();
        screeneffects::Report(code, this);
    });
}

void CVxScreenView::RegisterEffectCommands()
{
    CCommandRouter& r = *m_pRouter;
    // The id is captured by value, so each handler keeps its own command after the loop has moved
    // on.
    for (unsigned id : {ID_SOFTEN, ID_SHARPEN, ID_EMBOSS, ID_CANCEL_NOISE, ID_FLIP_VERTICAL, ID_FLIP_HORIZONTAL})
        OnViewCommand(id, [this, id] { OnEffect(id); });
    r.OnUpdate(ID_CANCEL_NOISE, [this](CMyCmdUI& ui) { ui.Enable(m_pDoc && m_pDoc->GetBitsPixel() <= 4); });
    for (unsigned id : {ID_MOSAIC, ID_ROTATE, ID_ROTATE_DIAGONAL})
        OnViewCommand(id, [this, id] { OnEffectDialog(id); });
    for (unsigned id : {ID_BRIGHTNESS, ID_CONTRAST, ID_HUE, ID_SATURATION, ID_BRIGHTNESS_AU, ID_CONTRAST_AU, ID_HUE_AU,
                        ID_SATURATION_AU})
        OnViewCommand(id, [this, id] { OnTone(id); });
    OnViewCommand(ID_INVERT, [this] { OnToneInvert(); });
    OnViewCommand(ID_INVERT_AU, [this] { OnToneInvert(); });
    OnViewCommand(ID_GRADATION, [this] { OnGradation(); });
    OnViewCommand(ID_COLOR_COUNT, [this] { OnCountColors(); });
}

// Runs an operation on a copy of the shown frame and puts the copy back. If the operation throws
// an imaging error, SetBitmap is not reached and the error's code is returned; std::bad_alloc is
// not caught here and goes up to the OnViewCommand wrapper. With no frame the operation is not
// called at all.
int CVxScreenView::ApplyToFrame(const std::function<void(CLeadBitmap&)>& op)
{
    const CLeadBitmap* shown = Lead().Bitmap();
    if (!shown)
        return IMG_ERROR_NO_BITMAP;
    CLeadBitmap bmp = *shown;
    int code = 0;
    try {
        op(bmp);
        code = Lead().SetBitmap(&bmp);
    } catch (const CImagingException& e) {
        code = e.m_nCode;
    }
    CommitToDocument();
    // An operation that changed the size, such as a turn, needs the view fitted again; one that
    // kept it leaves the zoom and position as they were.
    if (bmp.Width() != m_pLeadWnd->SrcWidth() || bmp.Height() != m_pLeadWnd->SrcHeight())
        OnViewFitFrame();
    return code;
}

void CVxScreenView::OnEffect(unsigned command)
{
    if (m_nAppType == 10)
        return;
    // A floater is dropped into the frame first, so the effect also covers its pixels. The clip
    // pointer is taken afterwards.
    EndFloatingWork();
    int code = 0;
    {
        // The inner block ends the wait cursor before Report can open a message box.
        CWaitCursor wait;
        const CLeadRegion* clip = HasSelection() ? &m_region : nullptr;
        code = ApplyToFrame([command, clip](CLeadBitmap& b) {
            switch (command) {
            // Softening is the sharpening call with a negative strength: -500 here against 500
            // below.
            case ID_SOFTEN: imaging::Sharpen(b, -500, clip); break;
            case ID_SHARPEN: imaging::Sharpen(b, 500, clip); break;
            case ID_EMBOSS: imaging::Emboss(b, 1, 500, clip); break;
            case ID_CANCEL_NOISE: imaging::Median(b, 2, clip); break;
            case ID_FLIP_VERTICAL: imaging::Flip(b, clip); break;
            // Of the ids registered for this handler, only ID_FLIP_HORIZONTAL is left for the
            // default.
            default: imaging::Reverse(b, clip); break;
            }
        });
    }
    screeneffects::Report(code, this);
    m_pLeadWnd->ForceRepaint();
}

// Shows the mosaic or angle dialog, then applies the values it holds. For the two turns the
// selection is released before the dialog opens, so it stays released even if the user cancels.
void CVxScreenView::OnEffectDialog(unsigned command)
{
    if (m_nAppType == 10)
        return;
    EndFloatingWork();
    screeneffects::Prepare();
    CMyLeadDlg& dlg = screeneffects::Dialog();
    dlg.SetBitmap(Lead().Bitmap());
    short result = 0;
    if (command == ID_MOSAIC) {
        dlg.SetUIFlags(CMyLeadDlg::kChangeMosaic);
        dlg.SetChangeVal(5);
        result = dlg.ShowChangeDlg(this);
    } else {
        // A turn changes the frame's size: the selection goes first.
        OnEditReleaseSelection();
        dlg.SetBackColor(RGB(255, 255, 255));
        if (command == ID_ROTATE)
            dlg.SetAngleFlag(0);
        dlg.SetUIFlags(command == ID_ROTATE ? CMyLeadDlg::kAngleRotate : CMyLeadDlg::kAngleShear);
        result = dlg.ShowAngleDlg(this);
    }
    // The dialog outlives this call, and ApplyToFrame is about to replace the frame, so the
    // pointer is taken back before any pixels change.
    dlg.SetBitmap(nullptr);
    if (result == 0) {
        int code = 0;
        {
            CWaitCursor wait;
            code = ApplyToFrame([&](CLeadBitmap& b) {
                // Only the mosaic respects a selection; the turns work on the whole frame and fill
                // with the dialog's background colour.
                if (command == ID_MOSAIC)
                    imaging::Mosaic(b, dlg.GetChangeVal(), HasSelection() ? &m_region : nullptr);
                else if (command == ID_ROTATE)
                    imaging::Rotate(b, dlg.GetAngle(), dlg.GetAngleFlag(), dlg.GetBackColor());
                else
                    imaging::Shear(b, dlg.GetAngle(), dlg.GetAngleFlag() != 0, dlg.GetBackColor());
            });
        }
        screeneffects::Report(code, this);
    } else if (result != screeneffects::kCancelled) {
        screeneffects::Report(result, this);
    }
    m_pLeadWnd->ForceRepaint();
}

// Serves brightness, contrast, hue and saturation under both spellings' ids. The id is first
// reduced to a dialog flag, and the same flag later picks the imaging call: ID_HUE and ID_HUE_AU
// both give kChangeHue and end in imaging::Hue. Brightness is the starting value, so its two ids
// need no test.
void CVxScreenView::OnTone(unsigned command)
{
    EndFloatingWork();
    screeneffects::Prepare();
    CMyLeadDlg& dlg = screeneffects::Dialog();
    dlg.SetBitmap(Lead().Bitmap());
    uint32_t flags = CMyLeadDlg::kChangeBrightness;
    if (command == ID_CONTRAST || command == ID_CONTRAST_AU)
        flags = CMyLeadDlg::kChangeContrast;
    else if (command == ID_HUE || command == ID_HUE_AU)
        flags = CMyLeadDlg::kChangeHue;
    else if (command == ID_SATURATION || command == ID_SATURATION_AU)
        flags = CMyLeadDlg::kChangeSaturation;
    dlg.SetUIFlags(flags);
    // The dialog is shared, so without this it would open with the last value used, for instance
    // the 5 that the mosaic command sets.
    dlg.SetChangeVal(0);
    const short result = dlg.ShowChangeDlg(this);
    dlg.SetBitmap(nullptr);
    if (result == screeneffects::kCancelled)
        return;
    if (result != 0) {
        screeneffects::Report(result, this);
        return;
    }
    int code = 0;
    {
        CWaitCursor wait;
        // Read once the dialog has closed, since it then holds the user's choice.
        const int change = dlg.GetChangeVal();
        const CLeadRegion* clip = HasSelection() ? &m_region : nullptr;
        code = ApplyToFrame([flags, change, clip](CLeadBitmap& b) {
            if (flags == CMyLeadDlg::kChangeContrast)
                imaging::Contrast(b, change, clip);
            else if (flags == CMyLeadDlg::kChangeHue)
                imaging::Hue(b, change, clip);
            else if (flags == CMyLeadDlg::kChangeSaturation)
                imaging::Saturation(b, change, clip);
            else
                imaging::Intensity(b, change, clip);
        });
        m_pLeadWnd->ForceRepaint();
    }
    screeneffects::Report(code, this);
}

// Needs no dialog, so it runs as soon as any floater has been dropped into the frame.
void CVxScreenView::OnToneInvert()
{
    EndFloatingWork();
    const CLeadRegion* clip = HasSelection() ? &m_region : nullptr;
    (void)ApplyToFrame([clip](CLeadBitmap& b) { imaging::Invert(b, clip); });
    m_pLeadWnd->ForceRepaint();
}

void CVxScreenView::OnGradation()
{
    if (m_nAppType == 10)
        return;
    EndFloatingWork();
    screeneffects::Prepare();
    CMyLeadDlg& dlg = screeneffects::Dialog();
    // The dialog starts from the view's current drawing colours; the colours drawn are read back
    // from it, so a change made there counts for this gradient only and leaves the view's colours
    // alone.
    dlg.SetStartColor(ForeColor());
    dlg.SetEndColor(BackColor());
    dlg.SetUIFlags(0x7C3);
    dlg.SetBitmap(Lead().Bitmap());
    const short result = dlg.ShowGradientDlg(this);
    dlg.SetBitmap(nullptr);
    if (result == screeneffects::kCancelled)
        return;
    // Over the selection's bounds, inside the selection; without one over the whole frame.
    const CLeadRegion* clip = HasSelection() ? &m_region : nullptr;
    (void)ApplyToFrame([&dlg, clip](CLeadBitmap& b) {
        // CRgnBounds holds left, top, width and height, not right and bottom. A selection 100 wide
        // starting at column 50 thus gives left 50 and width 100, and the gradient is spread over
        // those 100 columns rather than the whole frame.
        const CRgnBounds r = clip ? clip->Bounds() : CRgnBounds{0, 0, b.Width(), b.Height()};
        imaging::DrawGradient(b, r.left, r.top, r.width, r.height, dlg.GetStartColor(), dlg.GetEndColor(),
                              dlg.GetGradientStyle(), 256, clip);
    });
    m_pLeadWnd->ForceRepaint();
}

// Counts over the whole frame whatever is selected. Floating work is not ended first, so pixels
// still in a floater are not included. Without a frame the message reports 0.
int CVxScreenView::OnCountColors()
{
    int count = 0;
    {
        // The block restores the cursor before the message box opens.
        CWaitCursor wait;
        if (const CLeadBitmap* shown = Lead().Bitmap())
            count = int(imaging::CountColors(*shown));
    }
    char text[64];
    std::snprintf(text, sizeof text,
                  CUiLanguage::Instance().AustralianSpelling() ? screeneffects::kColoursUsed : screeneffects::kColorsUsed,
                  count);
    VxMessageBox(text, MB_OK, this);
    return count;
}
