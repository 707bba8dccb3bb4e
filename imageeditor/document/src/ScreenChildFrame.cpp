/*
 * Hosts one image view in an MDI window. Closing asks the document to save only when this is its
 * last view, and a refusal keeps the window open.
 */
#include "screendoc/ScreenChildFrame.h"

#include "screendoc/IScreenChildView.h"
#include "screendoc/ScreenDocument.h"

#include <QtGui/QCloseEvent>

CChildFrame::CChildFrame(IScreenChildView* view, std::function<void()> onClosed, QWidget* parent)
    : QMdiSubWindow(parent), m_pView(view), m_onClosed(std::move(onClosed))
{
    setObjectName(QStringLiteral("ChildFrame"));
    setAttribute(Qt::WA_DeleteOnClose, true);
    setWidget(view ? view->Widget() : nullptr);
}

CChildFrame::~CChildFrame()
{
    delete widget();  // the view leaves its document before the document can go
    if (m_onClosed)
        m_onClosed();
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    CScreenDocument* doc = m_pView ? m_pView->GetDocument() : nullptr;
    if (doc && doc->Views().size() == 1 && !doc->SaveModified()) {
        event->ignore();
        return;
    }
    // Deactivation comes before the base handler, because an accepted close deletes this frame and
    // its view with it.
    if (m_pView)
        m_pView->OnFrameActivate(false);
    QMdiSubWindow::closeEvent(event);
}
