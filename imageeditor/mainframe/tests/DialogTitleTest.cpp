// Every dialog and the pan window of the image editor show their whole title under a window
// manager.
#include "vxtest/DialogTitles.h"

#include "imageeditor/DialogStrings.h"
#include "imageeditor/VxScreenDoc.h"
#include "imagephone/ImageWrite.h"
#include "imaging/Lead.h"
#include "imaging/Region.h"
#include "screencontrol/LeadDlg.h"
#include "screencontrol/MyLeadWnd.h"
#include "screendialogs/AnimationEffectDlg.h"
#include "screendialogs/CustomFontDlg.h"
#include "screendialogs/FrameStampDlgs.h"
#include "screendialogs/ImageDialogs.h"
#include "screendialogs/PhoneWriteDlgs.h"
#include "screendialogs/WizardDlgs.h"
#include "screendialogs/WriteFormatDlg.h"
#include "screendoc/InternetSendDlg.h"
#include "screendoc/ScreenSources.h"


#include <string>

namespace {

// What the dialogs of one row read: a 20 x 16 picture in a document and in the control.
struct ScreenDialogModels {
    // The same 20 x 16 picture goes into the control, the document and the imaging object, so
    // dialogs that read different models all see one image. The control needs its list item first,
    // because the last step hands the bitmap returned by lead.Bitmap() to dlg.
    ScreenDialogModels()
    {
        CLeadBitmap bmp(20, 16, 24, RGB(10, 20, 30));
        lead.InsertBitmapListItem(-1, bmp, 0);
        doc.GetLead().InsertBitmapListItem(-1, bmp, 0);
        imaging.SetBitmap(&bmp);
        dlg.SetBitmap(lead.Bitmap());
    }
    CMyLead lead;
    CVxScreenDoc doc;
    CLeadBitmap stamp{8, 8, 24, RGB(0, 0, 0)};
    CLeadRegion shape;
    CLead13 imaging;
    ImageWriteFormat format;
    VxLogFont font;
    CDialogTexts texts;
    // Takes the address of texts, so texts must stay declared above it: members are built in
    // declaration order and destroyed in reverse, which keeps the texts alive for the whole life
    // of dlg.
    CMyLeadDlg dlg{&texts};
    CMyLeadWnd control;
};

// One of the imaging control's dialogs (made by CMyLeadDlg, owned by the row).
vxtest::TitledWindow ControlDialog(QDialog* (CMyLeadDlg::*make)(QWidget*), uint32_t flags)
{
    // The flags are set before the dialog is made because one maker serves several rows:
    // MakeChangeDlg runs with kChangeBrightness and with kChangeMosaic, and MakeAngleDlg with
    // kAngleRotate and kAngleShear.
    auto models = std::make_shared<ScreenDialogModels>();
    models->dlg.SetUIFlags(flags);
    // Made with a null parent, so no parent widget deletes the dialog and the shared pointer can
    // own it alone.
    std::shared_ptr<QDialog> dlg((models->dlg.*make)(nullptr));
    QWidget* window = dlg.get();
    // Keeps models and dialog alive as long as the returned window is in use. The order in the
    // pair matters: its second member is destroyed before its first, so the dialog goes while the
    // models it was made from still exist.
    return {std::make_shared<std::pair<std::shared_ptr<ScreenDialogModels>, std::shared_ptr<QDialog>>>(models, dlg),
            window};
}

// The control's pan window, titled and sized as the view sets it up for a small picture.
vxtest::TitledWindow PanWindow(const char* title)
{
    // The returned window comes from the control inside the models, so the models are handed back
    // as its owner. Returning the bare pointer would let the control die at the end of this
    // function.
    auto models = std::make_shared<ScreenDialogModels>();
    models->control.resize(300, 200);
    models->control.show();
    models->control.SetPanWindowSize(110, 30);
    models->control.SetPanWindowTitle(title);
    return {models, models->control.PanWindow()};
}

using SM = ScreenDialogModels;

// Each row holds a name and a lambda that builds its window. The lambdas run only when called, not
// while this array is initialised, which matters because Qt widgets can't be created before the
// QApplication exists. Dialogs that need a picture, font or format go through WithModels, those
// made from plain values through MakeTitled, and those made by CMyLeadDlg through ControlDialog.
const vxtest::DialogTitleRow kScreenDialogs[] = {
    {"PanWindowFitPreview", [] { return PanWindow("Fit Preview"); }},
    {"PanWindowFullScalePreview", [] { return PanWindow("Full Scale Preview"); }},
    {"AnimationEffect", [] { return vxtest::WithModels<ScreenDialogModels, CAnimationEffectDlg>([](SM& m) { return std::make_shared<CAnimationEffectDlg>(20, 16, m.doc, std::vector<CVxScreenDoc*>{}); }); }},
    {"CustomFont", [] { return vxtest::WithModels<ScreenDialogModels, CCustomFontDlg>([](SM& m) { return std::make_shared<CCustomFontDlg>(m.font, 0u, 96); }); }},
    {"FrameSelect", [] { return vxtest::WithModels<ScreenDialogModels, CFrameSelectDlg>([](SM& m) { return std::make_shared<CFrameSelectDlg>(*m.lead.Bitmap()); }); }},
    {"StampSelect", [] { return vxtest::WithModels<ScreenDialogModels, CStampSelectDlg>([](SM& m) { return std::make_shared<CStampSelectDlg>(m.stamp, m.shape); }); }},
    {"ColorDepth", [] { return vxtest::MakeTitled<CColorDepthDlg>(24, 24, true, false); }},
    {"ColourDepth", [] { return vxtest::MakeTitled<CColorDepthDlg>(8, 24, false, true); }},
    {"ImageSize", [] { return vxtest::MakeTitled<CImageSizeDlg>(20, 16); }},
    {"InternetSend", [] { return vxtest::WithModels<ScreenDialogModels, CInternetSendDlg>([](SM& m) { return std::make_shared<CInternetSendDlg>(m.lead, 24, 0, m.format); }); }},
    {"PhoneFileName", [] { return vxtest::MakeTitled<CPhoneFileNameDlg>(std::vector<std::string>{"\x89\xe6\x91\x9c"}, std::string(".png")); }},
    {"PhoneImageArea", [] { return vxtest::MakeTitled<CPhoneImageAreaDlg>(std::vector<std::string>{"Wallpaper", "Caller"}); }},
    {"ScannerSelect", [] { return vxtest::MakeTitled<vxscan::CScannerSelectDlg>(std::vector<vxscan::Device>{{"test:0", "Test scanner"}}, std::string()); }},
    {"FinishWizard", [] { return vxtest::MakeTitled<CFinishWizardDlg>(); }},
    {"WelcomeWizard", [] { return vxtest::MakeTitled<CWelcomeWizardDlg>(std::string("VxScreen")); }},
    {"WriteFormat", [] { return vxtest::WithModels<ScreenDialogModels, CWriteFormatDlg>([](SM& m) { return std::make_shared<CWriteFormatDlg>(m.imaging, true, true, true, true, 24); }); }},
    {"Gradient", [] { return ControlDialog(&CMyLeadDlg::MakeGradientDlg, 0); }},
    {"Brightness", [] { return ControlDialog(&CMyLeadDlg::MakeChangeDlg, CMyLeadDlg::kChangeBrightness); }},
    {"Mosaic", [] { return ControlDialog(&CMyLeadDlg::MakeChangeDlg, CMyLeadDlg::kChangeMosaic); }},
    {"Rotate", [] { return ControlDialog(&CMyLeadDlg::MakeAngleDlg, CMyLeadDlg::kAngleRotate); }},
    {"Shear", [] { return ControlDialog(&CMyLeadDlg::MakeAngleDlg, CMyLeadDlg::kAngleShear); }},
};

// Adds nothing to the base; it gives these rows a suite name of their own, to which the test and
// its instantiation below are bound.
class ScreenDialogTitles : public vxtest::DialogTitleTest {};

TEST_P(ScreenDialogTitles, ShowTheirWholeTitle) { vxtest::ExpectRowShowsWholeTitle(GetParam()); }

// Makes one test for each row. GoogleTest requires the generated names to be unique and made of
// letters, digits and underscores, so a new row needs a name that keeps to this.
INSTANTIATE_TEST_SUITE_P(Dialogs, ScreenDialogTitles, testing::ValuesIn(kScreenDialogs), vxtest::DialogTitleRowName);

}  // namespace
