/*
 * Keeps a main window's placement in the profile between runs and maintains its status bar panes
 * and title. RestorePlacement also shows the window, and SavePlacement writes the same entries
 * back. SetIndicators has to create the panes before their width or text can be set; UpdatePanes
 * then asks the command router for each pane's text.
 */
#include "vxext/VxMainSdiFrameBase.h"

#include "core/Profile.h"
#include "ui/CmdUI.h"
#include "ui/CommandRouter.h"
#include "ui/QtText.h"

#include <QtCore/QFile>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStatusBar>

CVxMainSdiFrameBase::CVxMainSdiFrameBase(std::string profileName, std::string placementSection, int appType,
                                         QWidget* parent)
    : QMainWindow(parent), m_strProfileName(std::move(profileName)),
      m_strPlacementSection(std::move(placementSection)), m_nAppType(appType),
      m_pRouter(new CCommandRouter(this))
{
}

CVxMainSdiFrameBase::~CVxMainSdiFrameBase() = default;

void CVxMainSdiFrameBase::RestorePlacement()
{
    const CProfile profile(m_strProfileName);
    const int left = profile.GetProfileInt(m_strPlacementSection, "Left", 0);
    const int top = profile.GetProfileInt(m_strPlacementSection, "Top", 0);
    const int right = profile.GetProfileInt(m_strPlacementSection, "Right", 0);
    const int bottom = profile.GetProfileInt(m_strPlacementSection, "Bottom", 0);
    const bool maximize = profile.GetProfileInt(m_strPlacementSection, "Maximize", 0) == 1;
    // Right and Bottom are stored as one past the edge, while QRect counts the last pixel: Left
    // 100 and Right 500 give columns 100 to 499, width 400. With no stored entries all four are 0
    // and the rectangle is empty.
    QRect rect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    bool onScreen = false;
    for (const QScreen* screen : QGuiApplication::screens())
        onScreen = onScreen || screen->availableGeometry().intersects(rect);
    // A stored position may lie on a screen that is no longer connected. In that case, or with an
    // empty rectangle, the window keeps its present size and is centred on the primary screen.
    if (rect.isEmpty() || !onScreen) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), size());
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        show();
        return;
    }
    // Set before maximizing, so that the window has this size to return to when restored.
    setGeometry(rect);
    // Applies to this one show; it is cleared below so that later ones can activate the window
    // again.
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    if (maximize)
        showMaximized();
    else
        show();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void CVxMainSdiFrameBase::SavePlacement()
{
    // A minimized window leaves the last stored placement untouched.
    if (isMinimized())
        return;
    // For a maximized window the restored size is saved, with the maximized state in its own
    // entry.
    const QRect rect = isMaximized() ? normalGeometry() : geometry();
    CProfile profile(m_strProfileName);
    profile.WriteProfileInt(m_strPlacementSection, "Left", rect.left());
    profile.WriteProfileInt(m_strPlacementSection, "Top", rect.top());
    // The +1 matches the -1 in RestorePlacement; without it the window would shrink by a pixel
    // each run.
    profile.WriteProfileInt(m_strPlacementSection, "Right", rect.right() + 1);
    profile.WriteProfileInt(m_strPlacementSection, "Bottom", rect.bottom() + 1);
    profile.WriteProfileInt(m_strPlacementSection, "Maximize", isMaximized() ? 1 : 0);
}

void CVxMainSdiFrameBase::SetIndicators(const std::vector<unsigned>& ids)
{
    QStatusBar* bar = statusBar();
    for (unsigned id : ids) {
        if (id == 0)
            continue;  // the message pane is the status bar's own
        auto* label = new QLabel(bar);
        label->setObjectName(QStringLiteral("pane%1").arg(id));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        bar->addPermanentWidget(label);
        m_panes[id] = label;
    }
}

QLabel* CVxMainSdiFrameBase::Pane(unsigned id) const
{
    const auto it = m_panes.find(id);
    return it == m_panes.end() ? nullptr : it->second;
}

void CVxMainSdiFrameBase::SetPaneWidth(unsigned id, int width)
{
    // An id without a pane is ignored.
    if (QLabel* pane = Pane(id))
        pane->setMinimumWidth(width);
}

void CVxMainSdiFrameBase::UpdatePanes()
{
    for (const auto& [id, label] : m_panes) {
        CMyCmdUI ui(id);
        // If the router supplies no text, the pane keeps what it shows.
        if (m_pRouter->QueryState(ui) && ui.text())
            label->setText(Cp932ToQString(*ui.text()));
    }
}

void CVxMainSdiFrameBase::UpdateFrameTitle(const std::string& appName, const std::string& docName)
{
    QString title = Cp932ToQString(appName);
    // The document name is decoded as a file name, unlike the application name, which is CP932. An
    // empty one leaves the application name alone, without the dash.
    if (!docName.empty())
        title += QStringLiteral(" - ") + QFile::decodeName(QByteArray::fromStdString(docName));
    setWindowTitle(title);
}
