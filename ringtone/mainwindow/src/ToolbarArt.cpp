// The toolbar's bitmaps: read from the program folder, or drawn here when a button strip is
// missing. The drawing also made the shipped files (tools/MakeToolbarBitmaps.cpp).
#include "ringtone/RingtoneCommands.h"
#include "ringtone/RingtoneMenus.h"
#include "ui/ControlId.h"
#include "vxext/ProgramIcon.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSizePolicy>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

namespace rtmenu {

namespace {

using namespace rtcmd;

// Supplies the main toolbar's pictures and assembles the bar from them. The kButtons table ties a
// command to an image number and a tip, and that number is both the cell in a bitmap strip and the
// case in DrawGlyph, so the three have to be changed together. LoadToolbarImages collects the
// pictures, with DrawToolbarPicture handed to the loader as its fallback, and BuildMainToolbar
// turns them into actions marked with their command ids. SetToolbarButtonImage later finds a
// button by that id, so it has an effect only after the bar is built.
struct ToolbarButton {
    unsigned command;
    int image;
    const char* tip;
};

// Buttons in order; command 0 is a separator.
const ToolbarButton kButtons[] = {
    {ID_FILE_NEW, 0, "New"},
    {ID_FILE_OPEN, 1, "Open"},
    {ID_FILE_SAVE, 2, "Save"},
    {0, -1, nullptr},
    {ID_MIDI_EDITOR, 3, "Midi Editor"},
    {ID_MP3_EDITOR, 4, "MP3 Editor"},
    {ID_CD_RIPPER, 5, "CD Ripper"},
    {0, -1, nullptr},
    {ID_PLAY_SOLO, 6, "Play Solo"},
    {ID_PLAY, 7, "Play"},
    {ID_STOP, 8, "Stop"},
    {0, -1, nullptr},
    {ID_AUTO_BACKING, 9, "Add Auto Backing"},
    {0, -1, nullptr},
    {ID_READ, 10, "Read"},
    {ID_WRITE_BUTTON, 11, "Write"},
    {ID_WRITE, 13, "Write..."},
    {ID_SEND_SMS, 14, "Send Melody via SMS"},
    {ID_SEND_MELODY_INET, 15, "Send Melody via Internet"},
};

// One glyph in a size x size cell; colour carries the state.
void DrawGlyph(QPainter& p, int index, int s, const QColor& ink, const QColor& paper)
{
    // Glyphs are laid out on a 20 x 20 grid and scaled to the cell: with s = 40, u is 2 and the
    // 1.4 pen comes out 2.8 pixels wide.
    const qreal u = s / 20.0;
    p.save();
    p.scale(u, u);
    QPen pen(ink, 1.4);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // x and y are the top left of the note head. note(6.5, 13) puts the head at 6.5 to 11.5 across
    // and runs the stem up at x = 11.3 from 14.6 to 4. Like the page and phone helpers, it leaves
    // the brush empty for the outlines that follow.
    auto note = [&](qreal x, qreal y) {
        p.setBrush(ink);
        p.drawEllipse(QRectF(x, y, 5, 3.6));
        p.drawLine(QPointF(x + 4.8, y + 1.6), QPointF(x + 4.8, y - 9));
        p.setBrush(Qt::NoBrush);
    };
    // The sheet is filled with paper, so it covers what is already there; anything that belongs on
    // the page has to be drawn after it.
    auto page = [&] {
        p.setBrush(paper);
        QPainterPath path;
        path.moveTo(4, 2);
        path.lineTo(12, 2);
        path.lineTo(16, 6);
        path.lineTo(16, 18);
        path.lineTo(4, 18);
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(12, 2), QPointF(12, 6));
        p.drawLine(QPointF(12, 6), QPointF(16, 6));
        p.setBrush(Qt::NoBrush);
    };
    // The phone takes up x 11 to 18, which leaves the left half of the cell for an arrow or a
    // note.
    auto phone = [&] {
        p.setBrush(paper);
        p.drawRoundedRect(QRectF(11, 2, 7, 16), 1.5, 1.5);
        p.drawRect(QRectF(12.5, 4, 4, 5));
        p.setBrush(Qt::NoBrush);
    };
    // The head sits at x1 and its strokes lead back towards x0. arrow(10, 2, 12) points left: d is
    // 3 and the strokes end at (5, 9) and (5, 15).
    auto arrow = [&](qreal x0, qreal x1, qreal y) {
        p.drawLine(QPointF(x0, y), QPointF(x1, y));
        const qreal d = x1 > x0 ? -3 : 3;
        p.drawLine(QPointF(x1, y), QPointF(x1 + d, y - 3));
        p.drawLine(QPointF(x1, y), QPointF(x1 + d, y + 3));
    };
    switch (index) {
    case 0:  // New
        page();
        break;
    case 1:  // Open: a folder
        p.setBrush(paper);
        p.drawRect(QRectF(2, 6, 16, 11));
        p.drawLine(QPointF(2, 6), QPointF(5, 3));
        p.drawLine(QPointF(5, 3), QPointF(9, 3));
        p.drawLine(QPointF(9, 3), QPointF(10, 6));
        break;
    case 2:  // Save: a disk
        p.setBrush(paper);
        p.drawRect(QRectF(3, 3, 14, 14));
        p.setBrush(ink);
        p.drawRect(QRectF(6, 3, 8, 5));
        break;
    case 3:  // Midi Editor: a note on a page
        page();
        note(6.5, 13);
        break;
    case 4:  // MP3 Editor: a wave
    {
        QPainterPath w;
        w.moveTo(2, 10);
        // Eight curves, 2 units wide, run from x = 2 to x = 18 along y = 10. The control point
        // alternates above and below: i = 0 bends towards (3, 4), i = 1 towards (5, 16).
        for (int i = 0; i < 8; ++i)
            w.quadTo(3 + i * 2, i % 2 ? 16 : 4, 4 + i * 2, 10);
        p.drawPath(w);
        break;
    }
    case 5:  // CD Ripper
        p.setBrush(paper);
        p.drawEllipse(QRectF(2.5, 2.5, 15, 15));
        p.drawEllipse(QRectF(8, 8, 4, 4));
        break;
    case 6:  // Play Solo: play and one bar
    case 7:  // Play
    {
        QPolygonF tri;
        // Play Solo starts further left, so its tip at x = 14 leaves room for the bar at 15.5;
        // plain Play spans 5 to 17.
        const qreal x = index == 6 ? 2 : 5;
        tri << QPointF(x, 3) << QPointF(x + 12, 10) << QPointF(x, 17);
        p.setBrush(ink);
        p.drawPolygon(tri);
        if (index == 6)
            p.drawRect(QRectF(15.5, 3, 2, 14));
        break;
    }
    case 8:  // Stop
        p.setBrush(ink);
        p.drawRect(QRectF(4.5, 4.5, 11, 11));
        break;
    case 9:  // Auto backing: two notes
        note(2, 14);
        note(10, 11);
        break;
    case 10:  // Read: phone to computer
        phone();
        arrow(10, 2, 12);
        break;
    case 11:  // Write notes: computer to phone
        note(1, 14);
        phone();
        break;
    case 12:  // SMS transfer: an envelope
    // Images 12 and 14 share the envelope; in kButtons only 14 is used.
    case 14:
        p.setBrush(paper);
        p.drawRect(QRectF(2, 5, 16, 11));
        p.drawLine(QPointF(2, 5), QPointF(10, 11));
        p.drawLine(QPointF(10, 11), QPointF(18, 5));
        break;
    case 13:  // Write...
        phone();
        arrow(2, 10, 12);
        break;
    case 15:  // Send via internet: a globe
        p.drawEllipse(QRectF(2.5, 2.5, 15, 15));
        p.drawEllipse(QRectF(7, 2.5, 6, 15));
        p.drawLine(QPointF(2.5, 10), QPointF(17.5, 10));
        break;
    case 20:  // Manual entry: a keypad
        p.setBrush(ink);
        // Three columns at x = 4, 8.5 and 13, and four rows at y = 2.5, 6.5, 10.5 and 14.5.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawRect(QRectF(4 + c * 4.5, 2.5 + r * 4, 2.5, 2.5));
        break;
    case 21:  // Ringtone file: a page and a phone
        // The page reaches x = 16 and the phone starts at 11, so the phone has to come second to
        // lie over the page.
        page();
        phone();
        break;
    // A number without a glyph, such as 16, draws nothing and leaves just the cell's face.
    default:
        break;
    }
    p.restore();
}

} // namespace

// Values 0, 1 and 2 give the normal, hot and disabled strips, 3 the background, and higher ones a
// logo. s is the cell size of a strip; background and logo have fixed sizes and ignore it.
QPixmap DrawToolbarPicture(int which, int s)
{
    // The default face has alpha 0, so the normal and disabled strips stay transparent behind
    // their glyphs.
    QColor ink(30, 40, 90), paper(255, 255, 255), face(0, 0, 0, 0);
    if (which == 1) {
        ink = QColor(10, 90, 200);
        face = QColor(200, 220, 250);
    } else if (which == 2) {
        ink = QColor(150, 150, 150);
        paper = QColor(235, 235, 235);
    }
    if (which <= 2) {
        QPixmap strip(s * kToolbarImageCount, s);
        // A new QPixmap starts with undefined contents, so it has to be filled before glyphs with
        // gaps are drawn on it.
        strip.fill(face);
        QPainter p(&strip);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < kToolbarImageCount; ++i) {
            // Saving and restoring around the cell keeps the offsets from adding up: with s = 20,
            // cell 3 starts at x = 60.
            p.save();
            p.translate(i * s, 0);
            if (face.alpha())
                p.fillRect(QRect(0, 0, s, s), face);
            DrawGlyph(p, i, s, ink, paper);
            p.restore();
        }
        return strip;
    }
    if (which == 3) {  // background: a soft vertical gradient
        // Eight pixels of width are enough because the colour changes only from top to bottom and
        // the toolbar's brush repeats the tile sideways.
        QPixmap bk(8, 40);
        QPainter p(&bk);
        QLinearGradient g(0, 0, 0, 40);
        g.setColorAt(0, QColor(236, 241, 250));
        g.setColorAt(1, QColor(205, 215, 235));
        p.fillRect(bk.rect(), g);
        return bk;
    }
    // Logo: the maker's initial in a rounded badge.
    QPixmap logo(72, 28);
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    // Values 4 and 5 have a blue of their own; any other value that gets here takes the darkest
    // one.
    const QColor fill = which == 4 ? QColor(40, 70, 150) : which == 5 ? QColor(60, 110, 210) : QColor(25, 45, 100);
    p.setBrush(fill);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 70, 26), 8, 8);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("DejaVu Sans"));
    // A size in pixels does not depend on the screen's resolution, so the text keeps its
    // proportion to the fixed 72 x 28 badge.
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(1, 1, 70, 26), Qt::AlignCenter, QStringLiteral("Velantrix"));
    return logo;
}

QIcon DrawProgramIcon()
{
    return VxDrawProgramIcon(VxProgram::Ringtone);
}

ToolbarImages LoadToolbarImages(const std::string& folder)
{
    CToolbarCreate create;
    create.normal = {0, "ToolbarBtnNormal.bmp"};
    create.hot = {1, "ToolbarBtnHot.bmp"};
    create.disabled = {2, "ToolbarBtnDisable.bmp"};
    create.background = {-1, "ToolbarBkgnd.bmp"};
    create.logoNormal = {-1, "ToolbarLogoNormal.bmp"};
    create.logoHot = {-1, "ToolbarLogoHot.bmp"};
    create.logoPushed = {-1, "ToolbarLogoPushed.bmp"};
    create.drawFallback = [](int which, int size) { return DrawToolbarPicture(which, size); };
    // The leading :: names the loader outside this namespace, not the function being defined here.
    return ::LoadToolbarImages(folder, create);
}

// Gives -1 for a command without a button. Command 0 also yields -1, because it matches the first
// separator, whose image is -1.
int ToolbarImageOf(unsigned command)
{
    for (const ToolbarButton& b : kButtons)
        if (b.command == command)
            return b.image;
    return -1;
}

void BuildMainToolbar(QToolBar* bar, const ToolbarImages& images, QMenu* writeModeMenu)
{
    bar->setIconSize(QSize(images.imageSize, images.imageSize));
    if (!images.background.isNull()) {
        QPalette pal = bar->palette();
        // The picture is stretched to 40 pixels high at its own width. The Window brush shows only
        // because autoFillBackground is switched on below.
        pal.setBrush(QPalette::Window, QBrush(images.background.scaled(images.background.width(), 40)));
        bar->setPalette(pal);
        bar->setAutoFillBackground(true);
    }
    for (const ToolbarButton& b : kButtons) {
        if (b.command == 0) {
            bar->addSeparator();
            continue;
        }
        QAction* a = bar->addAction(ToolbarButtonIcon(images, b.image), QString::fromUtf8(b.tip));
        SetControlId(a, int(b.command));
        // Without a menu, Write stays a plain button. With one, MenuButtonPopup splits it: the
        // body still triggers the command and the arrow opens the menu.
        if (b.command == ID_WRITE_BUTTON && writeModeMenu) {
            a->setMenu(writeModeMenu);
            if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a)))
                button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
    // The spacer takes up the free width and so pushes the logo to the far end. It lets mouse
    // events through to the toolbar beneath.
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    spacer->setAttribute(Qt::WA_TransparentForMouseEvents);
    bar->addWidget(spacer);
    // No normal logo means no homepage button at all; the hot and pushed pictures are optional.
    if (!images.logoNormal.isNull()) {
        QIcon logo;
        logo.addPixmap(images.logoNormal, QIcon::Normal, QIcon::Off);
        if (!images.logoHot.isNull())
            logo.addPixmap(images.logoHot, QIcon::Active, QIcon::Off);
        if (!images.logoPushed.isNull())
            logo.addPixmap(images.logoPushed, QIcon::Selected, QIcon::Off);
        auto* a = new QAction(logo, QStringLiteral("Homepage"), bar);
        SetControlId(a, int(ID_HELP_HOMEPAGE));
        // In a holder of its own, so the toolbar does not size it like its small buttons.
        auto* holder = new QWidget(bar);
        auto* button = new QToolButton(holder);
        button->setDefaultAction(a);
        button->setAutoRaise(true);
        // Clicking the logo leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(images.logoNormal.size());
        // The extra 6 leaves 3 pixels on either side: a 72 x 28 logo gives a 78 x 34 button.
        button->setFixedSize(images.logoNormal.size() + QSize(6, 6));
        holder->setFixedSize(button->size());
        bar->addWidget(holder);
    }
}

// index need not be the command's image in kButtons, so a button can change its picture while
// keeping its command. An id that is not on the bar changes nothing.
void SetToolbarButtonImage(QToolBar* bar, const ToolbarImages& images, unsigned command, int index)
{
    for (QAction* a : bar->actions())
        if (GetControlId(a) == int(command))
            a->setIcon(ToolbarButtonIcon(images, index));
}

} // namespace rtmenu
