#pragma once
// Where a control posts its WM_COMMAND: the nearest ancestor window that routes commands,
// else its parent.

class QObject;
class QWidget;

QObject* NotifyTarget(const QWidget* control);
