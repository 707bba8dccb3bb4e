#pragma once
// What the frames need of a view they hold: its document, commands and zoom, the first
// update, activation, and the option bar's pen size and Fill. The document template makes
// views of this kind; the frames know no view class.

#include "screendoc/IScreenView.h"

class CCommandRouter;
class CScreenDocument;

class IScreenChildView : public IScreenView {
public:
    virtual CScreenDocument* GetDocument() const = 0;
    virtual CCommandRouter* Router() const = 0;
    virtual int Zoom() const = 0;
    virtual void OnInitialUpdate() = 0;
    virtual void OnFrameActivate(bool activating) = 0;
    virtual bool IsActive() const = 0;
    // The typed pen size (0 when none); returns the value kept.
    virtual int OnPenSizeChange(int value) = 0;
    virtual void OnFillCheck(bool ticked) = 0;

protected:
    ~IScreenChildView() = default;
};
