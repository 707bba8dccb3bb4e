#pragma once
// The imaging control's dialogs as our own Qt dialogs: gradient (start and end colour, style),
// change value (brightness, contrast, hue, saturation or mosaic, chosen by the UI flags) and
// angle (rotate or shear, chosen by the UI flags, with the angle flag). A dialog returns 0 when
// confirmed and 20150 when cancelled; the values are read afterwards. Their texts come from a
// CDialogTexts (CP932), which ScreenString.dat may have replaced.

#include "imageeditor/DialogStrings.h"
#include "imaging/LeadBitmap.h"

#include <cstdint>
#include <functional>

class QDialog;
class QWidget;

class CMyLeadDlg {
public:
    static constexpr short kOk = 0;
    static constexpr short kCancelled = 20150;
    // UI flags of the change dialog (low bits pick the value) and of the angle dialog.
    static constexpr uint32_t kChangeBrightness = 0x40000002;
    static constexpr uint32_t kChangeContrast = 0x40000004;
    static constexpr uint32_t kChangeSaturation = 0x40000008;
    static constexpr uint32_t kChangeHue = 0x40000020;
    static constexpr uint32_t kChangeMosaic = 0x40000080;
    static constexpr uint32_t kAngleRotate = 0x40000001;
    static constexpr uint32_t kAngleShear = 0x40000002;

    // Replaces exec() of every dialog (tests): true for OK. Null: the dialog runs modally.
    using Runner = std::function<bool(QDialog& dialog)>;
    static void SetRunner(Runner runner);

    explicit CMyLeadDlg(CDialogTexts* texts) : m_pTexts(texts) {}

    void SetBackColor(COLORREF c) { m_back = c; }
    COLORREF GetBackColor() const { return m_back; }
    void SetEnableMethodErrors(bool on) { m_bMethodErrors = on; }
    bool GetEnableMethodErrors() const { return m_bMethodErrors; }
    void SetUIFlags(uint32_t flags) { m_uiFlags = flags; }
    uint32_t GetUIFlags() const { return m_uiFlags; }
    // The image the dialog works for (kept by pointer until released).
    void SetBitmap(const CLeadBitmap* bmp) { m_pBitmap = bmp; }
    const CLeadBitmap* GetBitmap() const { return m_pBitmap; }

    void SetStartColor(COLORREF c) { m_start = c; }
    COLORREF GetStartColor() const { return m_start; }
    void SetEndColor(COLORREF c) { m_end = c; }
    COLORREF GetEndColor() const { return m_end; }
    void SetGradientStyle(int style) { m_nGradientStyle = style; }
    int GetGradientStyle() const { return m_nGradientStyle; }
    void SetChangeVal(int v) { m_nChange = v; }
    int GetChangeVal() const { return m_nChange; }
    // Hundredths of a degree.
    void SetAngle(int a) { m_nAngle = a; }
    int GetAngle() const { return m_nAngle; }
    // Rotate: the frame grows to hold the turned image; shear: horizontal.
    void SetAngleFlag(int f) { m_nAngleFlag = f; }
    int GetAngleFlag() const { return m_nAngleFlag; }

    // Range of the change value for the UI flags: brightness, contrast and saturation -1000 to
    // 1000, hue -180 to 180, mosaic 1 to 256.
    static void ChangeRange(uint32_t flags, int* lo, int* hi);

    short ShowGradientDlg(QWidget* owner);
    short ShowChangeDlg(QWidget* owner);
    short ShowAngleDlg(QWidget* owner);

    // The dialogs without running them (screenshots); the caller owns them.
    QDialog* MakeGradientDlg(QWidget* owner);
    QDialog* MakeChangeDlg(QWidget* owner);
    QDialog* MakeAngleDlg(QWidget* owner);

private:
    std::string Text(int32_t id) const;
    short Run(QDialog* dialog, const std::function<void()>& take);

    CDialogTexts* m_pTexts;
    COLORREF m_back = RGB(255, 255, 255);
    bool m_bMethodErrors = true;
    uint32_t m_uiFlags = 0;
    const CLeadBitmap* m_pBitmap = nullptr;
    COLORREF m_start = RGB(0, 0, 0);
    COLORREF m_end = RGB(255, 255, 255);
    int m_nGradientStyle = 0;
    int m_nChange = 0;
    int m_nAngle = 0;
    int m_nAngleFlag = 0;
};
