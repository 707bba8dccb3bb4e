#pragma once
// The colour option bar at the side of the image editor's main window (template 510): the
// Fore/Back pane (513), the colour list (easy mode) or the field and bar with their mode radios,
// the list's Reset button and the brush options (pen size 2134 with its up-down 2135, Fill 2160).

#include "common/ColorButtons.h"
#include "common/ColorPickers.h"
#include "screendoc/IScreenColors.h"

#include <QtWidgets/QDockWidget>

#include <functional>
#include <string>

class QAbstractButton;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The Fore and Back swatches with the swap and reset buttons. The constructor reads "Fore" and
// "Back" of section "ColorSelection" of program's profile; a colour that changes afterwards is
// written and saved at once, and the destructor writes them back.
class CColorSelectionPane : public QWidget, public IScreenColors {
public:
    static constexpr int IDD = 513;
    enum : int { IDC_FORE = 2040, IDC_BACK = 2037, IDC_SWAP = 2048, IDC_RESET = 2044 };
    static constexpr const char* kSection = "ColorSelection";
    static constexpr COLORREF kForeDefault = vxcolor::PaletteRgb(0, 0, 0);
    static constexpr COLORREF kBackDefault = vxcolor::PaletteRgb(255, 255, 255);

    // australian: the swatches' colour dialog takes the "Colour" template (271).
    CColorSelectionPane(const std::string& program, bool australian, QWidget* parent);
    ~CColorSelectionPane() override;
    CColorSelectionPane(const CColorSelectionPane&) = delete;
    CColorSelectionPane& operator=(const CColorSelectionPane&) = delete;

    COLORREF GetForeColor() const override;
    COLORREF GetBackColor() const override;
    // Store and repaint the swatch; the owner's colours cause no notification.
    void SetForeColor(COLORREF c) override;
    void SetBackColor(COLORREF c) override;
    CColorButton* ForeSwatch() const { return m_fore; }
    CColorButton* BackSwatch() const { return m_back; }

    // Runs whenever the user changes a colour inside the pane (swap, reset, colour dialog),
    // with the pane's own control id.
    std::function<void(int)> notifyParent;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void OnSwatchClicked(CColorButton* swatch);
    void OnSwap();
    void OnReset();
    void NotifyParent();
    void WriteColours() const;
    void StoreColours();

    std::string m_program;
    bool m_bAustralian;
    bool m_bLoaded = false;  // the profile's colours are in; later changes are stored
    CColorButton* m_fore = nullptr;
    CColorButton* m_back = nullptr;
};

class CColorOptionBar : public QDockWidget {
public:
    static constexpr int IDD = 510;
    static constexpr unsigned IDS_COLOR_PALETTE = 10121;
    static constexpr unsigned kNoTitle = static_cast<unsigned>(-1);
    enum : int {
        IDC_LIST = 2070,
        IDC_BAR = 2047,
        IDC_FIELD = 2043,
        IDC_PANE_PLACE = 2085,
        IDC_RESET = 2045,
        IDC_HUE = 2041,
        IDC_LUMINOSITY = 2042,
        IDC_SATURATION = 2046,
        IDC_SIZE = 2134,
        IDC_SIZE_SPIN = 2135,
        IDC_FILL = 2160,
    };
    static constexpr const char* kSection = "ColorOptionBar";

    // Reads "Mode", "Hue", "Luminosity", "Saturation" and "EasyMode" of section
    // "ColorOptionBar" in program's profile; the destructor writes them back. titleId:
    // IDS_COLOR_PALETTE or kNoTitle. australian: the "Colour" spellings.
    CColorOptionBar(unsigned titleId, const std::string& program, bool australian, QWidget* parent = nullptr);
    ~CColorOptionBar() override;
    CColorOptionBar(const CColorOptionBar&) = delete;
    CColorOptionBar& operator=(const CColorOptionBar&) = delete;

    // Makes the controls of template 510 with the control id given (59644, or 32866 with the
    // "Colour" spellings). False when it was made already.
    bool Create(int id);
    void EnableFill(bool enable);
    // Shows the list and Reset, or the field, bar and mode radios.
    void ApplyEasyMode();

    CColorSelectionPane* Pane() const { return m_pane; }
    CColorListWnd* List() const { return m_list; }
    CColorFieldWnd* Field() const { return m_field; }
    CColorBarWnd* Bar() const { return m_bar; }
    QLineEdit* PenSizeEdit() const { return m_size; }
    QSpinBox* PenSizeSpin() const { return m_spin; }
    // Fill: a push-like check box.
    QAbstractButton* FillCheck() const { return m_fill; }
    // The surface of template 510 (the bar's own background).
    QWidget* Panel() const { return m_panel; }
    int Mode() const { return m_nMode; }
    const CHslColor& Color() const { return m_color; }
    bool IsEasyMode() const { return m_bEasyMode; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void OnList();
    void OnPicker(CColorPickerWnd& picker);
    void OnMode(int mode);
    void ToSwatch(int button);
    void StepPenSize(int steps);

    unsigned m_nTitleId;
    std::string m_program;
    bool m_bAustralian;
    int m_nMode = 1;
    CHslColor m_color;
    bool m_bEasyMode = true;
    QWidget* m_panel = nullptr;
    CColorSelectionPane* m_pane = nullptr;
    CColorListWnd* m_list = nullptr;
    CColorFieldWnd* m_field = nullptr;
    CColorBarWnd* m_bar = nullptr;
    QLineEdit* m_size = nullptr;
    QSpinBox* m_spin = nullptr;
    QAbstractButton* m_fill = nullptr;
};
