#pragma once
// What a view needs of the main frame around it: the colour pane, the tool option inputs and
// toolbar images, and the application title. The main frame implements it; a view finds it
// as its window() or, for the colours, as the current frame.

class CColorSelectionPane;
class CVxScreenView;

class IScreenViewFrame {
public:
    virtual CColorSelectionPane* ColorPane() const = 0;
    virtual void SetOptionInputs(int penSize, bool solidBrush) = 0;
    virtual void EnableFill(bool enable) = 0;
    virtual void SetButtonImage(unsigned command, int image) = 0;
    virtual CVxScreenView* ActiveView() const = 0;
    virtual void RefreshAppTitle() = 0;

    // The first main frame while it lives (set and cleared by the frame); null without one.
    static IScreenViewFrame*& Current()
    {
        static IScreenViewFrame* frame = nullptr;
        return frame;
    }

protected:
    ~IScreenViewFrame() = default;
};
