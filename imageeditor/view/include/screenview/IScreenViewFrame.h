#pragma once
// What a view needs of the main frame around it: the tool option inputs and toolbar images,
// the active view and the application title. The main frame implements it; a view finds it
// as its window(). The colours reach the views through the document's colour source.

class CVxScreenView;

class IScreenViewFrame {
public:
    virtual void SetOptionInputs(int penSize, bool solidBrush) = 0;
    virtual void EnableFill(bool enable) = 0;
    virtual void SetButtonImage(unsigned command, int image) = 0;
    virtual CVxScreenView* ActiveView() const = 0;
    virtual void RefreshAppTitle() = 0;

protected:
    ~IScreenViewFrame() = default;
};
