/*
 * Keeps the process-wide list of live documents, the current drawing colours and the templates
 * that own documents. A document enters the list in its constructor and leaves it in its
 * destructor, so an update of all documents reaches those that exist at that moment. Colours come
 * from the installed source while it yields a pane, and otherwise from a process-wide pair. A
 * template loads a document first and only then takes ownership and makes its frame.
 */
#include "screendoc/ScreenDocument.h"

#include "screendoc/IScreenColors.h"

#include "ui/MessageBox.h"

#include <QtCore/QString>

#include <algorithm>

namespace {

std::vector<CScreenDocument*>& ScreenDocumentRegistry()
{
    static std::vector<CScreenDocument*> docs;
    return docs;
}

// The colours while the source gives no colour pane.
struct ProcessColours {
    COLORREF fore = 0x000000;  // black
    COLORREF back = 0xFFFFFF;  // white
    CScreenDocument::ColorSource source;
};

ProcessColours& ProcessColourHolder()
{
    static ProcessColours holder;
    return holder;
}

// Null both without an installed source and when the source has no pane. The source is asked on
// each call, so a pane that appears later takes effect at once.
IScreenColors* SourceColours()
{
    const ProcessColours& holder = ProcessColourHolder();
    return holder.source ? holder.source() : nullptr;
}

} // namespace

CScreenDocument::CScreenDocument()
{
    ScreenDocumentRegistry().push_back(this);
    SetColorReduction(PhoneColorReduction());
}

CScreenDocument::~CScreenDocument()
{
    auto& docs = ScreenDocumentRegistry();
    docs.erase(std::remove(docs.begin(), docs.end(), this), docs.end());
}

// Each call adds one entry to both lists, so the same index means the same view in each.
// RemoveViewEntry needs the same pair to keep them aligned.
void CScreenDocument::AddViewEntry(CVxScreenView* view, IScreenView* hints)
{
    m_views.push_back(view);
    m_hintViews.push_back(hints);
}

void CScreenDocument::RemoveViewEntry(CVxScreenView* view, IScreenView* hints)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
    m_hintViews.erase(std::remove(m_hintViews.begin(), m_hintViews.end(), hints), m_hintViews.end());
}

void CScreenDocument::EndViewWork()
{
    if (!m_hintViews.empty())
        m_hintViews.front()->EndFloatingWork();
}

void CScreenDocument::UpdateAllViews(int hint)
{
    const std::vector<IScreenView*> views = m_hintViews;  // a view may go while updating
    for (IScreenView* view : views)
        view->OnUpdate(hint);
}

void CScreenDocument::OnTitleChanged()
{
    for (IScreenView* view : m_hintViews)
        view->ShowTitle();
}

void CScreenDocument::SetColorSource(ColorSource source) { ProcessColourHolder().source = std::move(source); }

COLORREF CScreenDocument::GetForeColor()
{
    const IScreenColors* colours = SourceColours();
    return colours ? colours->GetForeColor() : ProcessColourHolder().fore;
}

COLORREF CScreenDocument::GetBackColor()
{
    const IScreenColors* colours = SourceColours();
    return colours ? colours->GetBackColor() : ProcessColourHolder().back;
}

void CScreenDocument::SetForeColor(COLORREF c)
{
    if (IScreenColors* colours = SourceColours())
        colours->SetForeColor(c);
    else
        ProcessColourHolder().fore = c;
}

void CScreenDocument::SetBackColor(COLORREF c)
{
    if (IScreenColors* colours = SourceColours())
        colours->SetBackColor(c);
    else
        ProcessColourHolder().back = c;
}

void CScreenDocument::UpdateAllDocsAndViews(int hint)
{
    for (CScreenDocument* doc : ScreenDocumentRegistry())
        doc->UpdateAllViews(hint);
}

const std::vector<CScreenDocument*>& CScreenDocument::AllDocuments() { return ScreenDocumentRegistry(); }

bool CScreenDocument::AskYesNo(int, const std::string& text)
{
    return VxMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void CScreenDocument::ShowMessage(int, const std::string& text)
{
    VxMessageBoxQt(QString::fromStdString(text), MB_OK | MB_ICONEXCLAMATION);
}

CScreenDocTemplate::CScreenDocTemplate(unsigned resourceId, FrameMaker makeFrame, ViewMaker makeView)
    : m_nResourceId(resourceId), m_makeFrame(std::move(makeFrame)), m_makeView(std::move(makeView))
{
}

IScreenChildView* CScreenDocTemplate::CreateView(CScreenDocument* doc) const
{
    return m_makeView ? m_makeView(doc) : nullptr;
}

CScreenDocTemplate::~CScreenDocTemplate() = default;

// Ownership moves into m_docs before the frame maker runs, so CloseDocument can destroy the
// document when the maker fails. The raw pointer is dead after that, hence the null result.
// Without a frame maker the document is kept with no frame.
CScreenDocument* CScreenDocTemplate::Adopt(std::unique_ptr<CScreenDocument> doc)
{
    CScreenDocument* raw = doc.get();
    m_docs.push_back(std::move(doc));
    if (m_makeFrame && !m_makeFrame(raw)) {
        CloseDocument(raw);
        return nullptr;
    }
    return raw;
}

CScreenDocument* CScreenDocTemplate::OpenDocumentFile(const std::string& path)
{
    auto doc = std::make_unique<CScreenDocument>();
    // A failed load destroys the document here; its destructor takes it off the registry, and
    // m_docs was never touched.
    if (!doc->OnOpenDocument(path))
        return nullptr;
    return Adopt(std::move(doc));
}

CScreenDocument* CScreenDocTemplate::OpenNewDocument(int width, int height)
{
    auto doc = std::make_unique<CScreenDocument>();
    if (!doc->OnNewDocument(width, height))
        return nullptr;
    return Adopt(std::move(doc));
}

void CScreenDocTemplate::CloseDocument(CScreenDocument* doc)
{
    // Erasing the unique_ptr runs the document's destructor. A pointer this template does not own
    // matches nothing and is left alone.
    m_docs.erase(std::remove_if(m_docs.begin(), m_docs.end(), [doc](const auto& d) { return d.get() == doc; }),
                 m_docs.end());
}
