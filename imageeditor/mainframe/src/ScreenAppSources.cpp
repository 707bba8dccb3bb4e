// The application's sources of new documents: Capture Screen, the scanner commands and the
// Easy Wizard's preparation.
#include "screenmain/VxScreenApp.h"

#include "screenmain/MainFrame.h"
#include "screenview/ScreenCommands.h"
#include "screendoc/ScreenDocument.h"
#include "screendialogs/ScreenStrings.h"

#include "imageeditor/ImageStrings.h"
#include "imageeditor/NewDocumentSource.h"

#include "ui/CommandRouter.h"
#include "ui/MessageBox.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

using namespace screencmd;

void CVxScreenApp::RegisterSourceCommands()
{
    CCommandRouter& r = *m_pRouter;
    r.OnCommand(ID_CAPTURE_SCREEN, [this] { OnCaptureScreen(); });
    r.OnCommand(ID_READ_TWAIN, [this] { OnReadScanner(); });
    r.OnCommand(ID_TWAIN_SETTING, [this] { OnScannerSetting(); });
}

// Both callbacks read their members when they are called, not when they are installed, so a phone
// or frame created or replaced later is still picked up.
void CVxScreenApp::InstallSourceHooks()
{
    CScreenDocument::SourceContext context;
    context.phone = [this] { return m_pPhone.get(); };
    context.postNewDocument = [this] {
        // The zero timer runs the command from the event loop, after the calling document code has
        // returned. With the frame as context object, Qt drops the call if the frame is destroyed
        // first.
        if (m_pFrame)
            QTimer::singleShot(0, m_pFrame.get(), [this] { m_pFrame->Router()->Execute(ID_FILE_NEW); });
    };
    CScreenDocument::SetSourceContext(std::move(context));
}

void CVxScreenApp::SetScreenGrabber(std::unique_ptr<IScreenGrabber> grabber) { m_pGrabber = std::move(grabber); }

void CVxScreenApp::OnCaptureScreen()
{
    if (!m_pFrame)
        return;
    const bool maximised = m_pFrame->isMaximized();
    m_pFrame->showMinimized();
    // Lets the minimise request be handled before the wait starts, so that the window is on its
    // way off the desktop before the grab.
    QCoreApplication::processEvents();
    // An installed m_captureWait replaces the delay. Otherwise a local event loop runs for 1000
    // ms, which keeps events flowing while the desktop redraws; a plain sleep would block them.
    if (m_captureWait) {
        m_captureWait(1000);
    } else {
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    CQtScreenGrabber desktop;
    IScreenGrabber& grabber = m_pGrabber ? *m_pGrabber : desktop;
    const QImage shot = grabber.Grab();
    // The window comes back before the shot is checked, so a failed grab does not leave it
    // minimised.
    if (maximised)
        m_pFrame->showMaximized();
    else
        m_pFrame->showNormal();
    CLeadBitmap bmp;
    if (!ScreenImageToBitmap(shot, &bmp))
        return;
    CNewDocumentSource& source = TheNewDocumentSource();
    // The bitmap goes into the source before the mode is switched and OnFileNew is started, so the
    // new document finds it ready.
    source.Reset(16, 1000, 0);
    source.Append(std::move(bmp));
    TheNewDocumentMode() = NEWDOC_SOURCE;
    OnFileNew();
}

void CVxScreenApp::OnReadScanner()
{
    TheNewDocumentMode() = NEWDOC_SCANNER;
    OnFileNew();
}

void CVxScreenApp::OnScannerSetting()
{
    const int rc = vxscan::SelectScanner(m_pFrame.get());
    // Cancelling the selection is a normal outcome and stays silent; other results except success
    // raise the message.
    if (rc != vxscan::kScanOk && rc != vxscan::kScanCancelled)
        VxMessageBox(screenstr::kTwainFailed, MB_OK | MB_ICONEXCLAMATION, m_pFrame.get());
}

bool CVxScreenApp::PrepareForPhone(CScreenDocument* doc)
{
    if (!doc)
        return false;
    // The name is stored before the preparation runs, so it changes even when the document then
    // returns false.
    m_strCurrentImageName = doc->GetDisplayName(imagestr::kNewData);
    return doc->PrepareForPhone();
}
