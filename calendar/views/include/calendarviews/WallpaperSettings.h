#pragma once
// Month wallpapers of the calendar control (a picture per month, its placement and density)
// with their dialog "Wallpaper Settings", and the "Reset Holiday Setting" question.

#include <QtWidgets/QDialog>

#include <array>
#include <string>

class CVxxCalendar;
class QAbstractButton;
class QRadioButton;
class QSlider;
class QToolButton;

class CWallpaperSet {
public:
    static constexpr const char* kSection = "Wallpaper";
    enum Style { styleCenter = 0, styleTile = 1, styleStretch = 2 };

    CWallpaperSet() = default;
    virtual ~CWallpaperSet() = default;
    CWallpaperSet(const CWallpaperSet&) = default;
    CWallpaperSet& operator=(const CWallpaperSet&) = default;

    // Profile "VxSchedule" / "Wallpaper": "FileName0".."FileName11", "Style", "Density".
    void Load();
    void Store() const;
    // Files, style and density of other (through SetFile, so a preview shows them).
    void CopyFrom(const CWallpaperSet& other);
    // month 0 January .. 11 December; path as the file system names it (empty: none).
    virtual void SetFile(int month, const std::string& path);
    const std::string& GetFile(int month) const { return m_files.at(size_t(month)); }
    int GetStyle() const { return m_nStyle; }
    void SetStyle(int style) { m_nStyle = style; }
    int GetDensity() const { return m_nDensity; }
    void SetDensity(int density) { m_nDensity = density; }
    // The twelve files, style and density into the control, with its redraw off meanwhile.
    void ApplyTo(CVxxCalendar& control) const;

private:
    std::array<std::string, 12> m_files;
    int m_nStyle = styleCenter;
    int m_nDensity = 50;
};

// The dialog's working copy: every month's file also shows on its month button.
class CWallpaperPreviewSet : public CWallpaperSet {
public:
    void SetButtons(const std::array<QToolButton*, 12>& buttons);
    void SetFile(int month, const std::string& path) override;

private:
    void ShowThumbnail(int month);
    std::array<QToolButton*, 12> m_buttons{};
    bool m_bThumbnails = false;
};

class CWallpaperDlg : public QDialog {
public:
    enum : int {
        IDD = 219,
        IDC_FIRST_MONTH = 1084,  // .. 1095
        IDC_CLEAR_ALL = 1082,
        IDC_CENTER = 1081,
        IDC_TILE = 1097,
        IDC_STRETCH = 1096,
        IDC_DENSITY = 1083,
        IDC_DEPTH_GROUP = 1102,
    };
    static constexpr const char* kFilter =
        "Wallpaper File(*.jpg;*.bmp;*.png;*.gif;*.tif)|*.jpg;*.bmp;*.png;*.gif;*.tif||";

    // control and set are not owned; set is copied. lcid 3081 spells "Colour".
    CWallpaperDlg(CVxxCalendar* control, const CWallpaperSet& set, int lcid, QWidget* parent = nullptr);

    const CWallpaperSet& GetSettings() const { return m_preview; }
    QToolButton* MonthButton(int month) const { return m_buttons.at(size_t(month)); }
    QSlider* DensitySlider() const { return m_pDensity; }
    QRadioButton* StyleButton(int style) const { return m_styles.at(size_t(style)); }

    // Month button: asks for a file; on OK it becomes the month's file.
    void OnMonthButton(int month);
    // Files dropped on a month button: the first one becomes the month's file.
    void OnDropFiles(int month, const std::vector<std::string>& paths);
    void OnClearAll();
    // Style and density from the controls, then the preview onto the control.
    void SaveValues();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CVxxCalendar* m_pControl;
    CWallpaperPreviewSet m_preview;
    std::array<QToolButton*, 12> m_buttons{};
    std::array<QRadioButton*, 3> m_styles{};
    QSlider* m_pDensity = nullptr;
};

class CResetHolidayDlg : public QDialog {
public:
    enum : int { IDD = 218, IDC_RESET_ALL = 1098, IDC_RESET_SELECTED = 1099 };
    enum : int { resetAll = 0, resetSelected = 1 };
    static constexpr const char* kSection = "ResetHolidays";

    // Reads "ResetHolidays" / "ResetType" (default 0); writes the current choice when it ends.
    explicit CResetHolidayDlg(QWidget* parent = nullptr);
    ~CResetHolidayDlg() override;

    int GetResetType() const;
    void SetResetType(int type);

private:
    QRadioButton* m_pAll = nullptr;
    QRadioButton* m_pSelected = nullptr;
};
