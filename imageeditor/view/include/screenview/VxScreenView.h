#pragma once
// The view of every child frame: the document's current frame in one imaging control at an
// integer zoom (1 to 10, 100 % each), a dot grid from zoom 3 on, the pan window of the
// active view, and the view commands (zoom, grid, preview, fit, frame switch, undo, redo,
// clear history, image size, print).
//
// Settings shared by all views live in the profile section "Setting": each view reads them
// when it is made and writes them back when it goes.

#include "screendialogs/CustomFontDlg.h"
#include "screendoc/IScreenChildView.h"

#include "imageeditor/TextLayout.h"
#include "screencontrol/LeadDlg.h"
#include "screencontrol/MyLeadWnd.h"
#include "imaging/Region.h"

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtWidgets/QWidget>

#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CCommandRouter;
class CScreenDocument;
class QPrinter;
class QTimer;

class CVxScreenView : public QWidget, public IScreenChildView {
public:
    static constexpr const char* kSettingSection = "Setting";
    static constexpr int kNotPlaced = INT_MAX;
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 10;
    static constexpr int kFloatingTool = 9;  // a pasted image floats

    struct Settings {
        int PanWindowShow = 1;
        int PanWindowPosX = kNotPlaced;
        int PanWindowPosY = kNotPlaced;
        int Grid = 1;
        int PenSize = 1;
        int SolidBrush = 0;
    };
    // The values every view shares (the process's copy).
    static Settings& SharedSettings();
    // The profile the settings live in ("VxScreen" by default).
    static void SetProfileName(const std::string& name);

    // Beeps go through this (MessageBeep's type: -1 default, 0x30 exclamation); tests count them.
    using BeepHook = std::function<void(int type)>;
    static void SetBeepHook(BeepHook hook);
    // The image size dialog's answer; null hook: dialog 533.
    using SizeAsker = std::function<std::optional<std::pair<int, int>>(int width, int height)>;
    static void SetImageSizeAsker(SizeAsker ask);
    // The colour depth dialog's answer (depth, dither) for the document's depth and the largest
    // depth offered; null hook: dialog 501.
    using DepthAsker = std::function<std::optional<std::pair<int, bool>>(int depth, int maximum, bool australian)>;
    static void SetDepthAsker(DepthAsker ask);
    // The current phone's usable depth (the largest depth Colour Depth offers); null: 24.
    static void SetUsableDepthSource(std::function<int()> source);
    // The print dialog: fills the printer and says whether to print; null hook: Qt's dialog.
    using PrintAsker = std::function<bool(QPrinter& printer)>;
    static void SetPrintAsker(PrintAsker ask);

    CVxScreenView(CScreenDocument* doc, int appType, QWidget* parent = nullptr);
    ~CVxScreenView() override;

    CScreenDocument* GetDocument() const override { return m_pDoc; }
    CMyLeadWnd* LeadWnd() const { return m_pLeadWnd; }
    CMyLead& Lead() { return m_pLeadWnd->Lead(); }
    CCommandRouter* Router() const override { return m_pRouter; }
    int Zoom() const override { return m_nZoom; }
    int Tool() const { return m_nTool; }
    void SetTool(int tool) { m_nTool = tool; }
    bool IsBusy() const { return m_bBusy; }
    void SetBusy(bool busy);
    bool IsActive() const override { return m_bActive; }

    // Start zoom of an image: 5 below 100 x 100, 3 below 250 x 250, else 1.
    static int StartZoom(int width, int height);
    // Pan window size and title for an image size.
    static void PanWindowLayout(int width, int height, int& panWidth, int& panHeight, std::string& title);
    // Integer height and width of an image printed on a page of pageWidth x pageHeight with a
    // title line of titleHeight: the page width, limited to half the page minus six title lines.
    static void PrintedSize(int imageWidth, int imageHeight, int pageWidth, int pageHeight, int titleHeight,
                            int& width, int& height);

    void OnInitialUpdate() override;
    void OnUpdate(int hint) override;
    // The document's title on the child frame, and on the main frame when this view is active.
    void ShowTitle() override;
    QWidget* Widget() override { return this; }
    void OnFrameActivate(bool activating) override;

    void OnViewZoomIn();
    void OnViewZoomOut();
    void OnViewGrid();
    void OnViewPreview();
    void OnViewFitFrame();
    void OnEditPrevFrame();
    void OnEditNextFrame();
    void OnEditUndo();
    void OnEditRedo();
    void OnEditClearHistory();
    void OnImageSize();
    void OnColorDepth();
    void OnFilePrint();
    // Prints the image with its title on one page of printer; false when the job cannot start.
    bool PrintTo(QPrinter& printer);

    void ShowPanWindow(bool show);
    void FitScrollSizes();
    // Drops a floating pasted image where it is (ScreenViewSelect.cpp).
    void EndFloatingWork() override;
    // The print title: the file title or "New Data", with the view-only edition's prefix.
    std::string PrintTitle() const;

    // Drawing tools (ScreenViewTools.cpp): tool numbers, commands, option inputs and the mouse.
    enum : int { TOOL_NONE = 0, TOOL_LINE = 1, TOOL_RECT = 2, TOOL_ELLIPSE = 3, TOOL_PEN = 4, TOOL_SELECT = 5,
                 TOOL_FILL = 6, TOOL_PICK = 7, TOOL_STAMP = 8, TOOL_TEXT = 10 };
    enum : int { CURSOR_DRAW = 2061, CURSOR_FILL = 2063, CURSOR_PICK = 2067 };
    // Foreground and background colours through the document's colour accessors: the main
    // frame's colour pane (an assignment repaints its swatch); without one a process-wide
    // holder (black and white at start).
    class ColourSlot {
    public:
        explicit ColourSlot(bool fore) : m_bFore(fore) {}
        operator COLORREF() const;
        const ColourSlot& operator=(COLORREF c) const;

    private:
        bool m_bFore;
    };
    static ColourSlot ForeColor() { return ColourSlot(true); }
    static ColourSlot BackColor() { return ColourSlot(false); }
    // Stamp: the chooser fills the stamp image and its shape (a region over the stamp image) and
    // returns true for OK; without a chooser Stamp is not available yet.
    using StampChooser = std::function<bool(CLeadBitmap& stamp, CLeadRegion& shape)>;
    static void SetStampChooser(StampChooser choose);
    void OnToolStamp();
    // The drop-down buttons 32818 and 32832 show the last drawing tool and selection type.
    void SyncToolButtons();
    // Image of button 32818 for a drawing tool and of 32832 for a selection type; -1 otherwise.
    static int DrawToolImage(int tool);
    static int SelectTypeImage(int type);
    void OnToolLine();
    void OnToolRectangle();
    void OnToolEllipse();
    void OnToolPen();
    void OnToolFill();
    void OnToolPickColor();
    void OnSelectDrawingTool();
    // Edit 2134: 0 to 20 is stored; another value is reported (10041) and corrected to 1 or 20,
    // which is returned for the edit.
    int OnPenSizeChange(int value) override;
    void OnFillCheck(bool ticked) override;
    void OnMouseDown(int button, int shift, int x, int y);
    void OnMouseMove(int button, int shift, int x, int y);
    void OnMouseUp(int button, int shift, int x, int y);
    int LastDrawTool() const { return m_nLastDrawTool; }
    // Cursor resource id set for the tool (0: the control's pointer code).
    int CursorId() const { return m_nCursorId; }
    // Screen-only shapes shown now (rubber bands); they never reach the image.
    int FeedbackCount() const { return int(m_feedback.size()); }

    // Text tool (ScreenViewText.cpp). The dialog's answer: the runner fills or runs the dialog
    // and returns 1 for OK; null runner: the dialog runs modally.
    using TextDialogRunner = std::function<int(CCustomFontDlg& dialog)>;
    static void SetTextDialogRunner(TextDialogRunner run);
    // The screen's vertical resolution in dots per inch (0 from the screen counts as 96); tests
    // may fix it (0: the screen's again).
    static int LogPixelsY();
    static void SetLogPixelsYForTest(int dpi);
    void OnToolText();
    int EditTextSettings();
    void PreviewText(int button, int shift, int x, int y);
    void RenderText(int flag, int shift, int x, int y);
    // Draws a CP932 text laid out in layout and seen through clip (device pixels); 1 when it
    // drew, 0 when the font cannot be made, the rectangles do not meet or a vertical text has
    // fewer lines than the hidden columns. Vertical text draws each character upright.
    static int DrawClippedText(QPainter& dc, const vxtextlayout::Box& layout, const vxtextlayout::Box& clip,
                               const std::string& text, const VxLogFont& lf, COLORREF colour, bool wrap,
                               bool vertical);
    // The font of a description (vertical: the description gets escapement and orientation
    // 2700 and clip precision 16); false when no font can be made from it.
    static bool CreateTextFont(bool vertical, VxLogFont& lf, QFont& font);
    bool IsTextPending() const { return m_bTextPending; }
    // The description's height at the last preview or placing (device pixels).
    int LastTextFontHeight() const { return m_nLastTextHeight; }
    struct TextSettings {
        bool set = false;
        std::string text;  // CP932, CR LF between lines
        std::string faceName;
        bool wrap = true;
        bool italic = false, underline = false, strikeOut = false;
        int pointSize = 10;
        int weight = 400;
        int effect = 0;
        int angle = 0;
    };
    const TextSettings& Text() const { return m_text; }

    // Selection (ScreenViewSelect.cpp): type 1 rectangle, 2 ellipse, 4 free shape, 5 same colour.
    void OnSelectType(int type);
    // Move Selected Area: the next press inside the selection lifts it, the release drops it.
    void OnToolMoveSelection();
    void OnEditSelectAll();
    void OnEditInverseSelection();
    void OnEditReleaseSelection();
    void CopySelection();
    void OnEditCut();
    void OnEditClear();
    void OnEditPaste();
    void PlaceFloater(int button, int x, int y);
    bool HasSelection() const;
    const CLeadRegion& Selection() const { return m_region; }
    int SelectType() const { return m_nSelectType; }
    bool IsFloating() const { return m_bFloating; }
    // Makes the next drop fail as a refused combine would (tests).
    void SetCombineFailureForTest(bool fail);

    // Effects, tones, flips, turns, gradation and colour count (ScreenViewEffects.cpp). The
    // imaging dialogs run on the application's dialog control, prepared and reported through
    // the host; without one the view uses a control of its own and reports with message 10039.
    struct ImagingHost {
        CMyLeadDlg* dialog = nullptr;
        std::function<void()> prepare;
        std::function<bool(int code)> report;
    };
    static void SetImagingHost(ImagingHost host);
    void OnEffect(unsigned command);
    void OnEffectDialog(unsigned command);
    void OnTone(unsigned command);
    void OnToneInvert();
    void OnGradation();
    // The number of distinct colours, also shown in a message box.
    int OnCountColors();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void RegisterCommands();
    // Registers a command whose imaging errors (a frame that cannot be composed, no memory)
    // end the command: the view shows the current frame again and the error is reported.
    void OnViewCommand(unsigned id, std::function<void()> handler);
    // The shared settings (grid, pen, fill, pan window) into the profile; StoreSettings also
    // saves them at once.
    static void WriteSettings();
    void StoreSettings();
    void ApplyZoom();
    void LoadCurrentFrame();
    void DrawGrid(QPainter& painter);
    void SetupPanWindow();
    void OnPanWindowEvent(int code);
    // Hides the pan window around a change that may resize the image (step 2 of a switch).
    void HidePanForChange();
    void ShowPanAfterChange();
    template <class Step>
    void SwitchImage(Step step, bool beepWhenNothing);
    static void Beep(int type);

    struct Feedback {
        int tool;
        int x1, y1, x2, y2;
        bool operator==(const Feedback&) const = default;
    };
    void RegisterToolCommands();
    void RegisterEffectCommands();
    void RegisterSelectCommands();
    void SelectMouseDown(int button, int x, int y);
    void LiftSelection(int x, int y);
    void ShareRegion();
    // One step of the outline's dashes (a timer runs it while a region exists).
    void AdvanceOutline();
    void DropSelection(int x, int y);
    void SelectMouseMove(int x, int y);
    void SelectMouseUp(int button, int x, int y);
    void FloaterMouseDown(int x, int y);
    void FloaterMouseMove(int button, int x, int y);
    void DrawSelection(QPainter& painter);
    void ClearSelectionToBackground();
    // The clipboard image at 24 bits into m_leadWork; false without one or beyond the limits.
    bool TakeClipboardImage();
    // Applies op to a copy of the frame, stores it and commits; the imaging code (0 or negative).
    int ApplyToFrame(const std::function<void(CLeadBitmap&)>& op);
    void SelectDrawTool(int tool);
    // Cursor resource id (above 0) or the control's pointer code.
    void ApplyCursor(int cursorId, int pointer = 0);
    void DrawPenDot(int button, int x, int y);
    void StampAt(int x, int y);
    void EndStamp();
    void DrawPenSegment(int button, int x1, int y1, int x2, int y2);
    // Draws into the frame: tool 1 line, 2 rectangle, 3 ellipse, in control coordinates.
    void DrawPersistent(int tool, int x1, int y1, int x2, int y2, COLORREF pen, bool fill, COLORREF fillColour,
                        int penWidth);
    void ToggleFeedback(const Feedback& f);
    void DrawFeedback(QPainter& painter);
    void CommitToDocument();
    int ImageX(int x) const;
    int ImageY(int y) const;

    void DrawTextPreview(QPainter& painter);
    // The text with an effect through the control's styled text; persistent: into the frame.
    // False when the font cannot be made (nothing drawn).
    bool DrawEffectText(QPainter& painter, int x, int y, bool persistent);
    VxLogFont TextLogFont(int height) const;

    CScreenDocument* m_pDoc;
    int m_nAppType;
    CMyLeadWnd* m_pLeadWnd;
    CCommandRouter* m_pRouter;
    int m_nZoom = 5;
    int m_nTool = 0;
    int m_nLastDrawTool = TOOL_PEN;
    int m_nSavedTool = -1;
    int m_nSavedCursor = -1;
    int m_nCursorId = 0;
    int m_nPointer = 0;  // the control's pointer code; 99: the cursor m_nCursorId
    int m_nPenColourButton = 1;  // button whose colour the last release's pen took
    QPoint m_ptStart, m_ptLast, m_ptHover;
    bool m_bButtonDown = false;
    std::vector<Feedback> m_feedback;
    int m_nSelectType = 0;
    int m_nLastSelectType = 1;
    bool m_bFloating = false;
    bool m_bMoveMode = false;
    bool m_bFailCombine = false;
    int m_nOutlinePhase = 0;
    QTimer* m_pOutlineTimer = nullptr;
    QPoint m_ptAnchor;
    QRect m_rcFloater;
    CLeadRegion m_region;
    CRegionMarker m_marker;
    CLeadFloater m_floater;
    CLeadBitmap m_leadWork;
    bool m_bActive = false;
    bool m_bInitialUpdateDone = false;  // the pan window waits for the frame to be loaded and fitted
    bool m_bBusy = false;
    CLeadBitmap m_stampImage;
    CLeadRegion m_stampShape;
    int m_nSavedPointer = -1;
    // The press that ended the stamp: its release does nothing.
    bool m_bSwallowRelease = false;
    TextSettings m_text;
    bool m_bTextPending = false;
    int m_nLastTextHeight = 0;
    struct TextPreview {
        int shift, x, y;
    };
    std::optional<TextPreview> m_textPreview;
};
