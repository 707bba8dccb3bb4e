#pragma once
// The colour depth dialog (501) and the image size dialog (533): they collect values, the
// caller applies them.

#include <QtWidgets/QDialog>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QRadioButton;
class QScrollBar;

class CColorDepthDlg : public QDialog {
public:
    enum : int { IDD = 501, IDC_GROUP = 2232, IDC_DITHER_ON = 2038, IDC_DITHER_OFF = 2039 };
    // Depth radios in table order: control id and bits per pixel.
    struct DepthRadio {
        int id;
        int bits;
    };
    static constexpr DepthRadio kRadios[] = {{2105, 1}, {2111, 4}, {2115, 8}, {2106, 12}, {2107, 16}, {2109, 24}};

    // A depth above maximum is lowered to it; australian: the "Colour" texts.
    CColorDepthDlg(int depth, int maximum, bool dither, bool australian, QWidget* parent = nullptr);

    int Depth() const { return m_nDepth; }
    bool Dither() const { return m_bDither; }
    QRadioButton* Radio(int id) const;
    QRadioButton* DitherRadio(bool on) const { return on ? m_pDitherOn : m_pDitherOff; }
    // OK: the first checked radio gives the depth; none checked keeps the dialog open.
    void accept() override;

private:
    int m_nDepth;
    int m_nMaximum;
    bool m_bDither;
    QRadioButton* m_pDitherOn;
    QRadioButton* m_pDitherOff;
};

class CImageSizeDlg : public QDialog {
public:
    enum : int { IDD = 533, IDC_KEEP_RATIO = 2123, IDC_WIDTH = 2169, IDC_WIDTH_BAR = 2168, IDC_HEIGHT = 2100,
                 IDC_HEIGHT_BAR = 2099 };
    static constexpr int kMaxSize = 3000;

    CImageSizeDlg(int width, int height, QWidget* parent = nullptr);

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    QLineEdit* WidthEdit() const { return m_pWidthEdit; }
    QLineEdit* HeightEdit() const { return m_pHeightEdit; }
    QScrollBar* WidthBar() const { return m_pWidthBar; }
    QScrollBar* HeightBar() const { return m_pHeightBar; }
    QCheckBox* KeepRatioBox() const { return m_pKeepRatio; }
    // OK: sizes within 1..3000, else the message and the dialog stays open.
    void accept() override;

private:
    void OnEditChanged(bool width);
    void OnScrolled(bool width, int value);
    void SetValue(bool width, int value, bool follow);
    void OnKeepRatio(bool on);

    bool m_bKeepRatio = true;
    int m_nWidth;
    int m_nHeight;
    int m_nStartWidth;
    int m_nStartHeight;
    QLineEdit* m_pWidthEdit;
    QLineEdit* m_pHeightEdit;
    QScrollBar* m_pWidthBar;
    QScrollBar* m_pHeightBar;
    QCheckBox* m_pKeepRatio;
};
