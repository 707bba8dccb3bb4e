#pragma once
// The Qt side of the image document: its views, the questions and messages as message
// boxes, and the multiple-document template that opens documents into child frames.

#include "imageeditor/VxScreenDoc.h"
#include "screendoc/IScreenView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CImagePhone;
class IScreenChildView;
class IScreenColors;
class CImagePhoneInfo;
class CVxScreenView;
class CWriteFormatDlg;
struct ImageWriteFormat;

class CScreenDocument : public CVxScreenDoc {
public:
    CScreenDocument();
    ~CScreenDocument() override;

    // A view is kept as itself (Views()) and as the IScreenView its update hints go to; the
    // conversion happens in the caller, which knows the view's class.
    template <class View>
    void AddView(View* view) { AddViewEntry(view, view); }
    template <class View>
    void RemoveView(View* view) { RemoveViewEntry(view, view); }
    const std::vector<CVxScreenView*>& Views() const { return m_views; }
    // Ends the floating work of the first view before the document changes its image.
    void EndViewWork();

    // Communication > Write (ScreenWrite.cpp): the application's phone, its supported-phone
    // check, current image name and spelling come through the context.
    struct WriteContext {
        std::function<CImagePhone*()> phone;
        std::function<bool()> isSupported;
        std::function<std::string()> currentImageName;
        std::function<bool()> australian;
    };
    static void SetWriteContext(WriteContext context);
    // The document's colour reduction: the phone's (its palette), or an optimised palette
    // without a phone.
    static ColorReduction PhoneColorReduction();
    // Runs the write format dialog; true for OK. Tests replace it.
    using WriteFormatAsker = std::function<bool(CWriteFormatDlg& dlg)>;
    static void SetWriteFormatAsker(WriteFormatAsker asker);
    // true when the phone took the image.
    bool OnCommWrite();
    // GIF-only models: the notice (OK: the GIF file sent); true for those models.
    bool IsGifOnlyPhone(CImagePhone& phone);
    static std::string GifOnlyNotice(int modelId, bool* questionIcon);
    // Asks before converting; false when the user refuses. The conversions follow; one the
    // control refuses says why and gives false (nothing is written).
    bool CheckPhoneFitness(const CImagePhoneInfo& info, CImagePhone& phone, bool australian);
    bool FitToPhoneSize(const CImagePhoneInfo& info);
    bool FitToPhoneDepth(const CImagePhoneInfo& info, CImagePhone& phone);
    // The format dialog when it has a choice to offer; false on Cancel or no known format.
    bool SelectWriteFormat(ImageWriteFormat& format, bool saveAs);
    // Communication > Send Image (InternetSendDlg.cpp): the fitness check and format choice
    // of the write, then dialog 529; true when it ended with Send.
    bool OnSendInternet();

    // New documents from the sources (ScreenDocumentSources.cpp): the application's phone and
    // the posting of File > New come through the context.
    struct SourceContext {
        std::function<CImagePhone*()> phone;
        std::function<void()> postNewDocument;
    };
    static void SetSourceContext(SourceContext context);
    // Trim: the current frame through the trim dialog into a new document at the document's
    // depth; false when no new document was asked for.
    bool OnTrim();
    // The current frame fitted to the phone's display and depth (61466 first for models 18100
    // and 18101) as a new document; false when none was asked for.
    bool PrepareForPhone();

    // Receives the paths of saved documents (the recent-file list).
    static void SetRecentFileSink(std::function<void(const std::string&)> sink);

    // Every open document's views with the hint (the grid switch repaints all of them).
    static void UpdateAllDocsAndViews(int hint);
    static const std::vector<CScreenDocument*>& AllDocuments();

    void UpdateAllViews(int hint) override;
    // The child frames and, for the active one, the main frame show the new title.
    void OnTitleChanged() override;

    // Foreground and background colours: those of the colour source (the main frame's colour
    // pane, set by the frame); while it gives none a process-wide holder (black and white at
    // start).
    using ColorSource = std::function<IScreenColors*()>;
    static void SetColorSource(ColorSource source);
    static COLORREF GetForeColor();
    static COLORREF GetBackColor();
    static void SetForeColor(COLORREF c);
    static void SetBackColor(COLORREF c);

protected:
    bool AskYesNo(int textId, const std::string& text) override;
    void ShowMessage(int textId, const std::string& text) override;
    // Defined with the save and new-document sources (ScreenDocumentFile.cpp).
    int AskYesNoCancel(int textId, const std::string& text) override;
    std::string AskSavePath(const std::string& proposed) override;
    bool AskJpegQuality(int* quality) override;
    void EndFloatingWork() override { EndViewWork(); }
    void AddToRecentFileList(const std::string& path) override;
    bool PasteClipboardImage(CMyLead& lead) override;
    bool AcquireScannerImage(CMyLead& lead) override;
    void PostNewDocument() override;

private:
    // The write context's phone (null without one) and spelling.
    static CImagePhone* CurrentWritePhone();
    static bool IsWriteAustralian();

    void AddViewEntry(CVxScreenView* view, IScreenView* hints);
    void RemoveViewEntry(CVxScreenView* view, IScreenView* hints);

    std::vector<CVxScreenView*> m_views;
    std::vector<IScreenView*> m_hintViews;
};

// Resource 101 (102 in the view-only edition) over CScreenDocument, CChildFrame and the
// view class the view maker makes. The frame maker puts a new child frame with a view from
// CreateView around a document; the template owns the documents until their last frame closes.
class CScreenDocTemplate {
public:
    using FrameMaker = std::function<bool(CScreenDocument* doc)>;
    // A new view of the document; the child frame that takes it owns it.
    using ViewMaker = std::function<IScreenChildView*(CScreenDocument* doc)>;

    CScreenDocTemplate(unsigned resourceId, FrameMaker makeFrame, ViewMaker makeView = {});
    ~CScreenDocTemplate();

    unsigned ResourceId() const { return m_nResourceId; }
    // A new view of doc; null without a view maker.
    IScreenChildView* CreateView(CScreenDocument* doc) const;
    // Opens the file as a new document with its frame; null when it cannot be read.
    CScreenDocument* OpenDocumentFile(const std::string& path);
    // A blank white document of the size with its frame; null on failure.
    CScreenDocument* OpenNewDocument(int width, int height);
    // Drops a document whose last frame closed.
    void CloseDocument(CScreenDocument* doc);
    size_t DocumentCount() const { return m_docs.size(); }

private:
    CScreenDocument* Adopt(std::unique_ptr<CScreenDocument> doc);

    unsigned m_nResourceId;
    FrameMaker m_makeFrame;
    ViewMaker m_makeView;
    std::vector<std::unique_ptr<CScreenDocument>> m_docs;
};
