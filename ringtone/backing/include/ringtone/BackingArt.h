#pragma once
// Pictures of the Auto Ensemble dialog, drawn in code: 250 the dialog's banner, 251..260 the
// genres. Any other id gives a null pixmap.

#include <QtGui/QPixmap>

QPixmap BackingPicture(unsigned id);
