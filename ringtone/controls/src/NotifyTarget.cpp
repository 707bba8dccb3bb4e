/*
 * Finds the nearest ancestor with a command router to receive a control's messages, falling back
 * to the direct parent, or null without one.
 */
#include "ringtone/NotifyTarget.h"

#include "ui/CommandRouter.h"

#include <QtWidgets/QWidget>

QObject* NotifyTarget(const QWidget* control)
{
    for (QWidget* w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget())
        if (CCommandRouter::Of(w))
            return w;
    return control ? control->parentWidget() : nullptr;
}
