#pragma once
// Where the foreground and background colours of the drawing tools live: the main frame's
// colour pane implements it (a set repaints its swatch).

#include "imaging/LeadBitmap.h"

class IScreenColors {
public:
    virtual COLORREF GetForeColor() const = 0;
    virtual COLORREF GetBackColor() const = 0;
    virtual void SetForeColor(COLORREF c) = 0;
    virtual void SetBackColor(COLORREF c) = 0;

protected:
    ~IScreenColors() = default;
};
