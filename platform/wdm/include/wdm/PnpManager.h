#pragma once
// The Plug and Play and power managers as a test harness: loads a driver, adds devices and
// sends requests to the top of a device stack, waiting for them in virtual time.

#include "wdm/Sim.h"

#include <memory>
#include <string>

namespace wdm {

class PnpManager {
public:
    // Creates the driver object and calls the driver's entry point.
    explicit PnpManager(PDRIVER_INITIALIZE entry, const std::u16string& serviceName = u"cable");
    PnpManager(const PnpManager&) = delete;
    PnpManager& operator=(const PnpManager&) = delete;
    ~PnpManager();

    NTSTATUS LoadStatus() const { return m_loadStatus; }
    PDRIVER_OBJECT Driver() { return m_driver.get(); }

    // Calls the driver's add-device routine; a device left initialising is a rule violation.
    NTSTATUS AddDevice(PDEVICE_OBJECT pdo);
    // A request with this major and minor function to the top of the device's stack; waits for
    // it and returns its final status.
    NTSTATUS Send(PDEVICE_OBJECT pdo, UCHAR major, UCHAR minor = 0);
    NTSTATUS SendPnp(PDEVICE_OBJECT pdo, UCHAR minor) { return Send(pdo, IRP_MJ_PNP, minor); }
    // A capabilities query; caps comes back as the stack filled it.
    NTSTATUS QueryCapabilities(PDEVICE_OBJECT pdo, DEVICE_CAPABILITIES* caps);
    NTSTATUS SendSetPower(PDEVICE_OBJECT pdo, POWER_STATE_TYPE type, POWER_STATE state);
    // The driver's unload routine; devices still present are a rule violation.
    void Unload();

private:
    NTSTATUS SendIrp(PDEVICE_OBJECT pdo, UCHAR major, UCHAR minor, const POWER_STATE_TYPE* type,
                     const POWER_STATE* state, DEVICE_CAPABILITIES* caps = nullptr);

    std::unique_ptr<DRIVER_OBJECT> m_driver;
    std::unique_ptr<DRIVER_EXTENSION> m_extension;
    std::u16string m_name;
    NTSTATUS m_loadStatus = STATUS_UNSUCCESSFUL;
    bool m_unloaded = false;
};

}  // namespace wdm
