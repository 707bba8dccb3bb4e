#pragma once
// The write format and compression dialog (229): the user picks the image format the phone
// takes and, for JPEG, the compression; the size of the image in that form shows at once.

#include <QtWidgets/QDialog>

class CLead13;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

class CWriteFormatDlg : public QDialog {
public:
    enum : int {
        IDD = 229,
        IDC_FORMAT_GROUP = 2203,
        IDC_PNG = 2190,
        IDC_JPG = 2191,
        IDC_GIF = 2199,
        IDC_BMP = 2200,
        IDC_JPG_GROUP = 2194,
        IDC_LOW_LABEL = 2195,
        IDC_HIGH_LABEL = 2196,
        IDC_QUALITY = 2192,
        IDC_SIZE_GROUP = 2205,
        IDC_SIZE = 2193,
        IDC_BYTES = 2206,
        IDC_NOTE = 2208,
        IDC_EFFECT_GROUP = 2197,
        IDC_CONTRAST = 2198,
        IDC_SHARPEN = 2202,
        IDC_JPG_TITLE = 2204,
        IDC_MARGIN = 2207,
    };

    // image holds the picture to be written (its current frame); the flags are the formats
    // the phone accepts; bitsPixel the image's depth.
    CWriteFormatDlg(const CLead13& image, bool png, bool jpeg, bool gif, bool bmp, int bitsPixel,
                    QWidget* parent = nullptr);

    // 75 PNG, 10 JPEG, 2 GIF, 6 BMP.
    int Format() const { return m_nFormat; }
    int Quality() const { return m_nQuality; }     // 2 (least compression) to 255 (most)
    int Contrast() const { return m_nContrast; }   // -300..300
    int Sharpen() const { return m_nSharpen; }     // -300..300
    void SetQuality(int quality);
    // The estimated size shown, in bytes (0 when the image cannot be written so).
    long long EstimatedSize() const { return m_nSize; }
    // Depth the estimate uses for a format and image depth.
    static int EstimateDepth(int format, int bits);

    void SelectFormat(int format);
    QRadioButton* Radio(int format) const;
    QSlider* QualitySlider() const { return m_pQuality; }

private:
    void UpdateControls();
    void ComputeSize();
    void OnSlider();

    const CLead13& m_image;
    bool m_bAllowed[4];  // PNG, JPEG, GIF, BMP
    int m_nFormat;
    int m_nQuality = 25;
    int m_nBitsPixel;
    int m_nContrast = 0;
    int m_nSharpen = 0;
    long long m_nSize = 0;
    bool m_bLaidOut = false;

    QGroupBox* m_pFormatGroup;
    QRadioButton* m_pRadios[4];
    QGroupBox* m_pJpgGroup;
    QLabel* m_pLow;
    QLabel* m_pHigh;
    QSlider* m_pQuality;
    QGroupBox* m_pSizeGroup;
    QLineEdit* m_pSize;
    QLabel* m_pBytes;
    QLabel* m_pNote;
    QSlider* m_pContrast;
    QSlider* m_pSharpen;
    QLabel* m_pJpgTitle;
    QLabel* m_pMargin;
    QPushButton* m_pOk;
    QPushButton* m_pCancel;
};
