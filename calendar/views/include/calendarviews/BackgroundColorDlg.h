#pragma once
// The calendar's background colours: the day-kind colour panel (four swatches for Sundays,
// Saturdays, holidays and weekdays, kept in the profile) and the "Background Color" dialog
// around it with the colour list, or in the other mode the colour field, bar and mode radios.

#include "common/ColorButtons.h"
#include "common/ColorPickers.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QRadioButton;

// Child panel 137. Reads the four colours from the profile when made and writes them when
// destroyed, also when the dialog around it ends with Cancel.
class CDayColorPanel : public QWidget {
public:
    static constexpr int IDD = 137;
    enum : int {
        IDC_SUNDAY = 2040,
        IDC_SATURDAY = 2037,
        IDC_HOLIDAY = 1042,
        IDC_WEEKDAYS = 1043,
        IDC_SWAP = 2048,
        IDC_RESET = 2044,
        IDC_RESET_LABEL = 1101,
    };
    static constexpr int kAustralianLcid = 3081;
    static constexpr int kColourTemplate = 155;
    static constexpr COLORREF kSundayDefault = 0x02C0C0FF;
    static constexpr COLORREF kSaturdayDefault = 0x02FFC0C0;
    static constexpr COLORREF kHolidayDefault = 0x02C0C0FF;
    static constexpr COLORREF kWeekdaysDefault = 0x02FFFFFF;
    static constexpr const char* kSection = "ColorSelection";
    static constexpr const char* kResetLabel = "to reset to default colors";
    static constexpr const char* kResetLabelColour = "to reset to default colours";   // string 15020

    // lcid: the class library's locale; 3081 (English, Australia) spells "Colour".
    explicit CDayColorPanel(int lcid, QWidget* parent = nullptr);
    ~CDayColorPanel() override;

    COLORREF GetSundayColor() const { return m_sunday->GetColor(); }
    COLORREF GetSaturdayColor() const { return m_saturday->GetColor(); }
    COLORREF GetHolidayColor() const { return m_holiday->GetColor(); }
    COLORREF GetWeekdaysColor() const { return m_weekdays->GetColor(); }
    void SetSundayColor(COLORREF c) { m_sunday->SetColor(c); }
    void SetSaturdayColor(COLORREF c) { m_saturday->SetColor(c); }
    void SetHolidayColor(COLORREF c) { m_holiday->SetColor(c); }
    void SetWeekdaysColor(COLORREF c) { m_weekdays->SetColor(c); }

    // Gives c to the one selected swatch; with none or several, Sunday becomes the only
    // selected one and takes it. No notification.
    void SetSelectedColor(COLORREF c);
    CColorButton* Swatch(int id) const;

    // Called after a swap, a reset or a colour chosen in the colour dialog (the panel's own id).
    std::function<void(int id)> notifyParent;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void OnSwatchClicked(CColorButton* swatch);
    void SelectOnly(CColorButton* swatch);
    void OnSwap();
    void OnReset();
    void NotifyParent();
    void WriteProfile() const;

    int m_nLcid;
    CColorButton* m_sunday = nullptr;
    CColorButton* m_saturday = nullptr;
    CColorButton* m_holiday = nullptr;
    CColorButton* m_weekdays = nullptr;
    QLabel* m_resetLabel = nullptr;
};

// Dialog 136. Construction reads the pickers' state from "ColorOptionBar"; the destructor
// writes it; the list writes its colours when destroyed.
class CBackgroundColorDlg : public QDialog {
public:
    static constexpr int IDD = 136;
    static constexpr unsigned IDS_COLOR_PALETTE = 10090;
    static constexpr unsigned IDS_COLOUR_PALETTE = 10095;
    static constexpr unsigned kNoTitle = static_cast<unsigned>(-1);
    enum : int {
        IDC_BAR = 2047,
        IDC_FIELD = 2043,
        IDC_LIST = 2070,
        IDC_PANEL = 2085,
        IDC_HUE = 2041,
        IDC_LUMINOSITY = 2042,
        IDC_SATURATION = 2046,
        IDC_RESET = 2045,
        IDC_SIZE = 2134,
        IDC_SIZE_SPIN = 2135,
        IDC_FILL = 2160,
    };
    static constexpr const char* kSection = "ColorOptionBar";

    // titleId: IDS_COLOR_PALETTE, IDS_COLOUR_PALETTE or kNoTitle (the template's caption).
    CBackgroundColorDlg(QWidget* parent, unsigned titleId, int lcid);
    ~CBackgroundColorDlg() override;

    CDayColorPanel& Panel() const { return *m_panel; }
    CColorListWnd& List() const { return *m_list; }
    CColorFieldWnd& Field() const { return *m_field; }
    CColorBarWnd& Bar() const { return *m_bar; }
    int Mode() const { return m_nMode; }
    const CHslColor& Color() const { return m_color; }
    bool IsEasyMode() const { return m_bEasyMode; }
    // Shows the list, or the field, bar and radios.
    void ApplyEasyMode();

protected:
    void mousePressEvent(QMouseEvent* e) override;

private:
    void OnList();
    void OnPicker(CColorPickerWnd& picker);
    void OnMode(int mode);
    void ToSwatch(int button);

    int m_nMode = 1;
    CHslColor m_color;
    bool m_bEasyMode = true;
    CDayColorPanel* m_panel = nullptr;
    CColorListWnd* m_list = nullptr;
    CColorFieldWnd* m_field = nullptr;
    CColorBarWnd* m_bar = nullptr;
};
