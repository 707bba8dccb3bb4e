#pragma once
// Toolbar bitmaps read from a folder with drawn fallbacks, and the resizable dialog that
// carries such a toolbar in place of a placeholder control.

#include "vxext/ResizeDlgBase.h"

#include <QtGui/QIcon>
#include <QtGui/QPixmap>

#include <functional>
#include <string>
#include <vector>

class QToolBar;

// Button strips hold equal-width square images side by side, one strip per state.
struct CToolbarImages {
    QPixmap normal, hot, disabled;
    QPixmap background;                          // may be null
    QPixmap logoNormal, logoHot, logoPushed;     // may be null
    int imageSize = 20;                          // width and height of one image
};

// Which files make a toolbar. A bitmap whose file is missing is drawn by the fallback with
// its resource id; resource id -1 means no fallback (the picture stays null).
struct CToolbarCreate {
    struct Bitmap {
        int resourceId = -1;
        std::string file;
    };
    Bitmap normal, hot, disabled, background, logoNormal, logoHot, logoPushed;
    unsigned logoCommand = 0;
    // Draws resource id's picture for strips of imageSize cells; null uses plain frames.
    std::function<QPixmap(int resourceId, int imageSize)> drawFallback;
};

// Reads the bitmaps from folder (local file-name bytes). Magenta pixels of a file are
// transparent. imageSize becomes the normal strip's height.
CToolbarImages LoadToolbarImages(const std::string& folder, const CToolbarCreate& create);

// Image index of strip (index * size from the left); null when it lies outside.
QPixmap ToolbarImage(const QPixmap& strip, int index, int imageSize);

// The normal, hot and disabled images of index as one icon; empty for index < 0.
QIcon ToolbarButtonIcon(const CToolbarImages& images, int index);

struct CToolbarButton {
    unsigned command = 0;  // 0: a separator
    int image = -1;        // index into the strips
    const char* tip = nullptr;
};

class CResizeToolbarDlg : public CResizeDlgBase {
public:
    explicit CResizeToolbarDlg(QWidget* parent = nullptr) : CResizeDlgBase(parent) {}

    // Puts a toolbar over the control placeholderId (which is removed; the toolbar takes its
    // id and geometry) with buttons carrying their command ids and, at the right end, the logo
    // sending logoCommand. Bitmaps come from folder. Null when there is no placeholder.
    QToolBar* CreateToolbar(int placeholderId, const std::string& folder, const CToolbarCreate& create,
                            const std::vector<CToolbarButton>& buttons);

    const CToolbarImages& ToolbarImages() const { return m_toolbarImages; }

private:
    CToolbarImages m_toolbarImages;
};
