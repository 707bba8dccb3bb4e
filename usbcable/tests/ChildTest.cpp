// The child device node: its hardware id, its COM number and the values written on it.

#include "PortFixture.h"

#include <cstring>

namespace child_tests {

namespace cables = wdm::cables;
using Tree = wdm::DevnodeTree;

const std::string kOwnId = "USB\\VID_0FCE&PID_0802\\0";  // the node GiveDevnode makes for the first cable
// The own nodes that the tests add carry this string as their "Driver" value, and the "NTMPDriver"
// text is stored in the class key of the same name, so both uses must keep one spelling.
const std::string kDriverKey = "Ports\\0000";
// Text returns this for a value that is not there, so a missing value and one stored with no bytes
// compare differently.
const std::string kAbsent = "<absent>";

// The ids set here must agree with kOwnId and with the Vid_0fce&Pid_0802 part of the child ids
// expected below; interfaces and endpoints stay those of the plain CDC-ACM cable.
wdm::cables::Cable Cable0802()
{
    wdm::cables::Cable cable = cables::CdcAcm();
    cable.device = wdm::MakeDeviceDescriptor(0x02, 0x0FCE, 0x0802);
    return cable;
}

// A value's bytes exactly as written.
std::string Text(DEVNODE node, const std::string& name)
{
    // The bytes are taken by length and not up to a zero, so a stored terminator counts: "COM9"
    // written with SetText reads back as 5 bytes.
    const wdm::RegistryKey::Value* v = Tree::Value(node, name);
    return v ? std::string(v->data.begin(), v->data.end()) : kAbsent;
}

class ChildTest : public PortTest {
protected:
    // Nodes other devices hold before the cable is started, each with its "PortName".
    void OtherPorts(const std::vector<std::string>& names)
    {
        // The index becomes the instance part of the id, so the nodes stay distinct whatever their
        // port names are.
        for (size_t i = 0; i < names.size(); ++i) {
            DEVNODE n = Tree::Add(Tree::Root(), "SERENUM\\OTHER\\" + std::to_string(i));
            Tree::SetText(n, "PortName", names[i]);
        }
    }
    // The hook is where a test lays down the registry values and nodes that the start has to find.
    StartedCable& StartChild(ULONG type, const std::function<void(wdm::SimUsbDevice&)>& before = {})
    {
        return Start(Cable0802(), type, 0x81, before, true);
    }
    static DEVNODE Own() { return Tree::Find(kOwnId); }
};

// --- hardware id ---------------------------------------------------------------------------------

struct IdCase {
    const char* what;
    ULONG type;
    // Unset means that no value is created, while an empty string is stored as a value; the port
    // and empty_child_id_builds_one rows expect the same child id from both.
    std::optional<std::u16string> childId;  // "ChildID" in the device key
    const char* expected;                   // the child's device id; null: no child
};

// Without a "ChildID" the id ends in a word for the type: 0x12 gives PORT, 0x00 MODEM, 0x420 AT,
// 0x13 OBEX, and 0x8FE leaves nothing after the last ampersand. The final 0 is the instance of the
// own node. A comma, a tab or Japanese text in the value gives no child, with no fallback to a
// built id.
const IdCase kIdCases[] = {
    {"port", 0x12, {}, "BRNPORT\\Vid_0fce&Pid_0802&PORT\\0"},
    {"modem", 0x00, {}, "BRNPORT\\Vid_0fce&Pid_0802&MODEM\\0"},
    {"at", 0x420, {}, "BRNPORT\\Vid_0fce&Pid_0802&AT\\0"},
    {"obex", 0x13, {}, "BRNPORT\\Vid_0fce&Pid_0802&OBEX\\0"},
    {"ampersand_alone", 0x8FE, {}, "BRNPORT\\Vid_0fce&Pid_0802&\\0"},
    {"child_id", 0x12, u"VXCABLE\\SERIAL", "VXCABLE\\SERIAL\\0"},
    {"empty_child_id_builds_one", 0x12, u"", "BRNPORT\\Vid_0fce&Pid_0802&PORT\\0"},
    {"child_id_with_comma", 0x12, u"VXCABLE\\A,B", nullptr},
    {"child_id_with_tab", 0x12, u"VXCABLE\\A\tB", nullptr},
    {"child_id_japanese", 0x12, u"VXCABLE\\\u30DD\u30FC\u30C8", nullptr},
    {"child_id_longest", 0x12, std::u16string(256, u'A'), nullptr},  // checked below by length
};

class ChildIdTest : public ChildTest, public ::testing::WithParamInterface<IdCase> {};

// A refused id must leave both the extension and the tree without a child; an accepted one must
// give a node with exactly that id directly below the own node.
TEST_P(ChildIdTest, HardwareIdNamesTheChild)
{
    const IdCase& ic = GetParam();
    StartedCable& c = StartChild(ic.type, [&](wdm::SimUsbDevice& bus) {
        if (ic.childId)
            kernel.CreateDeviceKey(bus.Pdo()).SetString(u"ChildID", *ic.childId);
    });
    // Success is expected in the rows without a child too: a child id that is turned down does not
    // stop the cable from starting.
    EXPECT_EQ(c.startStatus, STATUS_SUCCESS);
    // From here on an empty string stands for no child, which works because no row expects an
    // empty id.
    std::string expected = ic.expected ? ic.expected : "";
    // This row has null in the table and gets its id here; without the override it would land in
    // the branch for no child.
    if (ic.childId && ic.childId->size() == 256)
        expected = std::string(256, 'A') + "\\0";  // 258 characters: still a device id
    if (expected.empty()) {
        EXPECT_EQ(c.ext->ChildDevnode, nullptr);
        DEVNODE child = nullptr;
        EXPECT_NE(CM_Get_Child(&child, Own(), 0), CR_SUCCESS) << "no child node at all";
    } else {
        ASSERT_NE(c.ext->ChildDevnode, nullptr);
        EXPECT_EQ(Tree::DeviceId(c.ext->ChildDevnode), expected);
        DEVNODE parent = nullptr;
        EXPECT_EQ(CM_Get_Parent(&parent, c.ext->ChildDevnode, 0), CR_SUCCESS);
        EXPECT_EQ(parent, Own());
    }
    Finish();
}

INSTANTIATE_TEST_SUITE_P(Ids, ChildIdTest, ::testing::ValuesIn(kIdCases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(ChildTest, DeviceIdLongerThan259CharactersMeansNoChild)
{
    // An own node with a long instance, found before the one the fixture adds.
    StartedCable& c = StartChild(0x12, [&](wdm::SimUsbDevice& bus) {
        kernel.CreateDeviceKey(bus.Pdo()).SetString(u"ChildID", std::u16string(250, u'B'));
        DEVNODE own = Tree::Add(Tree::Root(), "USB\\LONG\\" + std::string(9, '7'));  // 250 + 1 + 9 = 260
        // The driver key ties the added node to the started device, so its instance of nine sevens
        // is the one joined to the "ChildID".
        Tree::SetText(own, "Driver", kDriverKey);
    });
    EXPECT_EQ(c.startStatus, STATUS_SUCCESS);
    EXPECT_EQ(c.ext->ChildDevnode, nullptr);
    // An id cut to 259 characters would end in eight sevens, 250 + 1 + 8, so a child made under a
    // shortened id would be found by this name.
    EXPECT_EQ(Tree::Find(std::string(250, 'B') + "\\" + std::string(8, '7')), nullptr) << "not a cut id either";
    Finish();
}

// --- COM number ----------------------------------------------------------------------------------

struct ComCase {
    const char* what;
    std::vector<std::string> others;  // "PortName" of other nodes
    const char* previous;             // the child's "PortName" from an earlier system start; null: none
    const char* expected;             // null: no number, nothing written
};

// The COM256 row shows that 255 is the highest number a child may keep, so these nodes leave no
// number free.
std::vector<std::string> AllPorts()
{
    std::vector<std::string> all;
    for (int n = 1; n <= 255; ++n)
        all.push_back("COM" + std::to_string(n));
    return all;
}

// A fresh number is the lowest free one from 3 up: with COM3 and COM4 held it is COM5. A number
// from before is kept, even COM1 or a lower-case com7, unless another node holds it or it is above
// 255. COM4294967299 is 2 to the 32nd plus 3; cut to 32 bits it would read as 3 and wrongly block
// COM3.
const ComCase kComCases[] = {
    {"lowest_free_from_three", {"COM3", "COM4"}, nullptr, "COM5"},
    {"com1_and_2_never_afresh", {}, nullptr, "COM3"},
    {"previous_lower_case_kept", {"COM3"}, "com7", "COM7"},
    {"previous_com1_kept", {}, "COM1", "COM1"},
    {"previous_in_use_replaced", {"COM7"}, "COM7", "COM3"},
    {"other_in_lower_case_not_counted", {"com3"}, nullptr, "COM3"},
    {"four_digits_are_above_255", {"COM0003"}, nullptr, "COM3"},
    {"no_overflow_into_a_small_number", {"COM4294967299"}, nullptr, "COM3"},
    {"previous_above_255_not_kept", {}, "COM256", "COM3"},
    {"all_used_previous_kept", AllPorts(), "COM9", "COM9"},
    {"all_used_none_before", AllPorts(), nullptr, nullptr},
};

class ComNumberTest : public ChildTest, public ::testing::WithParamInterface<ComCase> {};

TEST_P(ComNumberTest, ChoosesThePortNumber)
{
    const ComCase& cc = GetParam();
    const std::string childId = "BRNPORT\\Vid_0fce&Pid_0802&PORT\\0";
    OtherPorts(cc.others);
    // The text is stored under the child's id before the start makes the node, so the driver meets
    // it as a leftover value.
    if (cc.previous)
        Tree::SetEnumText(childId, "PortName", cc.previous);
    StartedCable& c = StartChild(0x12);
    EXPECT_EQ(c.startStatus, STATUS_SUCCESS);
    DEVNODE child = Tree::Find(childId);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(c.ext->ChildDevnode, child);
    if (cc.expected) {
        EXPECT_EQ(Text(child, "PortName"), cc.expected);
        // The offset skips the letters "COM", so "COM5" is compared as 5.
        EXPECT_EQ(c.ext->ComNumber, std::stoul(cc.expected + 3));
    } else {
        // Zero means that the child has no number; the node itself was still made, as asserted
        // above.
        EXPECT_EQ(c.ext->ComNumber, 0u);
        EXPECT_TRUE(Tree::ValueNames(child).empty()) << "nothing written";
        // Nor later, when the system asks for the device's relations.
        EXPECT_EQ(pnp->SendPnp(c.bus->Pdo(), IRP_MN_QUERY_DEVICE_RELATIONS), STATUS_NOT_SUPPORTED);
        EXPECT_EQ(Text(child, "FriendlyName"), kAbsent);
    }
    Finish();
}

INSTANTIATE_TEST_SUITE_P(Numbers, ComNumberTest, ::testing::ValuesIn(kComCases),
                         [](const auto& info) { return std::string(info.param.what); });

// --- values on the child --------------------------------------------------------------------------

struct DescriptionCase {
    const char* what;
    std::string ownDescription;    // empty: none
    std::string childDescription;  // empty: none
    std::string expected;          // the child's "DeviceDesc" afterwards; empty: none
};

// The literals are split because a hex escape swallows all hex digits after it: unsplit, \x83
// followed by A would be read as one escape. The copied text is expected without a terminator,
// while a description the child already had keeps the one it was stored with, 10 letters and a
// zero.
const DescriptionCase kDescriptionCases[] = {
    {"copied_from_own_node", "USB Serial", "", "USB Serial"},
    // Left as it was stored, terminator included.
    {"child_keeps_its_own", "USB Serial", "Phone Port", std::string("Phone Port", 11)},
    // "USB serial" in katakana, as CP932 bytes.
    {"japanese_bytes_pass_through", "USB\x83" "V\x83\x8a\x83" "A\x83\x8b", "", "USB\x83" "V\x83\x8a\x83" "A\x83\x8b"},
    {"none_anywhere", "", "", ""},
};

class ChildValuesTest : public ChildTest, public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(ChildValuesTest, WritesThePortAndItsNames)
{
    const DescriptionCase& dc = GetParam();
    // Instance 7 belongs to the own node added in the hook, while the fixture's node has 0, so
    // this id also tells which of the two was used.
    const std::string childId = "BRNPORT\\Vid_0fce&Pid_0802&PORT\\7";
    OtherPorts({"COM3", "COM4"});
    if (!dc.childDescription.empty())
        Tree::SetEnumText(childId, "DeviceDesc", dc.childDescription);
    Tree::SetClassText(kDriverKey, "NTMPDriver", "VXCBLPRT.VXD");
    StartedCable& c = StartChild(0x12, [&](wdm::SimUsbDevice&) {
        // The fixture's own node takes "USB Serial"; this one is found first and wins.
        DEVNODE own = Tree::Add(Tree::Root(), "USB\\VID_0FCE&PID_0802\\7");
        Tree::SetText(own, "Driver", kDriverKey);
        if (!dc.ownDescription.empty())
            Tree::SetText(own, "DeviceDesc", dc.ownDescription);
    });
    ASSERT_EQ(c.startStatus, STATUS_SUCCESS);
    DEVNODE child = Tree::Find(childId);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(Text(child, "PortName"), "COM5");  // no terminator
    EXPECT_EQ(Text(child, "DeviceDesc"), dc.expected.empty() ? kAbsent : dc.expected);
    // c_str() stops at the first zero, so the 11 stored bytes of "Phone Port" give "Phone Port
    // (COM5)" without a zero in the middle. With no description there is nothing to build the name
    // from.
    std::string friendly = kPortKind == 0x02 || dc.expected.empty() ? kAbsent : std::string(dc.expected.c_str()) + " (COM5)";
    EXPECT_EQ(Text(child, "FriendlyName"), friendly);
    std::u16string name = NameOf(c.fdo);
    const wdm::RegistryKey::Value* device = Tree::Value(child, "MyDeviceName");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->type, REG_BINARY);
    EXPECT_EQ(device->data.size(), name.size() * 2) << "UTF-16 without terminator";
    EXPECT_EQ(std::memcmp(device->data.data(), name.data(), device->data.size()), 0);
    EXPECT_EQ(Text(child, "WdmModule"), std::string("VXCBLPRT.VXD", 13)) << "with the length its query gave";
    Finish();
}

INSTANTIATE_TEST_SUITE_P(Descriptions, ChildValuesTest, ::testing::ValuesIn(kDescriptionCases),
                         [](const auto& info) { return std::string(info.param.what); });

// No other node holds a port, so the number is 3. The class value is set in both builds, so
// kPortKind alone decides whether the name is expected.
TEST_F(ChildTest, FriendlyNameInThePortBuildOnly)
{
    Tree::SetClassText(kDriverKey, "NTMPDriver", "VXCBLPRT.VXD");
    StartedCable& c = StartChild(0x12);
    ASSERT_NE(c.ext->ChildDevnode, nullptr);
    std::string expected = kPortKind == 0x12 ? "USB Serial (COM3)" : kAbsent;
    EXPECT_EQ(Text(c.ext->ChildDevnode, "FriendlyName"), expected);
    Finish();
}

// The child's id is already taken below the own node. The start must then add no value, must not
// replace COM9 although COM3 is free, and leaves the extension's child pointer null.
TEST_F(ChildTest, ExistingChildIsLeftAsItIs)
{
    const std::string childId = "BRNPORT\\Vid_0fce&Pid_0802&PORT\\0";
    StartedCable& c = StartChild(0x12, [&](wdm::SimUsbDevice&) {
        DEVNODE own = Tree::Add(Tree::Root(), kOwnId);
        DEVNODE child = Tree::Add(own, childId);
        Tree::SetText(child, "PortName", "COM9");
    });
    EXPECT_EQ(c.startStatus, STATUS_SUCCESS);
    DEVNODE child = Tree::Find(childId);
    EXPECT_EQ(Tree::ValueNames(child), std::vector<std::string>{"PortName"});
    EXPECT_EQ(Text(child, "PortName"), std::string("COM9", 5));
    EXPECT_EQ(c.ext->ChildDevnode, nullptr);
    Finish();
}

TEST_F(ChildTest, ChildIsMadeOnceAcrossPowerCycles)
{
    StartedCable& c = StartChild(0x12);
    DEVNODE child = c.ext->ChildDevnode;
    ASSERT_NE(child, nullptr);
    POWER_STATE d3;
    d3.DeviceState = PowerDeviceD3;
    POWER_STATE d0;
    d0.DeviceState = PowerDeviceD0;
    EXPECT_EQ(pnp->SendSetPower(c.bus->Pdo(), DevicePowerState, d3), STATUS_SUCCESS);
    EXPECT_EQ(pnp->SendSetPower(c.bus->Pdo(), DevicePowerState, d0), STATUS_SUCCESS);
    // Work left over from the power changes has to run before the checks, or a second child made
    // late would go unseen.
    kernel.RunUntilIdle();
    EXPECT_EQ(c.ext->ChildDevnode, child);
    EXPECT_EQ(c.ext->ComNumber, 3u);
    Finish();
}

}  // namespace child_tests
