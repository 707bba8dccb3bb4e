#pragma once
// Small buttons of the class library: a close box and a push button that drops down a menu.

#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

class QMenu;

// A flat square button drawing a cross; hot and pressed states are framed.
class CCloseButton : public QToolButton {
public:
    explicit CCloseButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
};

// A push button that shows its menu below itself when clicked; the menu's actions carry
// command ids, so the owner's command router runs them.
class CDropMenuButton : public QPushButton {
public:
    explicit CDropMenuButton(const QString& text = {}, QWidget* parent = nullptr);

    // Takes menu (reparented to the button); null removes the menu.
    void SetDropMenu(QMenu* menu);
    QMenu* GetDropMenu() const { return menu(); }
};
