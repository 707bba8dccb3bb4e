// The exported port interface: finding the device, sizes, open and close.

#include "PortFixture.h"

#include <cstring>

namespace export_tests {

namespace cables = wdm::cables;

// Opens and closes the port through the exported function and checks the effect on the device
// extension, the function table, the client's callbacks and the simulated bus. A seeded test
// starts a cable, opens it with a ClientDouble, lets the kernel run where work is queued, and ends
// with Finish. The refused opens come from a table instead of seeds and call WdmExportIoctlFunc
// directly, since they need sizes, nodes and codes of their own. Flags such as StopPending are set
// by hand where a test needs the condition without the request that leads to it.
class ExportTest : public PortTest, public ::testing::WithParamInterface<uint64_t> {
protected:
    StartedCable& StartCdc()
    {
        Seed(GetParam());
        return Start(cables::CdcAcm(), 0);
    }
};

// One open that must be refused. The sizes are only what the caller claims: the test passes
// full-size structures whatever the row says, so a row can claim 63 bytes without shrinking a
// buffer.
struct BadOpen {
    const char* what;
    int devnode;  // 0: none, 1: the cable's, 2: unknown
    ULONG code;
    ULONG callbacksSize;
    ULONG tableSize;
    NTSTATUS status;
};

// The good call has the cable's node, PORT_IOCTL_OPEN, 40 and 64 bytes. Each row departs from it
// in one value, except four_byte_pointer_sizes, which halves both sizes to 20 and 32. The 64 bytes
// are the handle and seven entries at 8 bytes each.
const BadOpen kBadOpens[] = {
    {"table_one_byte_short", 1, PORT_IOCTL_OPEN, 40, 63, STATUS_BUFFER_TOO_SMALL},
    {"callbacks_one_byte_short", 1, PORT_IOCTL_OPEN, 39, 64, STATUS_BUFFER_TOO_SMALL},
    {"four_byte_pointer_sizes", 1, PORT_IOCTL_OPEN, 20, 32, STATUS_BUFFER_TOO_SMALL},
    {"unknown_node", 2, PORT_IOCTL_OPEN, 40, 64, STATUS_UNSUCCESSFUL},
    {"no_node", 0, PORT_IOCTL_OPEN, 40, 64, STATUS_INVALID_PARAMETER},
    {"unknown_code", 1, 0x222098, 40, 64, STATUS_INVALID_PARAMETER},
};

class BadOpenTest : public PortTest, public ::testing::WithParamInterface<BadOpen> {};

TEST_P(BadOpenTest, ChangesNothing)
{
    const BadOpen& b = GetParam();
    StartedCable& c = Start(cables::CdcAcm(), 0);
    ClientDouble client;
    PortClientCallbacks callbacks = client.Callbacks();
    PortFunctionTable filled;
    // The 0xAB fill makes any byte the refused call writes visible in the memcmp below; a zeroed
    // table would hide a driver that clears it before checking.
    std::memset(&filled, 0xAB, sizeof filled);
    ULONG size = b.tableSize;
    PVOID node = b.devnode == 1 ? c.devnode : b.devnode == 2 ? reinterpret_cast<PVOID>(0x7777) : nullptr;
    size_t log = c.bus->Log().size();
    EXPECT_EQ(WdmExportIoctlFunc(node, b.code, &callbacks, b.callbacksSize, &filled, &size), b.status);
    EXPECT_EQ(size, b.tableSize);
    PortFunctionTable untouched;
    std::memset(&untouched, 0xAB, sizeof untouched);
    EXPECT_EQ(std::memcmp(&filled, &untouched, sizeof filled), 0);
    EXPECT_FALSE(c.ext->PortOpen);
    EXPECT_FALSE(c.ext->PortStarted);
    EXPECT_EQ(c.ext->Client.Context, nullptr);
    // One is the resting count of a device that is present. A count of 2 would mean the refused
    // call kept its hold, and a later removal would wait for it.
    EXPECT_EQ(c.ext->PendingCount, 1);
    EXPECT_EQ(c.bus->Log().size(), log) << "nothing went to the cable";
    Finish();
}

INSTANTIATE_TEST_SUITE_P(Opens, BadOpenTest, ::testing::ValuesIn(kBadOpens),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_P(ExportTest, OpenFillsTheTableAndStartsTheLoops)
{
    StartedCable& c = StartCdc();
    ClientDouble client;
    PortFunctionTable filled{};
    ASSERT_EQ(Open(c, client, &filled), STATUS_SUCCESS);
    EXPECT_EQ(filled.Handle, c.ext);
    for (auto entry : {reinterpret_cast<void*>(filled.KickTransmitter), reinterpret_cast<void*>(filled.PollReceiver),
                       reinterpret_cast<void*>(filled.SetControlLines), reinterpret_cast<void*>(filled.SetLineCoding),
                       reinterpret_cast<void*>(filled.GetLineCoding), reinterpret_cast<void*>(filled.SetBreak),
                       reinterpret_cast<void*>(filled.RestartReceive)})
        EXPECT_NE(entry, nullptr);
    EXPECT_TRUE(c.ext->PortOpen);
    EXPECT_TRUE(c.ext->PortStarted);
    // 0x33 is DSR 0x20 and CTS 0x10 with their delta bits 0x02 and 0x01.
    EXPECT_EQ(c.ext->ModemStatus, 0x33);
    EXPECT_EQ(c.ext->Client.Context, &client);
    EXPECT_NE(c.ext->Receive.Irp, nullptr);
    EXPECT_NE(c.ext->Interrupt.Irp, nullptr);

    ClientDouble second;
    EXPECT_EQ(Open(c, second), STATUS_INVALID_PARAMETER) << "second open";
    EXPECT_EQ(c.ext->Client.Context, &client);

    EXPECT_EQ(Close(c), STATUS_SUCCESS);
    EXPECT_FALSE(c.ext->PortOpen);
    EXPECT_EQ(c.ext->Client.Context, nullptr);
    // Entries refuse a closed port, and a null handle.
    EXPECT_EQ(filled.KickTransmitter(filled.Handle, FALSE), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(filled.RestartReceive(nullptr), STATUS_UNSUCCESSFUL);

    ASSERT_EQ(Open(c, second), STATUS_SUCCESS) << "open again";
    EXPECT_NE(c.ext->Receive.Irp, nullptr) << "loops start afresh";
    kernel.RunUntilIdle();
    Finish();
    EXPECT_TRUE(client.CallsOf(ClientDouble::Call::Gone).empty());
}

TEST_P(ExportTest, CloseOnAPortNotOpenStillStopsAStartedOne)
{
    StartedCable& c = StartCdc();
    ClientDouble client;
    ASSERT_EQ(Open(c, client), STATUS_SUCCESS);
    c.ext->PortOpen = FALSE;  // as after a power-down closed it
    c.ext->ReopenAfterPower = TRUE;
    EXPECT_EQ(Close(c), STATUS_SUCCESS);
    EXPECT_FALSE(c.ext->PortStarted);
    // The client has closed the port for good, so the mark must go too, or the next wake would
    // reopen a port nobody holds.
    EXPECT_FALSE(c.ext->ReopenAfterPower);
    Finish();
}

TEST_P(ExportTest, ClosedByAGoneDeviceTellsTheClient)
{
    StartedCable& c = StartCdc();
    ClientDouble client;
    ASSERT_EQ(Open(c, client), STATUS_SUCCESS);
    c.ext->StopPending = TRUE;  // no longer accepts requests; control transfers still go out
    EXPECT_EQ(Close(c), STATUS_SUCCESS);
    c.ext->StopPending = FALSE;
    auto gone = client.CallsOf(ClientDouble::Call::Gone);
    ASSERT_EQ(gone.size(), 1u);
    // The client is told at DISPATCH_LEVEL, so its device-gone function must not wait.
    EXPECT_EQ(gone[0].irql, DISPATCH_LEVEL);
    Finish();
}

TEST_P(ExportTest, OpenNeedsADeviceThatTakesRequests)
{
    StartedCable& c = StartCdc();
    ClientDouble client;
    c.ext->RemovePending = TRUE;
    EXPECT_EQ(Open(c, client), STATUS_DELETE_PENDING);
    EXPECT_FALSE(c.ext->PortOpen);
    c.ext->RemovePending = FALSE;
    Finish();
}

// A device being removed is not found, even while a request still holds it.
TEST_P(ExportTest, RemovedDeviceIsNotFound)
{
    StartedCable& c = StartCdc();
    IncrementPending(c.ext);  // a request in progress keeps the removal waiting
    NTSTATUS removed = STATUS_PENDING;
    // The removal blocks until the count falls, so it needs a thread of its own; on this one, the
    // DecrementPending below would never be reached.
    kernel.StartThread("removal", [&] { removed = Remove(*c.bus); });
    kernel.RunUntilIdle();
    ASSERT_TRUE(c.ext->Removed);
    ClientDouble client;
    EXPECT_EQ(Open(c, client), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(c.ext->PendingCount, 1) << "the failed look-up holds nothing";
    DecrementPending(c.ext);
    kernel.RunUntilIdle();
    EXPECT_EQ(removed, STATUS_SUCCESS);
    c.fdo = nullptr;
    Finish();
}

TEST_P(ExportTest, DataAlternateIsSelectedAtOpenAndDroppedAtClose)
{
    Seed(GetParam());
    StartedCable& c = Start(cables::WithDataAlternate(0x0B), 0x410, 0);
    ClientDouble client;
    ASSERT_EQ(Open(c, client), STATUS_SUCCESS);
    EXPECT_NE(c.ext->BulkInPipe.PipeHandle, nullptr);
    client.toSend = {Bytes("obex")};
    EXPECT_EQ(AtDispatch([&] { return table.KickTransmitter(table.Handle, FALSE); }), STATUS_SUCCESS);
    kernel.RunUntilIdle();
    EXPECT_EQ(c.bus->OutData(), Bytes("obex"));
    EXPECT_EQ(Close(c), STATUS_SUCCESS);
    EXPECT_EQ(c.ext->BulkInPipe.PipeHandle, nullptr) << "alternate setting 0 has no pipes";
    // The pipes exist only while the data alternate is selected, so the close has to go back to
    // alternate 0 after its other work; this must be the last entry in the log.
    EXPECT_EQ(c.bus->Log().back(), "select interface 1 alternate 0 -> 0x00000000");
    Finish();
}

INSTANTIATE_TEST_SUITE_P(Seeds, ExportTest, ::testing::ValuesIn(CableSeeds()));

}  // namespace export_tests
