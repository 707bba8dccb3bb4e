#pragma once
// Resizable dialog base: registered controls keep their edges at fixed distances from the
// dialog's sides as the dialog is resized, by their anchor code.
//
// Anchor code bits, each saying which edge follows the dialog's width or height change:
//   0x00001 left edge follows the whole width change    0x00004 left edge follows half of it
//   0x00002 right edge follows the whole width change   0x00008 right edge follows half of it
//   0x10000 top edge follows the height change          0x20000 bottom edge follows it
// So 0x00003 moves right, 0x00002 widens, 0x0000C keeps a control centred, 0x30000 moves
// down and 0x20000 grows taller. Where both a whole and a half bit name one edge the whole
// one holds. An edge without a bit stays where it was.

#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtWidgets/QDialog>

#include <string>
#include <vector>

class CProfile;

class CResizeDlgBase : public QDialog {
public:
    enum : unsigned {
        kLeftWhole = 0x1, kRightWhole = 0x2, kLeftHalf = 0x4, kRightHalf = 0x8,
        kTopFollows = 0x10000, kBottomFollows = 0x20000,
    };

    explicit CResizeDlgBase(QWidget* parent = nullptr);

    // Registers the control with this id (or w) at its geometry now, against the dialog's
    // size now. False when there is no such control.
    bool AddCtrl(int id, unsigned code);
    bool AddCtrl(QWidget* w, unsigned code);

    // Restores the size and position stored under name; false (nothing changed) when none
    // is stored or it has no size.
    bool LoadProfileWindowPlacement(const CProfile& profile, const std::string& name);
    bool SaveProfileWindowPlacement(CProfile& profile, const std::string& name) const;

    // Where a control registered with code at rect against refSize sits in a dialog of size.
    static QRect AnchoredRect(const QRect& rect, unsigned code, QSize refSize, QSize size);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    struct Anchor {
        QPointer<QWidget> w;
        QRect rect;
        QSize ref;
        unsigned code = 0;
    };
    std::vector<Anchor> m_anchors;
};
