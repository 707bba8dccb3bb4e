#pragma once
// The text tool's dialog (507 "Text Tool"): the standard font dialog's controls (scalable
// faces from Qt's font database, style, size, strike-out, underline, sample) plus the text,
// wrap, rotation and 3D effect. It only collects values; the caller applies them.

#include <QtWidgets/QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;

// The font description the text tool builds at each use. A positive height is the cell
// height, a negative one the character height, in device pixels; 0 the default size.
// Escapement and orientation in tenths of a degree; the face in CP932.
struct VxLogFont {
    int lfHeight = 0;
    int lfEscapement = 0;
    int lfOrientation = 0;
    int lfWeight = 400;
    bool lfItalic = false;
    bool lfUnderline = false;
    bool lfStrikeOut = false;
    int lfClipPrecision = 0;
    std::string lfFaceName;
};

class CCustomFontDlg : public QDialog {
public:
    enum : int { IDD = 507, IDC_FACE = 1136, IDC_STYLE = 1137, IDC_SIZE = 1138, IDC_STRIKEOUT = 1040,
                 IDC_UNDERLINE = 1041, IDC_COLOR = 1139, IDC_SCRIPT = 1140, IDC_SAMPLE = 1092,
                 IDC_EFFECT = 2166, IDC_TEXT = 2133, IDC_WRAP = 2171, IDC_ROTATION = 2150 };
    // Effects in combo order.
    static constexpr const char* kEffects[] = {"None", "Shadow", "Bordering with Shadow", "Three Dimension", "Dip",
                                               "Emphasis Display"};

    // logPixelsY converts between the description's height and the size in points.
    CCustomFontDlg(const VxLogFont& font, unsigned flags, int logPixelsY, QWidget* parent = nullptr);

    // Set before the dialog runs; read after OK. The text is CP932, lines separated by CR LF.
    std::string m_strText;
    bool m_bWrap = true;
    int m_nRotation = 0;
    int m_nEffect = 0;

    // Fills the controls from the members (the dialog does this when shown).
    void OnInitDialog();
    // The chosen font; its height is the character height of the chosen size (negative), its
    // face the CP932 bytes OK took (before OK the face given).
    VxLogFont GetLogFont() const;
    unsigned Flags() const { return m_nFlags; }
    // Takes the values; a text that CP932 cannot hold "cannot be drawn", a face "cannot be
    // used here", naming the characters, and the dialog stays open with nothing taken.
    void accept() override;

    QComboBox* FaceCombo() const { return m_pFace; }
    QComboBox* StyleCombo() const { return m_pStyle; }
    QComboBox* SizeCombo() const { return m_pSize; }
    QComboBox* EffectCombo() const { return m_pEffect; }
    QCheckBox* StrikeOutBox() const { return m_pStrike; }
    QCheckBox* UnderlineBox() const { return m_pUnderline; }
    QCheckBox* WrapBox() const { return m_pWrap; }
    QSpinBox* RotationEdit() const { return m_pRotation; }
    QPlainTextEdit* TextEdit() const { return m_pText; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Effect 0 enables strike-out, underline and style; any other the rotation.
    void OnEffectState();
    // A rotation other than 0 unchecks and disables the wrap box.
    void OnWrapState();
    void UpdateSample();

    unsigned m_nFlags;
    int m_nLogPixelsY;
    VxLogFont m_font;
    bool m_bInitDone = false;
    QComboBox* m_pFace;
    QComboBox* m_pStyle;
    QComboBox* m_pSize;
    QComboBox* m_pColor;
    QComboBox* m_pScript;
    QCheckBox* m_pStrike;
    QCheckBox* m_pUnderline;
    QLabel* m_pSample;
    QComboBox* m_pEffect;
    QPlainTextEdit* m_pText;
    QCheckBox* m_pWrap;
    QSpinBox* m_pRotation;
};
