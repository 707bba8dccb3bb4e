// Class and vendor requests on the wire, the vendor-mode handshake, time-outs and the work-item
// path for callers above passive level.

#include "PortFixture.h"

#include <cstring>
#include <map>

namespace control_tests {

namespace cables = wdm::cables;
using Packet = wdm::SimUsbDevice::SetupPacket;
using Answer = cables::CableBehaviour::VendorAnswer;

// Request types: 0x21 class out, 0xA1 class in, 0x41 vendor out (interface recipient).
constexpr UCHAR kClassOut = 0x21, kClassIn = 0xA1, kVendorOut = 0x41;
// The rate 115200 is 0x0001C200, which goes out low byte first as 00 C2 01 00. The byte vector
// below spells out this same coding, so the two have to be changed together.
const CDC_LINE_CODING kCoding{115200, 0, 0, 8};
// 115200 little-endian, one stop bit, no parity, 8 data bits.
const std::vector<UCHAR> kCodingBytes{0x00, 0xC2, 0x01, 0x00, 0x00, 0x00, 0x08};

// The start is clamped to the size of the log, so a position beyond the end gives an empty list.
// The result is a copy and is not changed by packets logged later.
std::vector<Packet> Tail(const std::vector<Packet>& log, size_t from)
{
    return std::vector<Packet>(log.begin() + static_cast<std::ptrdiff_t>(std::min(from, log.size())), log.end());
}

std::string Describe(const std::vector<Packet>& packets)
{
    std::string out;
    char buf[80];
    for (auto& p : packets) {
        // snprintf cuts a line that would not fit and still terminates it, so the buffer size
        // limits only the message text.
        std::snprintf(buf, sizeof buf, "\n  type %02X request %02X value %04X index %u length %u data %zu", p.requestType,
                      p.request, p.value, p.index, p.length, p.data.size());
        out += buf;
    }
    return out;
}

// --- every request, one table over layouts ------------------------------------------------------

struct RequestCase {
    const char* what;
    cables::Cable (*cable)();
    ULONG type;
    // The order is that of the calls in the test body. A request that the layout does not support
    // is simply left out of the list.
    std::vector<Packet> expected;  // set coding, get coding, lines DTR, lines RTS, break on, break off, vendor
};

// The first row has no break packets because its layout sends none, although the calls are made
// and succeed. In the vendor mode row the list data 3, 3, 1 is the length byte, which counts
// itself, followed by the modes 3 and 1.
const RequestCase kRequestCases[] = {
    {"cdc_acm_line_coding_only",
     [] { return cables::CdcAcm(); },
     0,
     {{kClassOut, 0x20, 0, 0, 7, kCodingBytes},
      {kClassIn, 0x21, 0, 0, 7, {}},
      {kClassOut, 0x22, 1, 0, 0, {}},
      {kClassOut, 0x22, 2, 0, 0, {}}}},
    {"vendor_mode_with_break",
     [] { return cables::VendorMode({3, 1}); },
     0x101,
     {{kClassOut, 0x20, 0, 0, 7, kCodingBytes},
      {kClassIn, 0x21, 0, 0, 7, {}},
      {kClassOut, 0x22, 1, 0, 0, {}},
      {kClassOut, 0x22, 2, 0, 0, {}},
      {kClassOut, 0x23, 0xFFFF, 0, 0, {}},
      {kClassOut, 0x23, 0, 0, 0, {}},
      {kVendorOut, 0x62, 0, 0, 3, {3, 3, 1}},
      {kVendorOut, 0x60, 1, 0, 0, {}},
      {kVendorOut, 0x63, 0, 0, 0, {}}}},
    {"vendor_three_endpoints",
     cables::VendorThreeEndpoints,
     0x200,
     {{kClassOut, 0x20, 0, 0, 7, kCodingBytes},
      {kClassIn, 0x21, 0, 0, 7, {}},
      {kClassOut, 0x22, 1, 0, 0, {}},
      {kClassOut, 0x22, 2, 0, 0, {}}}},
    // Vendor form: DTR is bit 1, RTS bit 0, index 0.
    {"vendor_protocol_4_lines", cables::VendorProtocol4, 0x801, {{kVendorOut, 0x02, 2, 0, 0, {}}, {kVendorOut, 0x02, 1, 0, 0, {}}}},
    {"mobile_direct_line_nothing", cables::MobileDirectLine, 0x2FF, {}},
};

class RequestTest : public PortTest, public ::testing::WithParamInterface<std::tuple<RequestCase, uint64_t>> {};

// Makes the same calls on each layout and compares what reaches the bus. The calls return success
// even where nothing is sent, so only the packet list shows which requests a layout supports.
TEST_P(RequestTest, SendsTheSetupPacketsOfItsCapabilities)
{
    const RequestCase& rc = std::get<0>(GetParam());
    Seed(std::get<1>(GetParam()));
    StartedCable& c = Start(rc.cable(), rc.type);
    // Only packets logged from here on are compared, so requests sent while the cable was started
    // do not matter.
    size_t before = c.bus->ControlLog().size();
    StartInterrupt(c.ext);  // carries the vendor answers

    EXPECT_EQ(SetLineCoding(c.ext, c.ext->CommInterfaceNumber, &kCoding), STATUS_SUCCESS);
    CDC_LINE_CODING got{};
    EXPECT_EQ(GetLineCoding(c.ext, c.ext->CommInterfaceNumber, &got), STATUS_SUCCESS);
    // This holds even for the row that sends nothing at all, so the result has to come from the
    // coding the driver keeps and not from the wire.
    EXPECT_EQ(std::memcmp(&got, &kCoding, sizeof got), 0) << "a later get returns the coding set";
    EXPECT_EQ(SetControlLineState(c.ext, c.ext->CommInterfaceNumber, 1), STATUS_SUCCESS);
    EXPECT_EQ(SetControlLineState(c.ext, c.ext->CommInterfaceNumber, 2), STATUS_SUCCESS);
    EXPECT_EQ(SendBreak(c.ext, c.ext->CommInterfaceNumber, 0xFFFF), STATUS_SUCCESS);
    EXPECT_EQ(SendBreak(c.ext, c.ext->CommInterfaceNumber, 0), STATUS_SUCCESS);
    // Mode requests are made only where the layout has modes; the order is the handshake's own:
    // list, mode, off.
    if (HasVendorModes(c.ext)) {
        EXPECT_EQ(SendModeList(c.ext), STATUS_SUCCESS);
        EXPECT_EQ(SetVendorMode(c.ext, c.ext->WantedMode), STATUS_SUCCESS);
        EXPECT_EQ(VendorModeOff(c.ext), STATUS_SUCCESS);
    }
    std::vector<Packet> sent = Tail(c.bus->ControlLog(), before);
    // Comparing whole lists catches a missing, an extra and a misplaced packet alike.
    EXPECT_EQ(sent, rc.expected) << "sent:" << Describe(sent) << "\nexpected:" << Describe(rc.expected);
    StopInterrupt(c.ext);
    Finish();
}

INSTANTIATE_TEST_SUITE_P(Layouts, RequestTest, ::testing::Combine(::testing::ValuesIn(kRequestCases), ::testing::ValuesIn(CableSeeds())),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).what) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// The cable's 0x0FCE/0x0802 reads the line coding back after every set.
TEST_F(PortTest, LineCodingIsReadBackOnOneModel)
{
    // The last element is the number of extra packets: product 0x0802 sends the set and one get, 2
    // in all, while 0x0803 sends the set alone.
    for (auto [vendor, product, reads] : {std::tuple{0x0FCE, 0x0802, 1}, std::tuple{0x0FCE, 0x0803, 0}}) {
        cables::Cable cable = cables::CdcAcm();
        cable.device = wdm::MakeDeviceDescriptor(2, static_cast<USHORT>(vendor), static_cast<USHORT>(product));
        StartedCable& c = Start(cable, 0);
        size_t before = c.bus->ControlLog().size();
        EXPECT_EQ(SetLineCoding(c.ext, 0, &kCoding), STATUS_SUCCESS);
        std::vector<Packet> sent = Tail(c.bus->ControlLog(), before);
        // An assertion, because the second packet is accessed by index below.
        ASSERT_EQ(sent.size(), 1u + reads) << Describe(sent);
        if (reads) {
            EXPECT_EQ(sent[1], (Packet{kClassIn, 0x21, 0, 0, 7, {}}));
        }
    }
    Finish();
}

// A get that succeeds takes the device's answer; the caller always gets the driver's copy.
TEST_F(PortTest, GetLineCodingTakesTheDevicesAnswer)
{
    StartedCable& c = Start(cables::CdcAcm(), 0);
    // The device's coding is changed behind the driver's back, so the get can only return these
    // values by taking them from the answer. The bytes 80 25 00 00 are 0x2580, or 9600.
    c.cable->lineCoding = {0x80, 0x25, 0x00, 0x00, 2, 1, 7};  // 9600, two stop bits, odd, 7 bits
    CDC_LINE_CODING got{};
    EXPECT_EQ(GetLineCoding(c.ext, 0, &got), STATUS_SUCCESS);
    EXPECT_EQ(got.DteRate, 9600u);
    EXPECT_EQ(got.CharFormat, 2);
    EXPECT_EQ(got.ParityType, 1);
    EXPECT_EQ(got.DataBits, 7);
    // The answer also replaces the driver's copy, so later gets start from it.
    EXPECT_EQ(c.ext->LineCoding.DteRate, 9600u);
    Finish();
}

// --- vendor handshake ---------------------------------------------------------------------------

// The vendor requests on the wire, to the communication interface 0: send mode list carries the
// length byte (descriptor length 5 less 3) and the one mode of the cable; set vendor mode carries
// the mode in wValue.
Packet ModeList(UCHAR mode) { return {kVendorOut, 0x62, 0, 0, 2, {2, mode}}; }
// The request has no data stage. Mode 0 is what the close sends to leave the current mode before
// it turns vendor mode off.
Packet SetMode(UCHAR mode) { return {kVendorOut, 0x60, mode, 0, 0, {}}; }
const Packet kModeOff{kVendorOut, 0x63, 0, 0, 0, {}};

struct HandshakeCase {
    const char* what;
    ULONG type;
    Answer answer;
    NTSTATUS open;
    std::vector<Packet> atOpen;  // vendor requests the open sends
    // After an open that succeeded: the mode set, direct calls at passive level, and the vendor
    // requests of the close.
    UCHAR currentAfterOpen = 0;
    // The status of a mode list sent by a direct call after the open; it stays unused in rows
    // whose open fails, since the test returns before it.
    NTSTATUS modeList = 0;
    NTSTATUS setMode = 0;
    // Accept leaves 1 and HighBits leaves 2; a list that was refused or not answered leaves 0.
    ULONG stateAfterSetMode = 0;
    size_t listsAfterRestart = 0;  // mode lists sent by open plus one more start half
    std::vector<Packet> atClose{};
    // The key is the request code. With 0x60 mapped to Zero the cable accepts the mode list but
    // refuses the mode itself.
    std::map<UCHAR, Answer> answerFor{};  // requests the cable answers otherwise
};

// The cable has to suit its type or it would not configure: 0x121 wants a command channel with
// mode 2, 0x101 wants mode 1 together with the ACM descriptor, and 0x111 wants mode 0x60 and can
// do without ACM.
cables::Cable HandshakeCable(ULONG type)
{
    if (type == 0x121)
        return cables::CommandChannel({2});
    return cables::VendorMode({type == 0x101 ? UCHAR{1} : UCHAR{0x60}}, type == 0x101);
}

constexpr NTSTATUS kRefused = STATUS_DEVICE_BUSY;  // 0x80000011
// Also expected for an answer that is too short, which is treated as if none had come.
constexpr NTSTATUS kNoAnswer = STATUS_UNSUCCESSFUL;

// Modes: 1 for 0x101, 0x60 for 0x111, 2 for 0x121.
const HandshakeCase kHandshakes[] = {
    {"accept_0x101", 0x101, Answer::Accept, STATUS_SUCCESS, {ModeList(1), SetMode(1)}, 1, STATUS_SUCCESS,
     STATUS_SUCCESS, 1, 1, {SetMode(0), kModeOff}},
    {"high_bits_0x101", 0x101, Answer::HighBits, STATUS_SUCCESS, {ModeList(1), SetMode(1)}, 1, STATUS_SUCCESS,
     STATUS_SUCCESS, 2, 1, {SetMode(0), kModeOff}},
    {"zero_0x101_starts_anyway", 0x101, Answer::Zero, STATUS_SUCCESS, {ModeList(1), SetMode(1)}, 0, kRefused, kRefused,
     0, 2, {}},
    {"none_0x101_starts_anyway", 0x101, Answer::None, STATUS_SUCCESS, {ModeList(1), SetMode(1)}, 0, kNoAnswer,
     kNoAnswer, 0, 2, {}},
    {"short_answer_ignored", 0x101, Answer::Short, STATUS_SUCCESS, {ModeList(1), SetMode(1)}, 0, kNoAnswer, kNoAnswer,
     0, 2, {}},
    // The list is taken, setting the mode is refused: no mode is current, so the close only
    // turns vendor mode off.
    {"set_mode_refused_0x101", 0x101, Answer::Accept, STATUS_SUCCESS, {ModeList(1), SetMode(1)}, 0, STATUS_SUCCESS,
     kRefused, 1, 1, {kModeOff}, {{0x60, Answer::Zero}}},
    {"accept_0x111", 0x111, Answer::Accept, STATUS_SUCCESS, {ModeList(0x60), SetMode(0x60)}, 0x60, STATUS_SUCCESS,
     STATUS_SUCCESS, 1, 1, {SetMode(0), kModeOff}},
    {"zero_0x111_starts_anyway", 0x111, Answer::Zero, STATUS_SUCCESS, {ModeList(0x60), SetMode(0x60)}, 0, kRefused,
     kRefused, 0, 2, {}},
    {"none_0x111_starts_anyway", 0x111, Answer::None, STATUS_SUCCESS, {ModeList(0x60), SetMode(0x60)}, 0, kNoAnswer,
     kNoAnswer, 0, 2, {}},
    {"accept_0x121", 0x121, Answer::Accept, STATUS_SUCCESS, {ModeList(2), SetMode(2)}, 2, STATUS_SUCCESS,
     STATUS_SUCCESS, 1, 1, {SetMode(0), kModeOff}},
    {"zero_0x121_fails_open", 0x121, Answer::Zero, kRefused, {ModeList(2), SetMode(2)}},
    {"none_0x121_fails_open", 0x121, Answer::None, kNoAnswer, {ModeList(2), SetMode(2)}},
    // The failed open's close turns off the vendor mode the list switched on.
    {"set_mode_refused_0x121_fails_open", 0x121, Answer::Accept, kRefused, {ModeList(2), SetMode(2), kModeOff}, 0, 0,
     0, 0, 0, {}, {{0x60, Answer::Zero}}},
};

std::vector<Packet> VendorPackets(const std::vector<Packet>& log, size_t from)
{
    std::vector<Packet> out;
    for (auto& p : Tail(log, from)) {
        // The filter drops class requests such as line coding and control lines, which are not
        // part of the handshake being compared.
        if (p.requestType == kVendorOut)
            out.push_back(p);
    }
    return out;
}

class HandshakeTest : public PortTest, public ::testing::WithParamInterface<std::tuple<HandshakeCase, uint64_t>> {};

// Counts over the whole log, including the start and the open; each comparison adds 1 or 0.
size_t CountRequests(const wdm::SimUsbDevice& bus, UCHAR request)
{
    size_t n = 0;
    for (auto& p : bus.ControlLog())
        n += p.requestType == kVendorOut && p.request == request;
    return n;
}

// Opens the port against a cable with a chosen answer, then repeats the parts of the handshake by
// hand and closes. Types 0x101 and 0x111 open even when the cable refuses or stays silent, while
// 0x121 needs the mode and fails the open with the status of the handshake.
TEST_P(HandshakeTest, AnswerDecidesStateAndOpen)
{
    const HandshakeCase& hc = std::get<0>(GetParam());
    Seed(std::get<1>(GetParam()));
    StartedCable& c = Start(HandshakeCable(hc.type), hc.type);
    // The answers are set after the start and before the open, which is the first step that sends
    // the handshake.
    c.cable->vendorAnswer = hc.answer;
    c.cable->vendorAnswerFor = hc.answerFor;
    ClientDouble client;
    ASSERT_EQ(Open(c, client), hc.open);
    std::vector<Packet> sent = VendorPackets(c.bus->ControlLog(), 0);
    EXPECT_EQ(sent, hc.atOpen) << "open sent:" << Describe(sent) << "\nexpected:" << Describe(hc.atOpen);
    if (!NT_SUCCESS(hc.open)) {
        // A failed open leaves the port closed and the client's callbacks unset.
        EXPECT_FALSE(c.ext->PortOpen);
        EXPECT_FALSE(c.ext->PortStarted);
        EXPECT_EQ(c.ext->Client.Context, nullptr);
        EXPECT_EQ(c.ext->Client.Receive, nullptr);
        EXPECT_TRUE(client.CallsOf(ClientDouble::Call::Gone).empty());
        // Whatever the failed open left queued gets its chance to run, so that the idle check does
        // not pass too early.
        kernel.RunUntilIdle();
        ExpectIdle(c);
        Finish();
        return;
    }
    EXPECT_EQ(c.ext->CurrentMode, hc.currentAfterOpen);
    // The open sends the list exactly once, even when the cable refuses it or gives no answer.
    EXPECT_EQ(CountRequests(*c.bus, 0x62), 1u);

    // A start half again: the list goes out again only when the state is still 0.
    StartVendorMode(c.ext);
    EXPECT_EQ(CountRequests(*c.bus, 0x62), hc.listsAfterRestart);

    // Time here is the kernel double's virtual clock, so the wait can be compared exactly and
    // costs no real second.
    LONGLONG t0 = kernel.Now();
    EXPECT_EQ(SendModeList(c.ext), hc.modeList);
    if (hc.modeList == kNoAnswer) {
        EXPECT_EQ(kernel.Now() - t0, 1000 * kMillisecond) << "no answer is given up after 1 virtual second";
    }
    // In the rows where only the mode is refused the list above succeeds and this call fails, yet
    // the state stays at the 1 that the list gave it.
    EXPECT_EQ(SetVendorMode(c.ext, c.ext->WantedMode), hc.setMode);
    EXPECT_EQ(c.ext->VendorModeState, hc.stateAfterSetMode);
    // Packets from the direct calls above are cut off here, so what follows is the close's own
    // work.
    size_t beforeClose = c.bus->ControlLog().size();
    EXPECT_EQ(Close(c), STATUS_SUCCESS);
    sent = VendorPackets(c.bus->ControlLog(), beforeClose);
    EXPECT_EQ(sent, hc.atClose) << "close sent:" << Describe(sent) << "\nexpected:" << Describe(hc.atClose);
    // The close resets both fields whatever the cable answered, so the next open begins with a
    // full handshake.
    EXPECT_EQ(c.ext->CurrentMode, 0);
    EXPECT_EQ(c.ext->VendorModeState, 0u);
    Finish();
}

INSTANTIATE_TEST_SUITE_P(Answers, HandshakeTest, ::testing::Combine(::testing::ValuesIn(kHandshakes), ::testing::ValuesIn(CableSeeds())),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).what) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

// The mode list goes out with its length byte and never past its 16 bytes.
TEST_F(PortTest, ModeListIsBoundedByItsBuffer)
{
    StartedCable& c = Start(cables::VendorMode({1}), 0x101);
    // The port is not opened in this test, so the interrupt pipe that brings the vendor answers
    // has to be started by hand.
    StartInterrupt(c.ext);
    // 2 is the true length for one mode, 16 fills the buffer exactly, and 17 and 255 lie beyond
    // it.
    for (UCHAR length : {UCHAR{2}, UCHAR{16}, UCHAR{17}, UCHAR{255}}) {
        c.ext->ModeList[0] = length;
        EXPECT_EQ(SendModeList(c.ext), STATUS_SUCCESS);
        const Packet& p = c.bus->ControlLog().back();
        EXPECT_EQ(p.length, std::min<USHORT>(length, 16));
        EXPECT_EQ(p.data.size(), std::min<size_t>(length, 16));
        // Only the number of bytes sent is limited, not the length byte itself: with 255 the
        // packet has 16 bytes and its first one is still 255.
        EXPECT_EQ(p.data[0], length);
    }
    StopInterrupt(c.ext);
    Finish();
}

// --- time-outs and refusals ---------------------------------------------------------------------

TEST_F(PortTest, ControlTransferWithoutAnswerIsCancelledAfterFiveSeconds)
{
    StartedCable& c = Start(cables::CdcAcm(), 0);
    // A copy and not a reference, since it has to show what the coding was before the failed set.
    CDC_LINE_CODING old = c.ext->LineCoding;
    c.bus->InjectFault({URB_FUNCTION_CLASS_INTERFACE, -1, wdm::SimUsbDevice::FaultKind::NoAnswer});
    LONGLONG t0 = kernel.Now();
    EXPECT_EQ(SetLineCoding(c.ext, 0, &kCoding), STATUS_IO_TIMEOUT);
    EXPECT_EQ(kernel.Now() - t0, 5000 * kMillisecond);
    // With nothing pending, the bus holds no request that could still complete into memory the
    // caller has given up.
    EXPECT_EQ(c.bus->PendingRequests(), 0u);
    EXPECT_EQ(std::memcmp(&c.ext->LineCoding, &old, sizeof old), 0) << "a failed set keeps the old coding";
    Finish();
}

// A pending stop still lets requests through, while a device that is not started or already
// removed refuses them with STATUS_DELETE_PENDING.
TEST_F(PortTest, RequestsNeedAStartedDevicePendingStopOrNot)
{
    StartedCable& c = Start(cables::CdcAcm(), 0);
    ControlRequest r{URB_FUNCTION_CLASS_INTERFACE, 0x22, 0, 0, 0, nullptr, FALSE};
    c.ext->StopPending = TRUE;
    EXPECT_EQ(SendControlRequest(c.ext, &r), STATUS_SUCCESS);
    // Each flag is put back before the next is changed, so that every refusal has a single cause.
    // The last one is restored for Finish, which needs a normal device.
    c.ext->StopPending = FALSE;
    c.ext->Started = FALSE;
    EXPECT_EQ(SendControlRequest(c.ext, &r), STATUS_DELETE_PENDING);
    c.ext->Started = TRUE;
    c.ext->Removed = TRUE;
    EXPECT_EQ(SendControlRequest(c.ext, &r), STATUS_DELETE_PENDING);
    c.ext->Removed = FALSE;
    // One packet in all: the request under the pending stop went out, and the two refused ones
    // never reached the bus.
    EXPECT_EQ(c.bus->ControlLog().size(), 1u);
    Finish();
}

TEST_F(PortTest, NoMemoryForTheWorkItemCopy)
{
    StartedCable& c = Start(cables::CdcAcm(), 0);
    for (ULONG n : {1u, 2u, 3u}) {  // the record, the data copy, the work item
        kernel.FailAllocation(n);
        // The call has to come from dispatch level, because only there is the request copied for a
        // work item and these allocations made.
        NTSTATUS status = AtDispatch([&] { return SetLineCoding(c.ext, 0, &kCoding); });
        kernel.FailAllocation(0);
        EXPECT_EQ(status, STATUS_INSUFFICIENT_RESOURCES) << "allocation " << n;
    }
    // If a failed attempt had left a work item queued, it would run now and show up in the log
    // checked next.
    kernel.RunUntilIdle();
    EXPECT_TRUE(c.bus->ControlLog().empty());
    Finish();
}

// --- calls above passive level ------------------------------------------------------------------

class DispatchOrderTest : public PortTest, public ::testing::WithParamInterface<uint64_t> {};

// Makes five client calls at dispatch level and checks that their packets appear later in the
// order of the calls, whatever the seed.
TEST_P(DispatchOrderTest, ClientCallsGoThroughWorkItemsInOrder)
{
    Seed(GetParam());
    StartedCable& c = Start(cables::VendorMode({1}), 0x101);
    ClientDouble client;
    ASSERT_EQ(Open(c, client), STATUS_SUCCESS);
    // Anything the open still has queued must be sent before the log position is taken, or it
    // would be counted among the five packets.
    kernel.RunUntilIdle();
    size_t before = c.bus->ControlLog().size();

    CDC_LINE_CODING second{9600, 0, 0, 8};
    std::vector<NTSTATUS> results = AtDispatch([&] {
        // Elements of a braced list are evaluated from left to right, so the calls are certain to
        // be made in the order written.
        return std::vector<NTSTATUS>{table.SetLineCoding(table.Handle, &kCoding), table.SetBreak(table.Handle, TRUE),
                                     table.SetControlLines(table.Handle, 3), table.SetLineCoding(table.Handle, &second),
                                     table.SetBreak(table.Handle, FALSE)};
    });
    EXPECT_EQ(results, std::vector<NTSTATUS>(5, STATUS_PENDING));
    EXPECT_EQ(c.bus->ControlLog().size(), before) << "nothing is sent from the caller's context";
    kernel.RunUntilIdle();
    // The two line codings are queued together and carry different bytes, so a shared buffer would
    // show up as the same rate twice. Break on is value 0xFFFF, break off is 0, and 3 raises both
    // control lines.
    std::vector<Packet> expected{{kClassOut, 0x20, 0, 0, 7, kCodingBytes},
                                 {kClassOut, 0x23, 0xFFFF, 0, 0, {}},
                                 {kClassOut, 0x22, 3, 0, 0, {}},
                                 {kClassOut, 0x20, 0, 0, 7, {0x80, 0x25, 0, 0, 0, 0, 8}},
                                 {kClassOut, 0x23, 0, 0, 0, {}}};
    std::vector<Packet> sent = Tail(c.bus->ControlLog(), before);
    EXPECT_EQ(sent, expected) << Describe(sent);
    // The later of the two codings has to remain, which also confirms that the work ran in order.
    EXPECT_EQ(c.ext->LineCoding.DteRate, 9600u);
    EXPECT_EQ(c.ext->ControlLines, 3);
    Finish();
}

INSTANTIATE_TEST_SUITE_P(Seeds, DispatchOrderTest, ::testing::ValuesIn(CableSeeds()));

}  // namespace control_tests
