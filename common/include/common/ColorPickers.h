#pragma once
// Colour picker windows: the 28-swatch list, the two-dimensional field and the one-dimensional
// bar. Each paints from a 24-bit picture of its active area, tracks the mouse with capture
// (the tracked point is clamped to the track rectangle) and calls its notify function on every
// press, move and release; the owner then reads GetColor and Button.

#include "common/HslColor.h"

#include <QtCore/QRect>
#include <QtGui/QCursor>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>

// What one program's copies differ in.
struct CColorWndOptions {
    // The program spells "Colour": the list's colour dialog uses colourTemplateId.
    bool australian = false;
    // Template of the Australian colour dialog: 271 in the image editor, 155 in the calendar.
    int colourTemplateId = 271;
    // The picker pointer's resource id: 2067 in the image editor, 140 in the calendar (same picture).
    int pickerCursorId = 2067;
};

// The list's colours and the profile section they live in.
struct CColorListSet {
    static constexpr int kCount = 28;
    static const std::array<COLORREF, kCount>& Defaults();

    std::string section = "ColorOptionBar";
    std::array<COLORREF, kCount> colors = Defaults();

    // "ColorList001" .. "ColorList028" of section in program's profile, defaults where missing.
    void Read(const std::string& program);
    void Write(const std::string& program) const;
};

class CColorPickerWnd : public QWidget {
public:
    static constexpr int kUnplaced = 0x7FFFFFFF;
    using NotifyFn = std::function<void(CColorPickerWnd&)>;

    explicit CColorPickerWnd(const CColorWndOptions& options, QWidget* parent);
    ~CColorPickerWnd() override;

    // Stores the mode (0 hue, 1 luminosity, 2 saturation), then SetColor(colour).
    virtual void SetMode(int mode, const CHslColor& colour);
    // Takes the colour and places the marker; never notifies.
    virtual void SetColor(const CHslColor& colour) = 0;
    // The colour under the marker.
    virtual void GetColor(CHslColor& out) const = 0;

    void SetNotify(NotifyFn fn) { m_notify = std::move(fn); }
    int Mode() const { return m_nMode; }
    // The button that started the last tracking: 0 left, 1 right.
    int Button() const { return m_nButton; }
    bool IsTracking() const { return m_bTracking; }
    QPoint Marker() const { return m_marker; }
    QRect Area() const { return m_area; }
    const QImage& Picture() const { return m_picture; }
    // Makes a new picture of the area's size.
    void RebuildDib();
    // Takes placeholder's parent, place and control id, and replaces it (hidden, disabled).
    void CloneWindow(QWidget* placeholder);

protected:
    // The picture of size (the area's, or the first picture's before the first resize).
    virtual QImage CreateDib(QSize size) const = 0;
    // Stores the marker at pt (after the Ctrl rule) and notifies.
    virtual void TrackTo(QPoint pt, Qt::KeyboardModifiers mods) = 0;
    // Where the tracked point may go, in client coordinates.
    virtual QRect GetTrackRect() const = 0;
    virtual bool HitTest(QPoint pt) const = 0;
    // Size of the picture while the area is empty.
    virtual QSize FirstPictureSize() const { return QSize(1, 1); }
    // Marks drawn over the picture.
    virtual void DrawMarks(QPainter& p) = 0;
    virtual std::optional<QCursor> HoverCursor() const { return m_pickerCursor; }
    // Nothing: the pointer is hidden while tracking.
    virtual std::optional<QCursor> DragCursor() const { return std::nullopt; }

    // Notifies the owner, then repaints.
    void Notify();
    // Moves the mouse pointer to pt (client coordinates).
    void MovePointer(QPoint pt);
    const CColorWndOptions& Options() const { return m_options; }
    static int AreaRight(const QRect& r) { return r.x() + r.width(); }
    static int AreaBottom(const QRect& r) { return r.y() + r.height(); }

    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;

    int m_nMode = 1;
    CHslColor m_color;
    QRect m_area;
    QImage m_picture;
    bool m_bTracking = false;
    int m_nButton = 0;
    QPoint m_marker{kUnplaced, kUnplaced};

private:
    bool BeginTrack(int button);
    bool EndTrack();
    void TrackClamped(QPoint pt, Qt::KeyboardModifiers mods);
    void UpdateCursor(QPoint pt);

    CColorWndOptions m_options;
    QCursor m_pickerCursor;
    NotifyFn m_notify;
};

class CColorFieldWnd : public CColorPickerWnd {
public:
    explicit CColorFieldWnd(const CColorWndOptions& options = {}, QWidget* parent = nullptr);
    void SetColor(const CHslColor& colour) override;
    void GetColor(CHslColor& out) const override;

protected:
    QImage CreateDib(QSize size) const override;
    void TrackTo(QPoint pt, Qt::KeyboardModifiers mods) override;
    QRect GetTrackRect() const override { return m_area; }
    bool HitTest(QPoint pt) const override { return m_area.contains(pt); }
    void DrawMarks(QPainter& p) override;
    void resizeEvent(QResizeEvent* e) override;
};

class CColorListWnd : public CColorPickerWnd {
public:
    // Reads the colours from program's profile; the destructor writes them back.
    explicit CColorListWnd(const std::string& program, const CColorWndOptions& options = {},
                           QWidget* parent = nullptr);
    ~CColorListWnd() override;

    // Keeps (hue, 128, 255) only: the list does not follow the current colour.
    void SetColor(const CHslColor& colour) override;
    // The colour of the cell under the marker; black when there is none.
    void GetColor(CHslColor& out) const override;
    // The 28 defaults back; the profile is written at destruction.
    void Reset();
    const CColorListSet& Colors() const { return m_set; }
    // Index of the cell holding pt (relative to the area's top left) in a picture of size, or -1.
    static int FindCell(QPoint pt, QSize size);
    static QRect GetCellRect(int index, QSize size);

protected:
    QImage CreateDib(QSize size) const override;
    void TrackTo(QPoint pt, Qt::KeyboardModifiers mods) override;
    QRect GetTrackRect() const override;
    bool HitTest(QPoint pt) const override { return m_area.contains(pt); }
    void DrawMarks(QPainter& p) override;
    std::optional<QCursor> DragCursor() const override { return HoverCursor(); }
    void resizeEvent(QResizeEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    int MarkedCell() const;

    std::string m_program;
    CColorListSet m_set;
};

class CColorBarWnd : public CColorPickerWnd {
public:
    explicit CColorBarWnd(const CColorWndOptions& options = {}, QWidget* parent = nullptr);
    void SetColor(const CHslColor& colour) override;
    void GetColor(CHslColor& out) const override;

protected:
    QImage CreateDib(QSize size) const override;
    void TrackTo(QPoint pt, Qt::KeyboardModifiers mods) override;
    QRect GetTrackRect() const override;
    bool HitTest(QPoint pt) const override;
    QSize FirstPictureSize() const override { return QSize(128, 128); }
    void DrawMarks(QPainter& p) override;
    std::optional<QCursor> HoverCursor() const override { return QCursor(Qt::BlankCursor); }
    std::optional<QCursor> DragCursor() const override { return QCursor(Qt::ArrowCursor); }
    void resizeEvent(QResizeEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

class CProfile;

// The pickers' state an owner keeps in its profile section: "Mode", "Hue", "Luminosity",
// "Saturation" and "EasyMode". Missing values keep what the arguments hold; values read are
// clamped (mode 0-2, hue 0-359, the others 0-255).
void ReadPickerState(const CProfile& profile, const std::string& section, int& mode, CHslColor& color,
                     bool& easyMode);
void WritePickerState(CProfile& profile, const std::string& section, int mode, const CHslColor& color,
                      bool easyMode);

// Takes into color the components a field (else a bar) gives in the mode:
//   mode 0: field luminosity and saturation, bar hue
//   mode 1: field hue and saturation,        bar luminosity
//   mode 2: field hue and luminosity,        bar saturation
// Other modes take nothing.
void TakePickedComponents(CHslColor& color, const CHslColor& picked, int mode, bool fromField);

// A field or bar moved: takes what it gives in the mode into color and shows color in the other.
void TakePickedColor(const CColorPickerWnd& picker, CColorPickerWnd& field, CColorPickerWnd& bar, int mode,
                     CHslColor& color);
