#pragma once
// The conversation view: the mails exchanged with one correspondent as a scrolling column of
// read-only text bubbles, each headed by its date and an incoming or outgoing icon. At most
// kMaxMails mails are shown.

#include "vxext/ResizeDlgBase.h"

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QPixmap>
#include <QtWidgets/QAbstractScrollArea>

#include <vector>

class CMailBox;
class CSpecCharMultiEdit;
class QCheckBox;

class CConversationWnd : public QAbstractScrollArea {
public:
    static constexpr int kMaxMails = 50;
    static constexpr int kIconLeft = 26, kSideGap = 30;
    static inline const QColor kOutgoingColor{221, 249, 255};
    static inline const QColor kIncomingColor{255, 241, 221};

    // box is not owned and must outlive the window. Builds the bubbles; with more mails than
    // shown, 15075 tells so.
    explicit CConversationWnd(const CMailBox& box, QWidget* parent = nullptr);
    ~CConversationWnd() override;

    void SetSeparate(bool separate);
    bool IsSeparate() const { return m_bSeparate; }

    int BubbleCount() const { return int(m_bubbles.size()); }
    CSpecCharMultiEdit* Bubble(int i) const { return m_bubbles.at(size_t(i)); }
    // Bubble rectangles in content coordinates (position 0 at the top).
    QRect BubbleRect(int i) const { return m_rects.at(size_t(i)); }
    int TotalHeight() const { return m_nTotalHeight; }
    int CharWidth() const { return m_nCharWidth; }
    int CharHeight() const { return m_nCharHeight; }
    bool IsIncoming(int i) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void BuildBubbles();
    void DestroyBubbles();
    void SetupScrollBar();
    void PlaceBubbles();

    const CMailBox& m_box;
    std::vector<CSpecCharMultiEdit*> m_bubbles;
    std::vector<QRect> m_rects;
    int m_nTotalHeight = 0;
    int m_nCharWidth = 10, m_nCharHeight = 10;
    QFont m_fixedFont;
    bool m_bSeparate = false;
    QPixmap m_icons[2];  // 0 outgoing, 1 incoming
};

class CAllMailsDlg : public CResizeDlgBase {
public:
    static constexpr int IDD = 541, IDC_FRAME = 2117, IDC_SEPARATE = 2116;
    CAllMailsDlg(const CMailBox& box, QWidget* parent = nullptr);
    CConversationWnd* Conversation() const { return m_pWnd; }
    QCheckBox* SeparateBox() const { return m_pSeparate; }

private:
    CConversationWnd* m_pWnd = nullptr;
    QCheckBox* m_pSeparate = nullptr;
};
