/*
 * Widens dialogs, tool windows and sheets whose title would not fit. An application-wide event
 * filter calls VxFitWindowToTitle when a window is shown or a visible one is retitled; the
 * function can also be called directly.
 */
#include "ui/WholeTitles.h"

#include "ui/MessageBox.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace {

// Sees every widget's Show (before the window maps and before a dialog centres itself) and
// title change.
class CWholeTitleFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::WindowTitleChange) && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            // A hidden window's title change can wait, because its Show event measures the title
            // again.
            if (w->isWindow() && (type == QEvent::Show || w->isVisible()))
                VxFitWindowToTitle(*w);
        }
        // The event is only observed, so it goes on to its receiver.
        return false;
    }
};

// Becomes null when the application deletes the filter, so a later application gets a new one.
QPointer<CWholeTitleFilter> g_wholeTitleFilter;

} // namespace

bool VxKeepTitlesWhole()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    if (!g_wholeTitleFilter) {
        g_wholeTitleFilter = new CWholeTitleFilter(app);
        app->installEventFilter(g_wholeTitleFilter);
    }
    return true;
}

// Returns true if the window had to be changed, false if it already fits or has no title to fit.
bool VxFitWindowToTitle(QWidget& window)
{
    const Qt::WindowType type = window.windowType();
    if ((type != Qt::Dialog && type != Qt::Tool && type != Qt::Sheet) ||
        (window.windowFlags() & Qt::FramelessWindowHint) || window.windowTitle().isEmpty())
        return false;
    const int need = VxTitleMinimumWidth(window);
    if (window.minimumWidth() >= need && window.width() >= need)
        return false;
    // The maximum is raised first, or a window of fixed width could not grow to the needed one.
    if (window.maximumWidth() < need)
        window.setMaximumWidth(need);
    if (window.minimumWidth() < need)
        window.setMinimumWidth(need);
    if (window.width() < need)
        window.resize(need, window.height());
    return true;
}
