// Device modes of the document programs' application base: which device a command picks,
// the check marks, the toolbar image and the phone indicator.
#include "vxext/VxSdiMdiAppBase.h"

#include "PhoneTestSupport.h"

#include "common/PhoneTables.h"

#include "ui/CmdUI.h"
#include "ui/CommandRouter.h"

#include <QtWidgets/QApplication>

namespace {

// QApplication refers to argc and argv for its whole life, hence the statics; an application
// object made by another test is reused.
QApplication& SdiAppBaseTestApp()
{
    static int argc = 1;
    static char name[] = "vxext_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
    return *qApp;
}

// The calendar's modes: cable and Bluetooth share the Cable command; the memory-card
// command has no mode.
class DeviceModeApp : public CVxSdiMdiAppBase {
public:
    // Each mode is a device, its menu command and its toolbar image. Cable is registered before
    // Bluetooth under 32773, and that command picks cable when the current device is neither of
    // them.
    DeviceModeApp() : CVxSdiMdiAppBase("SdiAppBaseTestMutex", "SdiAppBaseTest")
    {
        AddDeviceMode(CE_DEVICE_CABLE, 32773, 10);
        AddDeviceMode(CE_DEVICE_IRDA, 32774, 11);
        AddDeviceMode(CE_DEVICE_BLUETOOTH, 32773, 10);
    }
    // Lends the pointer only; it is null until MakePhone runs, which is the no-phone state
    // MenuStateAndIndicator checks first.
    CPhoneBase* GetPhone() const override { return phone.get(); }
    void OnCurDeviceChanged() override { ++changes; }

    std::unique_ptr<CPhoneBase> phone;
    int changes = 0;
};

class VxSdiMdiAppBaseTest : public PhoneFolders {
protected:
    DeviceModeApp app;
    // Both tests call SetModel first, so the model and start device are already set when the phone
    // object is built.
    void MakePhone() { app.phone = std::make_unique<CPhoneBase>(5, new CPhoneDllBase, nullptr); }
};

// One row is a start device, a command and the state expected after it. The name becomes the
// test's suffix, so it must be unique and made of letters and digits.
struct ModeCase {
    const char* name;
    int startDevice;
    unsigned command;
    int device;   // current device afterwards
    int changes;  // OnCurDeviceChanged calls
    int image;
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class DeviceModes : public VxSdiMdiAppBaseTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(DeviceModes, CommandPicksTheDevice)
{
    SetModel(kModel, GetParam().startDevice);
    MakePhone();
    app.OnCommDeviceModeAll(GetParam().command);
    EXPECT_EQ(app.phone->GetCurDevice(), GetParam().device);
    EXPECT_EQ(app.changes, GetParam().changes);
    EXPECT_EQ(app.GetCurDeviceImageIndex(), GetParam().image);
    EXPECT_EQ(CCommSet().GetDeviceType(), GetParam().device);  // the next start finds it
}

// From device 6, command 32773 leaves the device alone and reports no change, because 6 already
// belongs to that command. From device 1 the same command moves to 0 and reports one change.
INSTANTIATE_TEST_SUITE_P(Table, DeviceModes,
                         ::testing::Values(ModeCase{"IrdaToCable", 1, 32773, 0, 1, 10},
                                           ModeCase{"CableToIrda", 0, 32774, 1, 1, 11},
                                           ModeCase{"BluetoothKeptByCable", 6, 32773, 6, 0, 10},
                                           ModeCase{"MemoryCardHasNoMode", 0, 32775, 0, 0, 10},
                                           ModeCase{"FromAnUnlistedDevice", 2, 32774, 1, 1, 11}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VxSdiMdiAppBaseTest, MenuStateAndIndicator)
{
    SdiAppBaseTestApp();
    QObject owner;
    CCommandRouter router(&owner);
    // 32808 is the indicator pane; the list holds the menu commands, including 32775, which has no
    // mode and must therefore show as disabled.
    app.RegisterDeviceCommands(router, 32808, {32773, 32774, 32775});

    CMyCmdUI pane(32808), cable(32773), card(32775);
    ASSERT_TRUE(router.QueryState(pane));
    EXPECT_EQ(pane.text(), "");  // no phone object yet
    EXPECT_EQ(app.GetCurDeviceImageIndex(), -1);

    SetModel(kModel, CE_DEVICE_BLUETOOTH);
    MakePhone();
    ASSERT_TRUE(router.QueryState(pane));
    EXPECT_EQ(pane.text(), GetPhoneModelName(kModel));
    // Bluetooth is current, yet the Cable command carries the mark because both devices share it.
    ASSERT_TRUE(router.QueryState(cable));
    EXPECT_EQ(cable.enabled(), std::optional<bool>(true));
    EXPECT_EQ(cable.radio(), std::optional<bool>(true));
    ASSERT_TRUE(router.QueryState(card));
    EXPECT_EQ(card.enabled(), std::optional<bool>(false));
    EXPECT_TRUE(router.Execute(32774));
    EXPECT_EQ(app.phone->GetCurDevice(), CE_DEVICE_IRDA);
}

} // namespace
