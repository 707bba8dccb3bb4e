#pragma once
// Image button of the note panel: draws one image of a strip of four (0 up, 1 disabled,
// 2 pressed or on) and, when a click completes over it, posts WM_COMMAND (its id,
// notification 0, lParam the button) to the window that handles commands. A toggle button
// flips its on state before posting. The on state is the button's checked state, so the
// command-state refresh (CMyCmdUI::SetCheck) and the set-check message both set it.

#include <QtGui/QPixmap>
#include <QtWidgets/QAbstractButton>

#include <array>

class CBitmapButtonCtrl : public QAbstractButton {
public:
    static constexpr unsigned BM_SETCHECK = 0x00F1;
    static constexpr unsigned DLGC_BUTTON = 0x2000;
    enum Image { ImageUp = 0, ImageDisabled = 1, ImagePressed = 2 };

    explicit CBitmapButtonCtrl(bool bToggle, QWidget* parent = nullptr);

    // Takes a strip of four images of equal width; pixels of maskColor are transparent.
    // Then fits the button to one image, centred where it was. False for a null strip.
    bool SetBitmap(const QImage& strip, QRgb maskColor);
    // The same for the bitmap resource id, read from ":/bitmaps/<id>.bmp".
    bool SetBitmap(unsigned resourceId, QRgb maskColor);

    bool IsToggle() const { return m_bToggle; }
    bool IsOn() const { return isChecked(); }
    void SetCheck(bool on);
    // The image the button shows now.
    int CurrentImage() const;
    QSize ImageSize() const { return m_imageSize; }
    // Answer to the dialog-code query: a push button.
    unsigned OnGetDlgCode() const { return DLGC_BUTTON; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    bool IsUnderMouse() const;
    void CancelTracking();

    bool m_bToggle;
    QSize m_imageSize;
    std::array<QPixmap, 4> m_images;
    bool m_bTracking = false;
    QPoint m_lastMouse{-1, -1};  // screen coordinates
};
