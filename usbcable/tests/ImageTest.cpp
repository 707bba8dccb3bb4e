// Each driver image loads into a host that provides the kernel calls, and adds its device
// under its own name and port kind.

#include "usbcable/UsbCable.h"
#include "wdm/PnpManager.h"
#include "wdm/SimCables.h"

#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>

#include <string>

namespace {

// Loads each built driver image as a shared object, runs its DriverEntry against the simulated
// kernel and checks the device it adds. The entry point and the port interface are looked up by
// name, as a host would. The device is added but not started, which is enough for its name, its
// port kind and the look-up by node. Removal then has to leave no violations and no leaks before
// the image is unloaded.
struct ImageCase {
    const char* file;
    std::u16string name;
    UCHAR portKind;
};

class ImageTest : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ImageTest, LoadsAndAddsItsDevice)
{
    const ImageCase& c = GetParam();
    // The driver images are built beside the test program.
    const std::string path = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / c.file).string();
    // RTLD_NOW makes a kernel call the host lacks fail here and not at its first use. RTLD_LOCAL
    // keeps the images' equal symbol names apart.
    void* image = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(image, nullptr) << dlerror();
    auto entry = reinterpret_cast<PDRIVER_INITIALIZE>(dlsym(image, "DriverEntry"));
    ASSERT_NE(entry, nullptr);
    {
        // The inner scope destroys the bus, the manager and the kernel while the driver's code is
        // still mapped; dlclose comes after.
        wdm::Kernel kernel;
        wdm::PnpManager pnp(entry, u"image");
        ASSERT_EQ(pnp.LoadStatus(), STATUS_SUCCESS);
        auto cable = wdm::cables::CdcAcm();
        wdm::SimUsbDevice bus(cable.device, {cable.config});
        ASSERT_EQ(pnp.AddDevice(bus.Pdo()), STATUS_SUCCESS);
        UsbCableExtension* ext = CableExtension(IoGetAttachedDevice(bus.Pdo()));
        // Length counts bytes, two per character: the 17 characters of \Device\brnwucam0 give 34.
        EXPECT_EQ(std::u16string(ext->DeviceName.Buffer, ext->DeviceName.Length / 2), c.name);
        EXPECT_EQ(ext->portKind, c.portKind);
        // The port interface is exported by name and finds the image's own device.
        auto exported = reinterpret_cast<decltype(&WdmExportIoctlFunc)>(dlsym(image, "WdmExportIoctlFunc"));
        ASSERT_NE(exported, nullptr);
        ext->ChildDevnode = reinterpret_cast<PVOID>(0x4321);
        ULONG shortTable = sizeof(PortFunctionTable) - 1;
        PortClientCallbacks callbacks{};
        PortFunctionTable table{};
        // The short size proves the look-up: the right node gets as far as the size check, while
        // the unknown node below fails earlier with the same size.
        EXPECT_EQ(exported(ext->ChildDevnode, PORT_IOCTL_OPEN, &callbacks, sizeof callbacks, &table, &shortTable),
                  STATUS_BUFFER_TOO_SMALL);
        EXPECT_EQ(exported(reinterpret_cast<PVOID>(0x1234), PORT_IOCTL_OPEN, &callbacks, sizeof callbacks, &table,
                           &shortTable),
                  STATUS_UNSUCCESSFUL);
        EXPECT_EQ(pnp.SendPnp(bus.Pdo(), IRP_MN_REMOVE_DEVICE), STATUS_SUCCESS);
        EXPECT_TRUE(kernel.Violations().empty());
        EXPECT_TRUE(kernel.Leaks().empty());
    }
    dlclose(image);
}

INSTANTIATE_TEST_SUITE_P(Images, ImageTest,
                         ::testing::Values(ImageCase{"BRNWUCAM.so", u"\\Device\\brnwucam0", 0x02},
                                           ImageCase{"BRNWUCAP.so", u"\\Device\\brnwucap0", 0x12}),
                         [](const auto& info) { return std::string(info.param.file).substr(0, 8); });

}  // namespace
