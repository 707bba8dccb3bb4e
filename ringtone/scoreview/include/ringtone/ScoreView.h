#pragma once
// The staff-notation window: shows the editor's current track on one horizontally
// scrolling staff, with a caret at the cursor; the mouse sets the cursor and selection.

#include "ringtone/ChordProgression.h"
#include "ringtone/ScoreEditor.h"
#include "ringtone/ScoreLayout.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <memory>

class CProfile;
class IChordAnalysis;
class IScorePhone;
class QScrollBar;
class QStyle;

class CScoreView : public QWidget, public IScoreView {
public:
    static constexpr int kScrollTimer = 9874;
    static constexpr unsigned kScrollTimerMs = 100;
    static constexpr int kScrollEdge = 10;  // a drag this close to an edge scrolls
    static constexpr int kPageColumns = 4;  // columns moved by a scroll-bar page step

    // editor must outlive the view. phone (null: everything playable), palette (null: the
    // parent's) and profile (null: the chord-name option is neither read nor written) are
    // not owned.
    CScoreView(CScoreEditor* editor, const IScorePhone* phone, const QPalette* palette, CProfile* profile,
               QWidget* parent = nullptr);
    ~CScoreView() override;
    CScoreView(const CScoreView&) = delete;
    CScoreView& operator=(const CScoreView&) = delete;

    // What the editor calls.
    void RelayoutAndRepaint() override { Relayout(); }
    void ScrollToPosition(int position) override { ShowCursor(position, false); }
    void Repaint() override { update(); }
    void ToggleOffscreenPaint() override { s_bOffscreenPaint = !s_bOffscreenPaint; }
    bool IsOffscreenPaint() const override { return s_bOffscreenPaint; }

    // Lays the current track out again, recomputes the chords and the scroll range, repaints.
    void Relayout();
    // Scrolls so that the cursor at position is visible and places the caret there; true
    // when the scroll position changed.
    bool ShowCursor(int position, bool repaint);

    // Hands over the phone that judges the notes (null: everything playable) and repaints.
    void SetPhone(const IScorePhone* phone);
    const IScorePhone* Phone() const { return m_pPhone; }
    // The chord analysis used at every layout (null: no chords); not owned.
    void SetChordAnalysis(const IChordAnalysis* analysis);
    bool IsShowChordNames() const { return m_bShowChords; }
    void SetShowChordNames(bool show);

    const CScoreLayout& Layout() const { return m_layout; }
    const CChordProgression& Chords() const { return m_chords; }
    int FirstColumn() const { return m_nFirstColumn; }
    bool IsDragging() const { return m_bDragging; }
    bool IsCaretShown() const { return m_bCaretShown; }
    // Top-left of the caret in window coordinates.
    QPoint CaretPos() const { return m_caretPos; }
    // The painted area: the window above the scroll bar.
    QRect ClientRect() const;
    QScrollBar* HorizontalScrollBar() const { return m_pScrollBar; }
    // Note index at a window point.
    int HitTest(const QPoint& pt) const;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    int PageColumns() const;
    int MaxFirstColumn() const;
    void SetScrollRange();
    void PlaceScrollBar();
    void ScrollTo(int firstColumn);
    void OnScrollAction(int action);
    void OnScrollTimer();
    void StartDragging();
    void StopDragging();
    void PlaceCaret(int x);
    QRect CaretRect() const;

    static inline bool s_bOffscreenPaint = true;  // one switch for every view

    CScoreEditor* m_pEditor;
    const IScorePhone* m_pPhone = nullptr;
    const IChordAnalysis* m_pAnalysis = nullptr;
    CProfile* m_pProfile = nullptr;
    std::unique_ptr<QStyle> m_pScrollStyle;  // draws the scroll bar's thumb (the bar holds it weakly)
    QScrollBar* m_pScrollBar = nullptr;  // child
    CScoreLayout m_layout;
    CChordProgression m_chords;
    QImage m_buffer;  // off-screen painting, client size
    int m_nFirstColumn = 0;
    QPoint m_caretPos;
    bool m_bCaretShown = false;
    bool m_bDragging = false;
    bool m_bShowChords = true;
    // Last mouse position and modifiers seen; the scroll timer repeats them while dragging.
    QPoint m_lastMouse;
    Qt::KeyboardModifiers m_lastModifiers;
};
