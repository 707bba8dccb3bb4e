#pragma once
// The class library's multiple-document main frame: the single-document frame's router,
// panes, placement and title, with an MDI client as the central window. The client paints a
// background (CBkGndMdiClient): a plain or graded colour, an optional tiled wallpaper and an
// optional logo in the bottom-right corner.

#include "vxext/VxMainSdiFrameBase.h"

#include <QtGui/QPixmap>
#include <QtWidgets/QMdiArea>

#include <string>

class QMdiSubWindow;

class CBkGndMdiClient : public QMdiArea {
public:
    explicit CBkGndMdiClient(QWidget* parent = nullptr);

    // A vertical gradient of the workspace colour instead of the plain colour.
    void EnableGradation(bool on);
    // Pictures from files (local file-name bytes); an empty or unreadable file shows none.
    void SetLogo(const std::string& path);
    void SetWallpaper(const std::string& path);
    bool HasLogo() const { return !m_logo.isNull(); }
    bool HasWallpaper() const { return !m_wallpaper.isNull(); }
    bool IsGradationEnabled() const { return m_bGradation; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ApplyBackground();

    bool m_bGradation = false;
    QPixmap m_logo;
    QPixmap m_wallpaper;
};

class CVxMainMdiFrameBase : public CVxMainSdiFrameBase {
public:
    using CVxMainSdiFrameBase::CVxMainSdiFrameBase;

    // Installs the client window (the frame owns it); call once while creating the frame.
    void SetMdiClient(CBkGndMdiClient* client);
    CBkGndMdiClient* MdiClient() const { return m_pClient; }
    // The active child window; null when none is open.
    QMdiSubWindow* ActiveChild() const;

private:
    CBkGndMdiClient* m_pClient = nullptr;
};
