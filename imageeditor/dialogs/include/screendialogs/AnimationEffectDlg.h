#pragma once
// The animation effect generator (dialog 528): two to five frames from the open images, by
// rotating one image, blending two, or picking each frame; a live preview plays them. Generate
// fills the pending new-document content.

#include "imaging/Lead.h"

#include <QtWidgets/QDialog>

#include <array>
#include <functional>
#include <string>
#include <vector>

class CVxScreenDoc;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QSlider;
class QSpinBox;

namespace animeffect {
class SlotPicture;
class PreviewPicture;
}

// Combine operations of the blend effects: per-channel mean and per-channel maximum.
enum AnimationCombineOp : int { COMBINE_AVERAGE = 2304, COMBINE_LIGHTEN = 1792 };
// dst and src combined pixel by pixel over their common size.
void CombineAnimationImages(CLeadBitmap& dst, const CLeadBitmap& src, int op);

class CAnimationEffectDlg : public QDialog {
public:
    enum {
        IDD = 528,
        IDC_BLEND = 2179, IDC_ROTATION = 2178, IDC_PREVIEW = 2104, IDC_PREVIEW_ON = 2158,
        IDC_REPEAT = 2147, IDC_REPEAT_SPIN = 2148, IDC_SPEED = 2098,
        IDC_FRAME_BOX = 2086,      // 2086 to 2090
        IDC_FRAME_PICTURE = 2091,  // 2091 to 2095
        IDC_MODE_ROTATE = 2174, IDC_MODE_BLEND = 2175, IDC_MODE_PICK = 2176,
    };
    enum { MODE_ROTATE = 1, MODE_BLEND = 2, MODE_PICK = 3 };
    static constexpr int kSlots = 5;

    // frameWidth x frameHeight: the phone's display size. doc opened the dialog; others are
    // every open document in template order (doc among them is skipped).
    CAnimationEffectDlg(int frameWidth, int frameHeight, CVxScreenDoc& doc, const std::vector<CVxScreenDoc*>& others,
                        QWidget* parent = nullptr);
    ~CAnimationEffectDlg() override;

    // Generate: the slots that hold a picture, in order, become the pending content.
    void OnOK();

    // Radio button of a mode clicked (asks before changing the mode).
    void OnModeClicked(int mode);
    // The frame box of slot chose list entry.
    void OnFrameBoxChanged(int slot, int entry);
    void OnRotationChanged(int item);
    void OnBlendChanged(int item);
    void OnPreviewToggled(bool on);
    // The speed slider released at position (1 to 15).
    void OnSpeedReleased(int position);

    int Mode() const { return m_nMode; }
    int Effect() const { return m_nEffect; }
    int FrameDelay() const { return m_nDelay; }
    int FrameWidth() const { return m_nFrameWidth; }
    int FrameHeight() const { return m_nFrameHeight; }
    // Names and images of the image list (entry 0: the default setting).
    const std::vector<std::string>& ImageNames() const { return m_names; }
    const CLeadBitmap& SlotImage(int slot) const { return m_slotImages[size_t(slot)]; }
    bool SlotEnabled(int slot) const;
    const std::vector<CLeadBitmap>& PreviewFrames() const { return m_previewFrames; }

private:
    void CollectImages(CVxScreenDoc& doc, const std::vector<CVxScreenDoc*>& others);
    void AddDocumentImages(CVxScreenDoc& doc);
    CLeadBitmap Fitted(const CLeadBitmap& img) const;
    void ShowSlotImage(int slot, int entry);
    void ClearSlot(int slot, bool enableBox);
    void ApplyMode();
    void ApplyRotation();
    void ApplyBlend();
    void BuildPreview();
    void SetRadio(int mode);

    int m_nFrameWidth;
    int m_nFrameHeight;
    int m_nMode = MODE_PICK;
    int m_nEffect = 0;
    int m_nDelay = 1000;
    bool m_bUpdating = false;
    std::vector<std::string> m_names;
    std::vector<CLeadBitmap> m_images;
    std::array<CLeadBitmap, kSlots> m_slotImages;
    std::vector<CLeadBitmap> m_previewFrames;

    QComboBox* m_pBlend;
    QComboBox* m_pRotation;
    QCheckBox* m_pPreviewOn;
    QSpinBox* m_pRepeat;
    QSlider* m_pSpeed;
    QButtonGroup* m_pModes;
    std::array<QComboBox*, kSlots> m_boxes{};
    std::array<animeffect::SlotPicture*, kSlots> m_pictures{};
    animeffect::PreviewPicture* m_pPreview;
};
