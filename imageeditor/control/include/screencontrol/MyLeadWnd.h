#pragma once
// The visible imaging control: a CMyLead painted at an integer percentage (paint-size mode 4)
// from a scroll origin, scrolling the image itself. The display rectangle (Dst) is where the
// image lands in client pixels; the source (Src) is the image size in pixels. Mouse events
// carry the button, the shift state and the client position; the painted event runs after
// every repaint with a painter on the control, so what it draws lands on top of the image.
// Qt paints in true colour: there is no palette to realise.
//
// The pan window is a tool window showing the whole image scaled down with a blue rectangle
// around the part the control shows; dragging in it scrolls the control. It reports code 2
// when it goes away (closed or hidden) and 3 when it was moved.

#include "imaging/Lead.h"

#include <QtWidgets/QAbstractScrollArea>

#include <functional>
#include <string>

class CPanWindow;

class CMyLeadWnd : public QAbstractScrollArea {
public:
    // Mouse buttons and shift state as the control reports them.
    enum : int { BUTTON_LEFT = 1, BUTTON_RIGHT = 2, BUTTON_MIDDLE = 4 };
    enum : int { SHIFT_SHIFT = 1, SHIFT_CTRL = 2, SHIFT_ALT = 4 };
    enum : int { PAN_GONE = 2, PAN_MOVED = 3 };

    using MouseHandler = std::function<void(int button, int shift, int x, int y)>;
    using PaintedHandler = std::function<void(QPainter& painter)>;
    using PanHandler = std::function<void(int code)>;

    explicit CMyLeadWnd(QWidget* parent = nullptr);
    ~CMyLeadWnd() override;

    CMyLead& Lead() { return m_lead; }
    const CMyLead& Lead() const { return m_lead; }

    // Paint-size mode 4: the image at zoomPercent (100 = one screen pixel per image pixel).
    void SetPaintZoom(int zoomPercent);
    int PaintZoom() const { return m_nZoomPercent; }
    // After the bitmap changed: scroll range, pan window and a repaint.
    void ForceRepaint();
    // Sets the scroll origin (image pixels scaled, client units).
    void SetDisplayOrigin(int x, int y);

    int DstLeft() const;
    int DstTop() const;
    int DstWidth() const;
    int DstHeight() const;
    int SrcWidth() const { return m_lead.GetBitmapWidth(); }
    int SrcHeight() const { return m_lead.GetBitmapHeight(); }

    void SetMouseDownHandler(MouseHandler h) { m_onDown = std::move(h); }
    void SetMouseMoveHandler(MouseHandler h) { m_onMove = std::move(h); }
    void SetMouseUpHandler(MouseHandler h) { m_onUp = std::move(h); }
    void SetPaintedHandler(PaintedHandler h) { m_onPainted = std::move(h); }
    void SetPanHandler(PanHandler h) { m_onPan = std::move(h); }

    // Pan window: size, title, rectangle colour and screen position; shown or hidden.
    void SetPanWindowSize(int width, int height);
    void SetPanWindowTitle(const std::string& title);
    void SetPanWindowPosition(int x, int y);
    void ShowPanWindow(bool show);
    bool IsPanWindowVisible() const;
    CPanWindow* PanWindow() const { return m_pPan; }

    // The image (with what the painted handler draws) as the control shows it.
    QImage RenderedImage();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class CPanWindow;
    void UpdateScrollRange();
    void FirePan(int code);
    void Fire(const MouseHandler& h, QMouseEvent* event, bool released);

    CMyLead m_lead;
    int m_nZoomPercent = 100;
    CPanWindow* m_pPan = nullptr;
    MouseHandler m_onDown, m_onMove, m_onUp;
    PaintedHandler m_onPainted;
    PanHandler m_onPan;
};

// The pan window of a CMyLeadWnd.
class CPanWindow : public QWidget {
public:
    explicit CPanWindow(CMyLeadWnd* owner);
    // The blue rectangle around the shown part, in the pan window's client coordinates.
    QRect ViewRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QRect ImageRect() const;
    void ScrollTo(const QPoint& pos);

    CMyLeadWnd* m_owner;
};
