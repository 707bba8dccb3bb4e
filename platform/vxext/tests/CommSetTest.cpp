// Shared communication settings, tool support and the shipped phone model list.
#include "PhoneTestSupport.h"

#include "vxext/PhoneSpecList.h"

namespace {

class CommSet : public PhoneFolders {
protected:
    // The four sections differ on purpose: a Tools list with a blank after a comma, an empty Tools
    // value, no Tools key, and a section whose name matches no known model.
    void ShipSpecList() {
        WriteProgramFile("PhoneSpecList.ini",
                         "[Motorola_V60]\nTools=7, 3,0\nCarrier=au\nCarrierMail=1\n"
                         "[Nokia_6230]\nTools=\nCarrier=DoCoMo\nImageFormats=10\nWidth=128\nHeight=128\n"
                         "[Nokia_3310]\nCarrier=J-PHONE\n"
                         "[NoSuchModel]\nTools=7\n");
    }
};

TEST_F(CommSet, SettingsRoundTripThroughTheSharedFile) {
    CCommSet set;
    set.SetDeviceType(CE_DEVICE_BLUETOOTH);
    set.SetCOMPort(4);
    set.SetPHONEID(15001);
    set.SetBTDevInfo({"My phone", "00:11:22:33:44:55", 6});
    ASSERT_TRUE(set.SaveProfileSettings());
    // A second object does the reading, so the values must have travelled through the saved file
    // and cannot be left over in the first one.
    CCommSet other;
    EXPECT_EQ(other.GetDeviceType(), CE_DEVICE_BLUETOOTH);
    EXPECT_EQ(other.GetCOMPort(), 4);
    EXPECT_EQ(other.GetPHONEID(), 15001);
    EXPECT_EQ(other.GetModelKey(), "Nokia_1100");
    CBTDeviceInfo bt;
    ASSERT_TRUE(other.GetBTDevInfo(&bt));
    EXPECT_EQ(bt.address, "00:11:22:33:44:55");
    EXPECT_EQ(bt.port, 6);
    // SaveProfileSettings is not called after this change; newly built objects must report -1 for
    // the Bluetooth port while the ordinary COM port stays 4.
    other.SetBTCOMPort(-1, 1);
    EXPECT_EQ(CCommSet().GetBTCOMPort(), -1);
    EXPECT_EQ(CCommSet().GetCOMPort(), 4);
}

struct ToolCase {
    int phoneId;
    int tool;
    bool supported;
};

class CommSetToolSupport : public CommSet, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(CommSetToolSupport, FromTheShippedList) {
    ShipSpecList();
    const auto& c = GetParam();
    SetModel(c.phoneId);
    EXPECT_EQ(CCommSet().IsToolSupported(c.tool), c.supported);
}

// Id 14010 is the Motorola_V60 section, whose list "7, 3,0" admits 7, 3 and 0 but not 5. An empty
// Tools value differs from a missing one: the first refuses tool 7, the second allows tool 5. Ids
// 103 and 1 are refused without having a section, while id 0 allows tool 7.
INSTANTIATE_TEST_SUITE_P(Models, CommSetToolSupport,
                         ::testing::Values(ToolCase{14010, 7, true}, ToolCase{14010, 3, true},
                                           ToolCase{14010, 0, true}, ToolCase{14010, 5, false},
                                           ToolCase{15066, 7, false},   // Nokia_6230: empty list
                                           ToolCase{15027, 5, true},    // Nokia_3310: no Tools value
                                           ToolCase{17001, 6, true},    // no row: every tool
                                           ToolCase{103, 7, false},     // pseudo-model
                                           ToolCase{1, 5, false}, ToolCase{0, 7, true}));

// ShipSpecList is not called here, so tool 5, which the shipped list refuses for 14010, is
// allowed.
TEST_F(CommSet, WithoutAListEveryPhoneSupportsEveryTool) {
    SetModel(14010);
    EXPECT_TRUE(CCommSet().IsToolSupported(5));
}

TEST_F(CommSet, SpecListFindsRowsOfKnownModelsOnly) {
    ShipSpecList();
    CPhoneSpecList list(nullptr, 1);
    // Four sections are written but NoSuchModel is not counted, which leaves three.
    EXPECT_EQ(list.GetCount(), 3u);
    const CPhoneSpec* v60 = list.FindPhoneSpec(14010);
    ASSERT_NE(v60, nullptr);
    EXPECT_EQ(v60->carrierMail, 1);
    const CPhoneSpec* n6230 = list.FindPhoneSpecEx(15066, 1);
    ASSERT_NE(n6230, nullptr);
    EXPECT_EQ(n6230->imageFormats, 10);
    EXPECT_EQ(n6230->width, 128);
    // An id without a section gives null, so a caller has to test the result before reading a
    // field.
    EXPECT_EQ(list.FindPhoneSpec(0), nullptr);
    EXPECT_EQ(list.FindPhoneSpec(17001), nullptr);
}

struct CarrierCase {
    int phoneId;
    int type;
};

class CommSetCarrierPictographs : public CommSet, public ::testing::WithParamInterface<CarrierCase> {};

// The Carrier value of the model's section decides the type: DoCoMo gives 1, au gives 2 and
// J-PHONE gives 3. Ids 17001 and 0 have no section and give 0.
TEST_P(CommSetCarrierPictographs, SetByCarrierName) {
    ShipSpecList();
    SetModel(GetParam().phoneId);
    CTestPhone phone;
    EXPECT_EQ(phone.GetSpecCharTypeByCarrierName(), GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(Models, CommSetCarrierPictographs,
                         ::testing::Values(CarrierCase{15066, 1}, CarrierCase{14010, 2}, CarrierCase{15027, 3},
                                           CarrierCase{17001, 0}, CarrierCase{0, 0}));

} // namespace
