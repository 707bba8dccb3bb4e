// The transmit, receive, interrupt and command loops behind an open port.

#include "PortFixture.h"

namespace loop_tests {

namespace cables = wdm::cables;
using Call = ClientDouble::Call;

// Runs the loops behind an open port against a simulated cable: transmit, receive, interrupt and
// the command channel. A kick makes the driver pull bytes from the ClientDouble and send them, and
// each completion leads to the next pull until the client has nothing left. Received bytes and
// serial state go the other way, into the client's callbacks. Requests complete only when the
// kernel runs, so a test kicks, calls RunUntilIdle and then compares what the client, the bus and
// the loop's Busy, Enabled and Irp fields show.
class LoopTest : public PortTest, public ::testing::WithParamInterface<uint64_t> {
protected:
    StartedCable& OpenCdc(ClientDouble& client)
    {
        Seed(GetParam());
        StartedCable& c = Start(cables::CdcAcm(), 0);
        EXPECT_EQ(Open(c, client), STATUS_SUCCESS);
        kernel.RunUntilIdle();
        return c;
    }
    // Calls the transmit entry at DISPATCH_LEVEL, with the table the last Open filled. The status
    // covers only the first step, such as a failed allocation; a transfer that fails later shows
    // in the loop's fields and not here.
    NTSTATUS Kick(BOOLEAN useWorkItem = FALSE)
    {
        return AtDispatch([&] { return table.KickTransmitter(table.Handle, useWorkItem); });
    }
};

TEST_P(LoopTest, ClientBytesReachTheCableInOrder)
{
    ClientDouble client;
    StartedCable& c = OpenCdc(client);
    std::vector<UCHAR> big = Pattern(5000, 1);
    client.toSend = {Bytes("abc"), Bytes("defg"), big};
    EXPECT_EQ(Kick(), STATUS_SUCCESS);
    kernel.RunUntilIdle();
    std::vector<UCHAR> expected = Bytes("abcdefg");
    expected.insert(expected.end(), big.begin(), big.end());
    EXPECT_EQ(c.bus->OutData(), expected);
    // At most 4096 bytes per request: the big chunk went in two.
    auto transmits = client.CallsOf(Call::Transmit);
    // The pulls are "abc", "defg", 4096 bytes, the remaining 904 of the 5000, and an empty one
    // that ends the loop, hence at least five.
    ASSERT_GE(transmits.size(), 5u);
    EXPECT_EQ(transmits[2].data.size(), 4096u);
    EXPECT_EQ(transmits[3].data.size(), 904u);
    // One write at a time is what keeps the order: a second one in flight could complete, or fail,
    // out of turn.
    EXPECT_EQ(c.bus->MaxOutInFlight(), 1u);
    client.ExpectAllAtDispatch();
    Finish();
}

TEST_P(LoopTest, LoopBackBytesReachTheReceiveFunction)
{
    ClientDouble client;
    StartedCable& c = OpenCdc(client);
    c.cable->LoopBack(0x83);
    client.toSend = {Bytes("AT\r"), Bytes("ATI\r")};
    // TRUE asks for the first step on a work item; the callbacks must still come at
    // DISPATCH_LEVEL, as the check below demands.
    EXPECT_EQ(Kick(TRUE), STATUS_SUCCESS);
    kernel.RunUntilIdle();
    EXPECT_EQ(client.Received(), Bytes("AT\rATI\r"));
    client.ExpectAllAtDispatch();
    Finish();
}

// The driver holds the callbacks before its loops start, so bytes waiting at open are delivered.
TEST_P(LoopTest, BytesWaitingAtOpenAreDelivered)
{
    Seed(GetParam());
    StartedCable& c = Start(cables::CdcAcm(), 0);
    // Both the data and the notification are queued before the open, so the first receive and the
    // first interrupt request find them at once. A loop started before the callbacks were stored
    // would lose them.
    c.bus->QueueInData(0x83, Bytes("RING"));
    c.cable->Notify(cables::SerialStateNotification(0, 0x03));
    ClientDouble client;
    ASSERT_EQ(Open(c, client), STATUS_SUCCESS);
    kernel.RunUntilIdle();
    EXPECT_EQ(client.Received(), Bytes("RING"));
    EXPECT_EQ(client.CallsOf(Call::Status).size(), 1u);
    Finish();
}

TEST_P(LoopTest, NothingToSendEndsTheStepAndTheNextKickTriesAgain)
{
    ClientDouble client;
    StartedCable& c = OpenCdc(client);
    EXPECT_EQ(Kick(), STATUS_SUCCESS);
    kernel.RunUntilIdle();
    EXPECT_TRUE(c.bus->OutData().empty());
    // An empty pull has to clear Busy. If it stayed set, the next kick would take the loop for a
    // running one and "x" would never go out.
    EXPECT_FALSE(c.ext->Transmit.Busy);
    client.toSend = {Bytes("x")};
    EXPECT_EQ(Kick(), STATUS_SUCCESS);
    kernel.RunUntilIdle();
    EXPECT_EQ(c.bus->OutData(), Bytes("x"));
    Finish();
}

TEST_P(LoopTest, MinusOnePausesReceiveUntilRestart)
{
    ClientDouble client;
    StartedCable& c = OpenCdc(client);
    // The client returns -1 from its first receive call only. It has still taken those bytes:
    // "one" is not delivered a second time after the restart.
    client.receiveResults = {-1};
    c.bus->QueueInData(0x83, Bytes("one"));
    kernel.RunUntilIdle();
    EXPECT_EQ(client.Received(), Bytes("one"));
    EXPECT_EQ(c.ext->Receive.Irp, nullptr) << "no request while paused";
    c.bus->QueueInData(0x83, Bytes("two"));
    kernel.RunUntilIdle();
    EXPECT_EQ(client.Received(), Bytes("one")) << "nothing is asked for while paused";
    EXPECT_EQ(AtDispatch([&] { return table.RestartReceive(table.Handle); }), STATUS_SUCCESS);
    kernel.RunUntilIdle();
    EXPECT_EQ(client.Received(), Bytes("onetwo"));
    // Poll: the receive function once with no data.
    EXPECT_EQ(AtDispatch([&] { return table.PollReceiver(table.Handle); }), STATUS_SUCCESS);
    // No RunUntilIdle comes before this check, so the poll must call the receive function before
    // it returns.
    EXPECT_TRUE(client.calls.back().kind == Call::Receive && client.calls.back().data.empty());
    client.ExpectAllAtDispatch();
    Finish();
}

TEST_P(LoopTest, FailedTransferDisablesItsLoop)
{
    ClientDouble client;
    StartedCable& c = OpenCdc(client);
    // The receive and interrupt requests are already out after the open, so the next transfer to
    // meet this fault is the write.
    c.bus->InjectFault({URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER, -1, wdm::SimUsbDevice::FaultKind::Fail,
                        STATUS_DEVICE_DATA_ERROR});
    client.toSend = {Bytes("lost")};
    EXPECT_EQ(Kick(), STATUS_SUCCESS);
    kernel.RunUntilIdle();
    EXPECT_FALSE(c.ext->Transmit.Enabled);
    EXPECT_FALSE(c.ext->Transmit.Busy);
    client.toSend = {Bytes("more")};
    // A kick on a disabled loop still returns success. The caller learns of the failure only
    // because its bytes stay in toSend.
    EXPECT_EQ(Kick(), STATUS_SUCCESS);
    kernel.RunUntilIdle();
    EXPECT_TRUE(c.bus->OutData().empty());
    EXPECT_EQ(client.toSend.size(), 1u) << "a disabled loop does not pull";
    EXPECT_TRUE(c.ext->Receive.Enabled) << "the other loops go on";
    Finish();
}

// A receive that fails or is aborted hands nothing to the client, though its block carries a
// length, and its loop stops until the port starts again.
struct ReceiveEnd {
    const char* what;
    bool abort;  // else the bus fails the next receive with 40 bytes in its buffer
};

const ReceiveEnd kReceiveEnds[] = {{"bus_fails", false}, {"aborted", true}};

class ReceiveEndTest : public PortTest, public ::testing::WithParamInterface<std::tuple<ReceiveEnd, uint64_t>> {};

TEST_P(ReceiveEndTest, FailedReceiveHandsNoDataAndDisablesTheLoop)
{
    const ReceiveEnd& re = std::get<0>(GetParam());
    Seed(std::get<1>(GetParam()));
    StartedCable& c = Start(cables::CdcAcm(), 0);
    // The fault has to be in place before the open, which sends the first receive itself. The
    // abort is the reverse: it needs a request in flight, so it comes after the open.
    if (!re.abort)
        c.bus->InjectFault({URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER, -1, wdm::SimUsbDevice::FaultKind::Fail,
                            STATUS_DEVICE_DATA_ERROR, 40, 1, 0x83});
    ClientDouble client;
    ASSERT_EQ(Open(c, client), STATUS_SUCCESS);
    kernel.RunUntilIdle();
    if (re.abort) {
        ASSERT_NE(c.ext->Receive.Irp, nullptr);
        EXPECT_EQ(AbortPipe(c.ext, c.ext->BulkInPipe.PipeHandle), STATUS_SUCCESS);
        kernel.RunUntilIdle();
    }
    EXPECT_TRUE(client.CallsOf(Call::Receive).empty());
    EXPECT_FALSE(c.ext->Receive.Enabled);
    EXPECT_EQ(c.ext->Receive.Irp, nullptr);
    // A stop waits on this event, so a loop that ends by failure must signal it just as a stopped
    // one does.
    EXPECT_EQ(KeReadStateEvent(&c.ext->Receive.IdleEvent), 1);
    // Nothing is asked for any more: bytes the cable sends stay with it.
    c.bus->QueueInData(0x83, Bytes("late"));
    kernel.RunUntilIdle();
    EXPECT_TRUE(client.CallsOf(Call::Receive).empty());
    // The four bytes of "late" are still queued at the bus, which shows that no new receive was
    // sent after the failure.
    EXPECT_EQ(c.bus->QueuedInBytes(0x83), 4u);
    EXPECT_TRUE(c.ext->Interrupt.Running) << "the other loops go on";
    Finish();
}

INSTANTIATE_TEST_SUITE_P(Ends, ReceiveEndTest, ::testing::Combine(::testing::ValuesIn(kReceiveEnds), ::testing::ValuesIn(CableSeeds())),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).what) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// Without memory for the request the loop stays enabled but idle, and the next kick sends.
TEST_P(LoopTest, NoMemoryForARequestLeavesTheLoopReady)
{
    ClientDouble client;
    StartedCable& c = OpenCdc(client);
    client.toSend = {Bytes("first")};
    // The failure is armed just before the kick and switched off with 0 right after, so it can
    // only strike the transmit step and not the open.
    kernel.FailAllocation(1);
    EXPECT_EQ(Kick(), STATUS_INSUFFICIENT_RESOURCES);
    kernel.FailAllocation(0);
    EXPECT_TRUE(c.ext->Transmit.Enabled);
    EXPECT_FALSE(c.ext->Transmit.Busy);
    // This replaces the list and does not add to it, so the check holds whether or not the failed
    // step had already pulled "first".
    client.toSend = {Bytes("again")};
    EXPECT_EQ(Kick(), STATUS_SUCCESS);
    kernel.RunUntilIdle();
    EXPECT_EQ(c.bus->OutData(), Bytes("again"));
    Finish();
}

// A device that no longer takes requests refuses every step and sends nothing.
TEST_P(LoopTest, StepsRefuseADeviceThatTakesNoRequests)
{
    ClientDouble client;
    StartedCable& c = OpenCdc(client);
    // Pausing first takes the receive request away. Otherwise RestartReceive would have nothing to
    // start, and a null Irp at the end would prove nothing.
    client.receiveResults = {-1};
    c.bus->QueueInData(0x83, Bytes("x"));
    kernel.RunUntilIdle();
    ASSERT_EQ(c.ext->Receive.Irp, nullptr);
    c.ext->RemovePending = TRUE;
    client.toSend = {Bytes("late")};
    EXPECT_EQ(Kick(), STATUS_DELETE_PENDING);
    EXPECT_FALSE(c.ext->Transmit.Busy);
    EXPECT_EQ(AtDispatch([&] { return table.RestartReceive(table.Handle); }), STATUS_DELETE_PENDING);
    kernel.RunUntilIdle();
    EXPECT_TRUE(c.bus->OutData().empty());
    EXPECT_EQ(c.ext->Receive.Irp, nullptr);
    c.ext->RemovePending = FALSE;
    Finish();
}

TEST_P(LoopTest, StopDuringAPendingReceiveReturnsAfterTheAbort)
{
    ClientDouble client;
    StartedCable& c = OpenCdc(client);
    ASSERT_NE(c.ext->Receive.Irp, nullptr);
    EXPECT_EQ(Close(c), STATUS_SUCCESS);
    bool aborted = false;
    // rfind with position 0 is a prefix test: the log line may carry more text after the pipe
    // number.
    for (auto& line : c.bus->Log())
        aborted = aborted || line.rfind("abort pipe 0x83", 0) == 0;
    EXPECT_TRUE(aborted);
    EXPECT_FALSE(c.ext->Receive.Enabled);
    Finish();
}

// A phone whose loop-back queue is full answers NAK: the write stays in flight, the transmit loop
// waits, and once the client reads again everything comes back in order.
TEST_P(LoopTest, FullLoopBackQueueHoldsTheWriteUntilReadsMakeRoom)
{
    ClientDouble client;
    StartedCable& c = OpenCdc(client);
    c.cable->LoopBack(0x83);
    client.receiveResults = {-1};  // the client pauses at the first bytes
    // 102400 bytes are exactly 25 writes of 4096. The amount must exceed the queue's capacity, or
    // no write would be left waiting.
    const std::vector<UCHAR> data = Pattern(100 * 1024, 3);
    client.toSend = {data};
    EXPECT_EQ(Kick(), STATUS_SUCCESS);
    kernel.RunUntilIdle();
    constexpr size_t kCapacity = cables::CableBehaviour::kLoopBackCapacity;
    // 4096-byte writes: the queue fills to within one write of its size (less the packet the
    // client took when it came before the first write).
    EXPECT_LE(c.bus->MaxQueuedInBytes(0x83), kCapacity);
    // Together with the check above this pins the fill level: the queue is within its capacity,
    // but one more write of 4096 bytes would overrun it.
    EXPECT_GT(c.bus->QueuedInBytes(0x83) + 4096, kCapacity);
    EXPECT_NE(c.ext->Transmit.Irp, nullptr) << "the write that does not fit waits";
    EXPECT_TRUE(c.ext->Transmit.Busy);
    // The 64 bytes on top are the one packet the client may have taken before it paused.
    EXPECT_LE(c.bus->OutData().size(), kCapacity + 64);
    EXPECT_FALSE(client.toSend.empty()) << "the client is not asked for more while the write waits";

    EXPECT_EQ(AtDispatch([&] { return table.RestartReceive(table.Handle); }), STATUS_SUCCESS);
    kernel.RunUntilIdle();
    EXPECT_EQ(client.Received(), data);
    EXPECT_LE(c.bus->MaxQueuedInBytes(0x83), kCapacity);
    EXPECT_EQ(c.bus->MaxOutInFlight(), 1u);
    client.ExpectAllAtDispatch();
    Finish();
}

// A close while the write waits for room aborts it; nothing of the driver's is left in flight.
TEST_P(LoopTest, CloseEndsAWriteHeldForRoom)
{
    ClientDouble client;
    StartedCable& c = OpenCdc(client);
    c.cable->LoopBack(0x83, 64, 4096);
    client.receiveResults = {-1};
    client.toSend = {Pattern(3 * 4096, 5)};
    EXPECT_EQ(Kick(), STATUS_SUCCESS);
    kernel.RunUntilIdle();
    // Without this check the close could pass with nothing in flight. The client pauses at its
    // first bytes, so one of the three writes of 4096 bytes is left waiting.
    ASSERT_NE(c.ext->Transmit.Irp, nullptr);
    EXPECT_EQ(Close(c), STATUS_SUCCESS);
    EXPECT_FALSE(c.ext->Transmit.Enabled);
    Finish();
}

// --- serial state -------------------------------------------------------------------------------

struct SerialCase {
    // One or two notifications and the reports they must cause, in order. An empty vector sends
    // nothing, and an empty report list means the notification must be ignored.
    const char* what;
    std::vector<UCHAR> first, second;  // notifications
    std::vector<std::pair<UCHAR, UCHAR>> reports;  // modem, line
};

// Images from the 16550 layout: carrier 0x80, ring 0x40, DSR 0x20, CTS 0x10; deltas 0x08 carrier,
// 0x04 ring, 0x02 DSR, 0x01 CTS; line: overrun 0x02, parity 0x04, framing 0x08, break 0x10.
// The image at open is 0x33.
const SerialCase kSerialCases[] = {
    {"carrier_and_dsr", cables::SerialStateNotification(0, 0x03), cables::SerialStateNotification(0, 0x03),
     {{0xBB, 0x00}, {0xB0, 0x00}}},
    {"dsr_dropped", cables::SerialStateNotification(0, 0x00), {}, {{0x13, 0x00}}},
    {"ring_and_dsr", cables::SerialStateNotification(0, 0x0A), cables::SerialStateNotification(0, 0x02),
     {{0x77, 0x00}, {0x34, 0x00}}},
    {"line_errors", cables::SerialStateNotification(0, 0x74), {}, {{0x13, 0x1E}}},
    // A notification that stops before its data byte is ignored; one that reaches it counts.
    {"header_only_ignored", {0xA1, 0x20, 0, 0, 0, 0, 2, 0}, {}, {}},
    {"data_byte_reached", {0xA1, 0x20, 0, 0, 0, 0, 2, 0, 0x03}, {}, {{0xBB, 0x00}}},
    {"other_notification_ignored", {0xA1, 0x2A, 0, 0, 0, 0, 2, 0, 0x03, 0}, {}, {}},
    {"vendor_type_ignored", {0x41, 0x20, 0, 0, 0, 0, 2, 0, 0x03, 0}, {}, {}},
};

class SerialStateTest : public PortTest, public ::testing::WithParamInterface<std::tuple<SerialCase, uint64_t>> {};

TEST_P(SerialStateTest, ReportsModemAndLineImages)
{
    const SerialCase& sc = std::get<0>(GetParam());
    Seed(std::get<1>(GetParam()));
    StartedCable& c = Start(cables::CdcAcm(), 0);
    ClientDouble client;
    ASSERT_EQ(Open(c, client), STATUS_SUCCESS);
    kernel.RunUntilIdle();
    // The kernel runs between the two notifications because the second report depends on the
    // first. In carrier_and_dsr, 0x03 on 0x33 gives levels 0xB0 and adds delta 0x08 to the 0x03
    // already there: 0xBB. The deltas are then cleared, so the same state again gives 0xB0. In
    // ring_and_dsr, 0x0A gives 0x77, and 0x02 then drops the ring: levels 0x30, delta 0x04, so
    // 0x34.
    for (const auto* n : {&sc.first, &sc.second}) {
        if (!n->empty())
            c.cable->Notify(*n);
        kernel.RunUntilIdle();
    }
    std::vector<std::pair<UCHAR, UCHAR>> reports;
    for (auto& call : client.CallsOf(Call::Status))
        reports.emplace_back(call.modem, call.line);
    EXPECT_EQ(reports, sc.reports);
    if (!sc.reports.empty()) {
        // After 0xBB is reported, 0xB0 is stored: the levels stay as the base for the next
        // comparison, and each change is reported once.
        EXPECT_EQ(c.ext->ModemStatus, sc.reports.back().first & 0xF0) << "delta bits cleared after the report";
    }
    client.ExpectAllAtDispatch();
    Finish();
}

INSTANTIATE_TEST_SUITE_P(States, SerialStateTest, ::testing::Combine(::testing::ValuesIn(kSerialCases), ::testing::ValuesIn(CableSeeds())),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).what) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// Layout 0x801: any bytes; bit 0x04 of byte 0 means carrier and DSR, else DSR only.
TEST_P(LoopTest, VendorProtocol4ReadsByteZero)
{
    Seed(GetParam());
    StartedCable& c = Start(cables::VendorProtocol4(), 0x801, 0x83);
    ClientDouble client;
    ASSERT_EQ(Open(c, client), STATUS_SUCCESS);
    kernel.RunUntilIdle();
    c.cable->Notify({0x04});
    kernel.RunUntilIdle();
    // 0xFB has every bit but 0x04, and the second byte has all of them, so this report fails if
    // any other bit or byte counts as carrier.
    c.cable->Notify({0xFB, 0xFF});
    kernel.RunUntilIdle();
    auto status = client.CallsOf(Call::Status);
    ASSERT_EQ(status.size(), 2u);
    EXPECT_EQ(status[0].modem, 0xBB);  // state 3 from 0x33
    EXPECT_EQ(status[1].modem, 0x38);  // state 2 from 0xB0: carrier dropped
    Finish();
}

TEST_P(LoopTest, SerialStateOnAClosedPortIsNotReported)
{
    Seed(GetParam());
    StartedCable& c = Start(cables::CdcAcm(), 0);
    // The port was never opened, so the image is set by hand. On an open port the state 0x03 would
    // have left 0xB0 here.
    c.ext->ModemStatus = 0x33;
    TranslateSerialState(c.ext, 0x03);
    EXPECT_EQ(c.ext->ModemStatus, 0x33);
    EXPECT_EQ(c.ext->PendingCount, 1);
    Finish();
}

// --- command channel ----------------------------------------------------------------------------

TEST_P(LoopTest, CommandChannelSendsAtMostTheCommandSizeAndDeliversAnswers)
{
    Seed(GetParam());
    StartedCable& c = Start(cables::DeviceManagement(512), 0x420);
    c.cable->commandAnswer = [](const std::vector<UCHAR>& command) {
        std::vector<UCHAR> answer = Bytes("OK:");
        // The high byte of the length tells the two commands apart in the answers: 512 >> 8 is 2,
        // and 188 >> 8 is 0.
        answer.push_back(static_cast<UCHAR>(command.size() >> 8));
        return answer;
    };
    ClientDouble client;
    ASSERT_EQ(Open(c, client), STATUS_SUCCESS);
    kernel.RunUntilIdle();
    std::vector<UCHAR> command = Pattern(700, 9);
    client.toSend = {command};
    EXPECT_EQ(Kick(), STATUS_SUCCESS);
    kernel.RunUntilIdle();
    // The 700 bytes go out as 512 and 188, because the limit given to the cable description is
    // also the most the driver asks the client for.
    ASSERT_EQ(c.cable->commands.size(), 2u);
    EXPECT_EQ(c.cable->commands[0], std::vector<UCHAR>(command.begin(), command.begin() + 512));
    EXPECT_EQ(c.cable->commands[1], std::vector<UCHAR>(command.begin() + 512, command.end()));
    for (auto& call : client.CallsOf(Call::Transmit))
        EXPECT_EQ(call.maximum, 512u);
    std::vector<UCHAR> answers = Bytes("OK:");
    answers.push_back(2);
    auto second = Bytes("OK:");
    second.push_back(0);
    answers.insert(answers.end(), second.begin(), second.end());
    EXPECT_EQ(client.Received(), answers);
    EXPECT_TRUE(c.bus->OutData().empty()) << "commands travel on the default pipe";
    client.ExpectAllAtDispatch();
    Finish();
}

// A stop that cancels a command in flight frees it exactly once, whoever completes it.
TEST_P(LoopTest, StopCancelsAHeldCommand)
{
    Seed(GetParam());
    StartedCable& c = Start(cables::DeviceManagement(64), 0x420);
    c.cable->commandAnswer = [](const std::vector<UCHAR>&) { return Bytes("never"); };
    ClientDouble client;
    ASSERT_EQ(Open(c, client), STATUS_SUCCESS);
    kernel.RunUntilIdle();
    // The fault is set after the open has settled, so that the command is the request it holds;
    // the Irp check below confirms it.
    c.bus->InjectFault({URB_FUNCTION_CLASS_INTERFACE, -1, wdm::SimUsbDevice::FaultKind::NoAnswer});
    client.toSend = {Bytes("AT")};
    EXPECT_EQ(Kick(), STATUS_SUCCESS);
    kernel.RunUntilIdle();
    ASSERT_NE(c.ext->Encapsulated.Irp, nullptr);
    // The close can only return once the held command has been cancelled and its loop is idle; if
    // the cancel were missed, it would wait for an answer that never comes.
    EXPECT_EQ(Close(c), STATUS_SUCCESS);
    EXPECT_FALSE(c.ext->Encapsulated.Busy);
    Finish();
}

// A command that completes well after its loop was disabled still ends the loop, so a stop that
// waits for it returns.
TEST_P(LoopTest, CommandCompletingAfterDisableLeavesTheLoopIdle)
{
    Seed(GetParam());
    StartedCable& c = Start(cables::DeviceManagement(64), 0x420);
    c.cable->commandAnswer = [](const std::vector<UCHAR>&) { return Bytes("OK"); };
    ClientDouble client;
    ASSERT_EQ(Open(c, client), STATUS_SUCCESS);
    kernel.RunUntilIdle();
    client.toSend = {Bytes("AT")};
    EXPECT_EQ(Kick(), STATUS_SUCCESS);  // its completion is still queued
    ASSERT_NE(c.ext->Encapsulated.Irp, nullptr);
    KIRQL irql;
    // Only the flag is changed, under the loop's own lock, and nothing is cancelled. The queued
    // completion then finds the loop disabled and must still clear Irp and Busy and signal the
    // idle event.
    KeAcquireSpinLock(&c.ext->Encapsulated.Lock, &irql);
    c.ext->Encapsulated.Enabled = FALSE;
    KeReleaseSpinLock(&c.ext->Encapsulated.Lock, irql);
    kernel.RunUntilIdle();
    EXPECT_EQ(c.ext->Encapsulated.Irp, nullptr);
    EXPECT_FALSE(c.ext->Encapsulated.Busy);
    EXPECT_EQ(KeReadStateEvent(&c.ext->Encapsulated.IdleEvent), 1);
    Finish();
}

// --- concurrency --------------------------------------------------------------------------------

TEST_P(LoopTest, KicksFromTwoContextsNeverDoubleSendOrLoseAWakeUp)
{
    ClientDouble client;
    StartedCable& c = OpenCdc(client);
    c.cable->LoopBack(0x83);
    std::vector<UCHAR> expected;
    for (int ctx = 0; ctx < 2; ++ctx) {
        kernel.StartThread("client " + std::to_string(ctx), [&, ctx] {
            for (int i = 0; i < 6; ++i) {
                // The sizes run from 1 to 1551, below the 4096-byte limit, and the pattern starts
                // 0 to 5 and 100 to 105 differ, so swapped or repeated chunks show up in the data.
                std::vector<UCHAR> chunk = Pattern(static_cast<size_t>(1 + i * 300 + ctx * 50), static_cast<UCHAR>(ctx * 100 + i));
                client.toSend.push_back(chunk);
                KIRQL old;
                KeRaiseIrql(DISPATCH_LEVEL, &old);
                // Rounds 2 and 5 go through a work item and the others run directly, so both ways
                // of starting a step meet in one run.
                EXPECT_EQ(table.KickTransmitter(table.Handle, i % 3 == 2), STATUS_SUCCESS);
                KeLowerIrql(old);
                // A negative time is relative. Odd rounds sleep one millisecond and even rounds
                // pass 0, which lets the two contexts drift against each other.
                LARGE_INTEGER d{-static_cast<LONGLONG>(i % 2) * kMillisecond};
                KeDelayExecutionThread(KernelMode, FALSE, &d);
            }
        });
    }
    kernel.RunUntilIdle();
    EXPECT_TRUE(client.toSend.empty()) << "a wake-up was lost";
    // The comparison is with what the client handed out, since the order in which the two contexts
    // add chunks is not fixed.
    EXPECT_EQ(c.bus->OutData(), client.Sent());
    EXPECT_EQ(client.Received(), client.Sent());
    EXPECT_EQ(c.bus->MaxOutInFlight(), 1u);
    client.ExpectAllAtDispatch();
    Finish();
}

TEST_P(LoopTest, StopRacingCompletionsLeavesEveryLoopIdle)
{
    ClientDouble client;
    StartedCable& c = OpenCdc(client);
    c.cable->LoopBack(0x83);
    for (int i = 0; i < 8; ++i)
        client.toSend.push_back(Pattern(static_cast<size_t>(100 + i * 900), static_cast<UCHAR>(i)));
    kernel.StartThread("client", [&] {
        KIRQL old;
        KeRaiseIrql(DISPATCH_LEVEL, &old);
        // The status is not checked: the kick may run before or after the close, and both are
        // allowed.
        table.KickTransmitter(table.Handle, FALSE);
        KeLowerIrql(old);
    });
    kernel.StartThread("serial state", [&] { c.cable->Notify(cables::SerialStateNotification(0, 0x01)); });
    kernel.StartThread("closer", [&] {
        ULONG size = sizeof(PortFunctionTable);
        EXPECT_EQ(WdmExportIoctlFunc(c.devnode, PORT_IOCTL_CLOSE, nullptr, 0, nullptr, &size), STATUS_SUCCESS);
    });
    kernel.RunUntilIdle();
    ExpectIdle(c);
    EXPECT_FALSE(c.ext->PortStarted);
    // The close must free what the open allocated, in whatever order the three threads ran; the
    // count goes back to the one taken before the open.
    EXPECT_EQ(kernel.DriverAllocations(true).size(), c.heldBeforeOpen);
    // What went out came from the client in order.
    std::vector<UCHAR> sent = client.Sent();
    // Only a prefix is compared. Bytes the client handed over may belong to a write the close
    // aborted, so Sent can be longer than what reached the cable.
    EXPECT_EQ(c.bus->OutData(), std::vector<UCHAR>(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(c.bus->OutData().size())));
    Finish();
}

INSTANTIATE_TEST_SUITE_P(Seeds, LoopTest, ::testing::ValuesIn(CableSeeds()));

}  // namespace loop_tests
