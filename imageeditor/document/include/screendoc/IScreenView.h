#pragma once
// What the document needs of a view: its update hints, its title after the document's name
// changed, ending the floating work (a pasted selection, text being typed) before the
// document changes the image, and the window its dialogs open over.

class QWidget;

class IScreenView {
public:
    virtual void OnUpdate(int hint) = 0;
    virtual void EndFloatingWork() = 0;
    virtual void ShowTitle() = 0;
    virtual QWidget* Widget() = 0;

protected:
    ~IScreenView() = default;
};
