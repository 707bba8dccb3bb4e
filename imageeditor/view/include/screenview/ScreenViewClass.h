#pragma once
// The view class as the document template and the frames see it: a maker of new views for
// an edition, and the way back from a child's view to the view itself.

#include "screendoc/ScreenDocument.h"

class CVxScreenView;

namespace screenview {
// Makes CVxScreenView for the edition (appType).
CScreenDocTemplate::ViewMaker ViewClass(int appType);
// The view behind a child's view; null for null.
CVxScreenView* ViewOf(IScreenChildView* view);
} // namespace screenview
