#pragma once
// The MDI child around one view of a document. Closing the last view of a modified
// document asks to save it first.

#include <QtWidgets/QMdiSubWindow>

#include <functional>

class IScreenChildView;

class CChildFrame : public QMdiSubWindow {
public:
    // Takes the view; onClosed runs once the frame is gone.
    CChildFrame(IScreenChildView* view, std::function<void()> onClosed, QWidget* parent = nullptr);
    ~CChildFrame() override;
    IScreenChildView* View() const { return m_pView; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    IScreenChildView* m_pView;
    std::function<void()> m_onClosed;
};
