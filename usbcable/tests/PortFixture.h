#pragma once
// Started cables under seeded random schedules, a port client double and the open and close of the
// exported port interface.

#include "CableFixture.h"
#include "wdm/Cm.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

// Seeds every schedule-sensitive case runs with: 1..16 and two far ones by default (1..16 is
// where a close, a stop or a power change first meets each of the loops' completions, the
// client's calls and the other power path), or 1..N with VX_CABLE_SEEDS=N for a longer sweep by hand.
std::vector<uint64_t> CableSeeds();

// The serial port client: hands out queued bytes, takes received bytes and records every
// callback with the IRQL it came at.
class ClientDouble {
public:
    struct Call {
        enum Kind { Transmit, Receive, Status, Gone } kind = Transmit;
        KIRQL irql = PASSIVE_LEVEL;
        ULONG maximum = 0;          // Transmit: room offered
        std::vector<UCHAR> data;    // Transmit: bytes handed out; Receive: bytes received
        UCHAR modem = 0, line = 0;  // Status
    };

    PortClientCallbacks Callbacks();
    // Bytes to hand out, one chunk per transmit call (cut to the room offered).
    std::deque<std::vector<UCHAR>> toSend;
    // Results of the next receive calls, in order; 0 after the list.
    std::deque<LONG> receiveResults;

    std::vector<Call> calls;
    std::vector<UCHAR> Received() const;
    std::vector<UCHAR> Sent() const;
    std::vector<Call> CallsOf(Call::Kind kind) const;
    // Every callback came at dispatch level.
    void ExpectAllAtDispatch() const;

private:
    static ULONG OnTransmit(PVOID context, PUCHAR buffer, ULONG maximum);
    static LONG OnReceive(PVOID context, PUCHAR data, ULONG length);
    static void OnStatus(PVOID context, UCHAR modem, UCHAR line);
    static void OnGone(PVOID context);
};

// An own device node for the cable under the root ("Driver" Ports\000<index>, "DeviceDesc"
// USB Serial), with the driver key name that finds it.
DEVNODE GiveDevnode(wdm::SimUsbDevice& bus, size_t index);

struct StartedCable {
    wdm::SimUsbDevice* bus = nullptr;
    PDEVICE_OBJECT fdo = nullptr;
    UsbCableExtension* ext = nullptr;
    PVOID devnode = nullptr;
    std::unique_ptr<wdm::cables::CableBehaviour> cable;
    size_t heldBeforeOpen = 0;  // driver blocks held once configured
    NTSTATUS startStatus = STATUS_PENDING;
};

class PortTest : public CableTest {
protected:
    // Cases without a seed list of their own run on the first seed.
    PortTest() { Seed(CableSeeds().front()); }
    // Schedules from now on are random with this seed.
    void Seed(uint64_t seed);
    // Plugs and adds the cable, gives it a device node and starts it, which creates the child node.
    // Completions are deferred, as on a real bus.
    // beforeAdd runs on the bus before the driver sees it; with startMayFail the start's result is
    // left to the case.
    StartedCable& Start(const wdm::cables::Cable& cable, ULONG type, UCHAR interruptEndpoint = 0x81,
                        const std::function<void(wdm::SimUsbDevice&)>& beforeAdd = {}, bool startMayFail = false);
    NTSTATUS Open(StartedCable& c, ClientDouble& client, PortFunctionTable* table = nullptr);
    NTSTATUS Close(StartedCable& c);
    // Runs a table entry at dispatch level, as the client does.
    template <typename Fn>
    auto AtDispatch(Fn fn)
    {
        KIRQL old;
        KeRaiseIrql(DISPATCH_LEVEL, &old);
        auto result = fn();
        KeLowerIrql(old);
        return result;
    }
    // No loop has a request in flight and only the device's own count is left.
    void ExpectIdle(const StartedCable& c);
    // Closes what is open, removes every device and checks the rules, the ledgers and the pool
    // and tag of every block the driver took.
    void Finish();
    void TearDown() override;

    std::vector<std::unique_ptr<StartedCable>> started;
    PortFunctionTable table{};
    uint64_t seed = 0;
};

std::vector<UCHAR> Bytes(const char* text);
std::vector<UCHAR> Pattern(size_t length, UCHAR first);
