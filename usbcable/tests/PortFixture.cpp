/*
 * Runs a simulated USB cable through start, port open, close and removal under a seeded schedule,
 * with a recording client on the port. Start stores each cable in `started`, Open hands the
 * client's callbacks to the cable's child devnode and gets a function table back, and each
 * callback then appends to the client's `calls`. Close and Finish let the kernel run idle before
 * they compare requests and allocations with the state before the open. Finish closes ports still
 * open and must come after the last Start.
 */
#include "PortFixture.h"

#include <cstdlib>
#include <cstring>
#include <string>

std::vector<uint64_t> CableSeeds()
{
    const char* sweep = std::getenv("VX_CABLE_SEEDS");
    // Unset, "0" or text without a leading number all give 0, which selects the default list of 18
    // seeds; "3" gives 1, 2, 3. The list therefore starts with 1, which the PortTest constructor
    // takes through front().
    const uint64_t swept = sweep ? std::strtoull(sweep, nullptr, 10) : 0;
    std::vector<uint64_t> seeds;
    for (uint64_t s = 1; s <= (swept ? swept : 16); ++s)
        seeds.push_back(s);
    if (!swept)
        seeds.insert(seeds.end(), {101, 4242});
    return seeds;
}

std::vector<UCHAR> Bytes(const char* text) { return std::vector<UCHAR>(text, text + std::strlen(text)); }

std::vector<UCHAR> Pattern(size_t length, UCHAR first)
{
    std::vector<UCHAR> out(length);
    // The step of 7 is odd, so values repeat only after 256 bytes and a lost or shifted byte
    // shows. The cast wraps: first 0xFE gives FE, 05, 0C.
    for (size_t i = 0; i < length; ++i)
        out[i] = static_cast<UCHAR>(first + i * 7);
    return out;
}

// --- client double -------------------------------------------------------------------------------

namespace {
ClientDouble::Call Make(ClientDouble::Call::Kind kind)
{
    ClientDouble::Call call;
    call.kind = kind;
    // Read while the callback runs, since the level may differ by the time a case looks at the
    // record.
    call.irql = KeGetCurrentIrql();
    return call;
}
}  // namespace

// The context is this object's bare address, so the double must stay alive and in place while the
// port can call back.
PortClientCallbacks ClientDouble::Callbacks() { return {this, OnTransmit, OnReceive, OnStatus, OnGone}; }

ULONG ClientDouble::OnTransmit(PVOID context, PUCHAR buffer, ULONG maximum)
{
    auto* self = static_cast<ClientDouble*>(context);
    Call call = Make(Call::Transmit);
    call.maximum = maximum;
    if (!self->toSend.empty()) {
        std::vector<UCHAR>& chunk = self->toSend.front();
        // A chunk larger than the room stays at the front with its rest: 10 bytes with a maximum
        // of 4 go out as 4, 4 and 2. An empty chunk makes one call return 0 and is then dropped.
        size_t n = std::min<size_t>(chunk.size(), maximum);
        std::memcpy(buffer, chunk.data(), n);
        call.data.assign(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
        chunk.erase(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
        if (chunk.empty())
            self->toSend.pop_front();
    }
    ULONG n = static_cast<ULONG>(call.data.size());
    self->calls.push_back(std::move(call));
    return n;
}

LONG ClientDouble::OnReceive(PVOID context, PUCHAR data, ULONG length)
{
    auto* self = static_cast<ClientDouble*>(context);
    Call call = Make(Call::Receive);
    // Null data is still recorded as a call, with no bytes.
    if (data)
        call.data.assign(data, data + length);
    self->calls.push_back(std::move(call));
    // The bytes are recorded whatever result is returned, so data delivered twice appears twice in
    // Received().
    if (self->receiveResults.empty())
        return 0;
    LONG result = self->receiveResults.front();
    self->receiveResults.pop_front();
    return result;
}

void ClientDouble::OnStatus(PVOID context, UCHAR modem, UCHAR line)
{
    auto* self = static_cast<ClientDouble*>(context);
    Call call = Make(Call::Status);
    call.modem = modem;
    call.line = line;
    self->calls.push_back(std::move(call));
}

void ClientDouble::OnGone(PVOID context)
{
    auto* self = static_cast<ClientDouble*>(context);
    self->calls.push_back(Make(Call::Gone));
}

std::vector<UCHAR> ClientDouble::Received() const
{
    std::vector<UCHAR> out;
    for (auto& c : calls) {
        if (c.kind == Call::Receive)
            out.insert(out.end(), c.data.begin(), c.data.end());
    }
    return out;
}

std::vector<UCHAR> ClientDouble::Sent() const
{
    std::vector<UCHAR> out;
    for (auto& c : calls) {
        if (c.kind == Call::Transmit)
            out.insert(out.end(), c.data.begin(), c.data.end());
    }
    return out;
}

std::vector<ClientDouble::Call> ClientDouble::CallsOf(Call::Kind kind) const
{
    std::vector<Call> out;
    for (auto& c : calls) {
        if (c.kind == kind)
            out.push_back(c);
    }
    return out;
}

void ClientDouble::ExpectAllAtDispatch() const
{
    // Passes when no callback came, so a case that needs callbacks must check for them separately.
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].irql, DISPATCH_LEVEL) << "callback " << i << " of kind " << calls[i].kind;
}

// --- fixture -------------------------------------------------------------------------------------

void PortTest::Seed(uint64_t s)
{
    seed = s;
    kernel.SetRandomPolicy(s);
}

StartedCable& PortTest::Start(const wdm::cables::Cable& cable, ULONG type, UCHAR interruptEndpoint,
                              const std::function<void(wdm::SimUsbDevice&)>& beforeAdd, bool startMayFail)
{
    auto& bus = Plug(cable, {type, 1});
    bus.SetDeferredCompletion(true);
    auto c = std::make_unique<StartedCable>();
    c->bus = &bus;
    c->cable = std::make_unique<wdm::cables::CableBehaviour>(bus, interruptEndpoint);
    if (beforeAdd)
        beforeAdd(bus);
    c->fdo = Add(bus);
    EXPECT_NE(c->fdo, nullptr);
    if (c->fdo) {
        // Needed before the start, which creates the child node. The index is unique because this
        // cable joins `started` only at the end.
        GiveDevnode(bus, started.size());
        c->startStatus = pnp->SendPnp(bus.Pdo(), IRP_MN_START_DEVICE);
        c->ext = Ext(c->fdo);
        c->devnode = c->ext->ChildDevnode;
        if (!startMayFail) {
            EXPECT_EQ(c->startStatus, STATUS_SUCCESS);
            EXPECT_TRUE(c->ext->Started);
            EXPECT_NE(c->devnode, nullptr);
        }
        kernel.RunUntilIdle();
        // The cases of requests see only what they send themselves.
        bus.ClearControlLog();
        // Baseline for Close, counted after the kernel is idle so that blocks of unfinished start
        // work don't raise it.
        c->heldBeforeOpen = kernel.DriverAllocations(true).size();
    }
    // A cable whose add failed is stored too, with a null fdo. The returned reference survives
    // later starts because the vector moves only the pointers.
    started.push_back(std::move(c));
    return *started.back();
}

DEVNODE GiveDevnode(wdm::SimUsbDevice& bus, size_t index)
{
    std::string n = std::to_string(index);
    std::string driverKey = "Ports\\000" + n;
    DEVNODE own = wdm::DevnodeTree::Add(wdm::DevnodeTree::Root(), "USB\\VID_0FCE&PID_0802\\" + n);
    wdm::DevnodeTree::SetText(own, "Driver", driverKey);
    wdm::DevnodeTree::SetText(own, "DeviceDesc", "USB Serial");
    wdm::Kernel::Current().CreateDeviceKey(bus.Pdo());
    // Must match the node's "Driver" text, here Ports\0000 for index 0, as it links the device
    // object to the node.
    wdm::Kernel::Current().SetDriverKeyName(bus.Pdo(), std::u16string(driverKey.begin(), driverKey.end()));
    return own;
}

NTSTATUS PortTest::Open(StartedCable& c, ClientDouble& client, PortFunctionTable* out)
{
    PortClientCallbacks callbacks = client.Callbacks();
    // Room on the way in, bytes written on the way out. Without `out` the shared `table` is
    // filled, so a second such open overwrites the first.
    ULONG size = sizeof(PortFunctionTable);
    NTSTATUS status = WdmExportIoctlFunc(c.devnode, PORT_IOCTL_OPEN, &callbacks, sizeof callbacks,
                                         out ? out : &table, &size);
    if (NT_SUCCESS(status)) {
        EXPECT_EQ(size, sizeof(PortFunctionTable));
    }
    return status;
}

NTSTATUS PortTest::Close(StartedCable& c)
{
    ULONG size = sizeof(PortFunctionTable);
    NTSTATUS status = WdmExportIoctlFunc(c.devnode, PORT_IOCTL_CLOSE, nullptr, 0, nullptr, &size);
    // Lets deferred completions finish first; otherwise requests still in flight would count as
    // left over.
    kernel.RunUntilIdle();
    ExpectIdle(c);
    EXPECT_EQ(kernel.DriverAllocations(true).size(), c.heldBeforeOpen) << "blocks left after close";
    return status;
}

void PortTest::ExpectIdle(const StartedCable& c)
{
    EXPECT_EQ(c.ext->Transmit.Irp, nullptr);
    EXPECT_EQ(c.ext->Receive.Irp, nullptr);
    EXPECT_EQ(c.ext->Interrupt.Irp, nullptr);
    EXPECT_EQ(c.ext->Encapsulated.Irp, nullptr);
    EXPECT_EQ(c.ext->PendingCount, 1);
    EXPECT_EQ(c.bus->PendingRequests(), 0u);
}

void PortTest::Finish()
{
    for (auto& c : started) {
        if (!c->fdo)
            continue;
        if (c->ext->PortOpen || c->ext->PortStarted) {
            EXPECT_EQ(Close(*c), STATUS_SUCCESS);
        }
        EXPECT_EQ(Remove(*c->bus), STATUS_SUCCESS);
        // Marks the cable as removed, so another Finish skips it.
        c->fdo = nullptr;
    }
    kernel.RunUntilIdle();
    ExpectPoolsAndTags();
    ExpectClean();
}

void PortTest::TearDown()
{
    // Runs before the base teardown while the kernel can still give its replay string; failures
    // raised only in that teardown don't get this line.
    if (HasFailure())
        ADD_FAILURE() << "seed " << seed << ", replay with SetReplay(\"" << kernel.ReplayString() << "\")";
    CableTest::TearDown();
}
