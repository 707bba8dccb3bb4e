#pragma once
// The class library's single-document main frame: the frame's command router (ids it does
// not handle go on to the application's), the status bar panes by command id, the window
// placement kept in the program's profile and the title "application - document".

#include <QtWidgets/QMainWindow>

#include <map>
#include <string>
#include <vector>

class CCommandRouter;
class QLabel;

class CVxMainSdiFrameBase : public QMainWindow {
public:
    // profileName: the program's profile; placementSection: where the placement lives.
    // appType: the edition the application's start-up read.
    CVxMainSdiFrameBase(std::string profileName, std::string placementSection, int appType,
                        QWidget* parent = nullptr);
    ~CVxMainSdiFrameBase() override;

    CCommandRouter* Router() const { return m_pRouter; }
    int GetAppType() const { return m_nAppType; }
    const std::string& ProfileName() const { return m_strProfileName; }
    // The frame has no rebar here: the toolbar docks at any side.
    bool UsesRebar() const { return false; }

    // Called by the application after the first document: the placement, then the frame's own.
    virtual void InitLayout() { RestorePlacement(); }
    // "Left", "Top", "Right", "Bottom" and "Maximize": an empty or off-screen rectangle
    // centres the window; else the rectangle, maximised when "Maximize" is 1.
    virtual void RestorePlacement();
    // Writes the placement (nothing while minimised).
    virtual void SavePlacement();

    // Status bar: the message pane, then one pane per id (0 stands for the message pane).
    void SetIndicators(const std::vector<unsigned>& ids);
    QLabel* Pane(unsigned id) const;
    void SetPaneWidth(unsigned id, int width);
    // Runs the update handlers of the panes; a handler's text goes into its pane.
    void UpdatePanes();

    // "appName - docName" (the application name alone without a document name): appName is
    // program text (CP932), docName a file name as the file system spells it.
    void UpdateFrameTitle(const std::string& appName, const std::string& docName);

private:
    std::string m_strProfileName;
    std::string m_strPlacementSection;
    int m_nAppType;
    CCommandRouter* m_pRouter;
    std::map<unsigned, QLabel*> m_panes;
};
