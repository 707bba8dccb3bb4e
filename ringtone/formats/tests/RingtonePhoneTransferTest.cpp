// Melodies to and from the simulated phone: ready-made files, reading, erasing, failures.
#include "RingtoneTestSupport.h"

#include "ringtone/MelodyCommOperator.h"

#include "engine/SimMelodyStore.h"
#include "ui/ControlId.h"
#include "vxext/PhoneCommDlg.h"

#include <QtCore/QEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>

#include <algorithm>

namespace {

using rttest::PhoneFolders;

// Records the message of every communication progress box that is shown.
class ProgressWatcher : public QObject {
public:
    // Installed on the application object, the filter sees the Show event of boxes the phone code
    // creates by itself, to which a test has no pointer. It needs a running QApplication.
    ProgressWatcher() { qApp->installEventFilter(this); }
    ~ProgressWatcher() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* obj, QEvent* event) override {
        auto* dlg = qobject_cast<QDialog*>(obj);
        // The label is read at the moment of the Show event, so a text set later in the same box
        // is not recorded, and a box shown twice counts twice.
        if (event->type() == QEvent::Show && dlg && GetControlId(dlg) == CCommProgressDlg::c_nIdDialog)
            if (auto* label = FindControl<QLabel>(dlg, CCommProgressDlg::c_nIdMessage))
                shown.push_back(label->text().toStdString());
        // False passes the event on; true would swallow it, and the dialog would miss its own Show
        // event.
        return false;
    }
    std::vector<std::string> shown;
};

class RingtoneTransfer : public PhoneFolders {
protected:
    // Loads the list file anew at each call, so a test sees what is really stored and not what a
    // phone object remembers. The load has to succeed for a phone that was not written to as well,
    // since DeclinedMessageBeforeWritesNothing calls this too.
    std::vector<SimMelody> Stored() {
        std::vector<SimMelody> list;
        EXPECT_TRUE(LoadSimMelodies(SimMelodyListPath(kKey), list));
        return list;
    }
    bool Asked(const std::string& text) const {
        const auto texts = m_boxes.Texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    bool ShowedError(int code) const {
        // Code 61 gives "(Error code: 61)". With the opening words in the tail, a box that ends in
        // "161)" does not match.
        const std::string tail = "(Error code: " + std::to_string(code) + ")";
        // The length is compared first: for a text shorter than the tail the subtraction would
        // wrap round to a huge position and compare() would throw.
        for (const auto& t : m_boxes.Texts())
            if (t.size() >= tail.size() && t.compare(t.size() - tail.size(), tail.size(), tail) == 0)
                return true;
        return false;
    }
    // The zero in the fifth place would cut the data to four bytes if any step handled it as a C
    // string; 0xFF and 0x80 would show a mix-up of signed and unsigned bytes.
    const std::vector<uint8_t> m_data{0x4D, 0x4D, 0x4D, 0x44, 0x00, 0xFF, 0x80};
};

TEST_F(RingtoneTransfer, ReadyMadeFileArrivesAsItIs) {
    CRingtonePhone phone;
    CRingtonePhoneInfo* info = phone.GetCurRingtoneInfo();
    ASSERT_EQ(info->CanSet, 0);  // no capability check
    // The write takes its format from this field, not from an argument, so it is set before the
    // call.
    info->MelodyFormat = 6;
    ProgressWatcher progress;
    const std::string title = "My Song \x83\x65\x83\x58\x83\x67";  // capitals and double-byte text kept
    ASSERT_TRUE(phone.WriteRingtoneFile(m_data.data(), m_data.size(), title, "The Artist"));
    // Asserted, not just expected, because the next line reads the first element.
    ASSERT_EQ(progress.shown.size(), 1u);
    // The box shows converted text: 83 65, 83 58 and 83 67 in Shift_JIS are U+30C6, U+30B9 and
    // U+30C8. The stored title below has to keep the original bytes.
    EXPECT_EQ(progress.shown[0], "Reading My Song \u30C6\u30B9\u30C8\nPlease wait...");

    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].format, 6);
    EXPECT_EQ(stored[0].title, title);
    EXPECT_EQ(stored[0].artist, "The Artist");
    EXPECT_EQ(stored[0].data, m_data);
    EXPECT_TRUE(Asked(info->MsgBeforeWriting()));
    EXPECT_TRUE(Asked(info->MsgAfterWriting()));

    // The way back: the melody is read through the phone, not from the list file, and must equal
    // what was written in all four fields.
    RingtoneMelody read;
    ASSERT_TRUE(phone.ReadMelody(read));
    EXPECT_EQ(read.format, 6);
    EXPECT_EQ(read.bytes, m_data);
    EXPECT_EQ(read.title, title);
    EXPECT_EQ(read.artist, "The Artist");
}

TEST_F(RingtoneTransfer, ReadingGivesTheLatestAndEraseEmptiesThePhone) {
    CRingtonePhone phone;
    // Differs from m_data in length and content, so a read that returned the older melody would
    // fail on the bytes as well as on the title.
    const std::vector<uint8_t> second{1, 2};
    ASSERT_TRUE(phone.WriteRingtoneFile(m_data.data(), m_data.size(), "one", ""));
    ASSERT_TRUE(phone.WriteRingtoneFile(second.data(), second.size(), "two", ""));
    RingtoneMelody read;
    ASSERT_TRUE(phone.ReadMelody(read));
    EXPECT_EQ(read.title, "two");
    EXPECT_EQ(read.bytes, second);

    ASSERT_TRUE(phone.EraseAllMelodies());
    EXPECT_TRUE(Stored().empty());
    RingtoneMelody none;
    // A marker: a read that fails must leave the caller's melody as it was.
    none.title = "kept";
    EXPECT_FALSE(phone.ReadMelody(none));
    EXPECT_EQ(none.title, "kept");
    EXPECT_TRUE(ShowedError(CE_ERR_NOT_FOUND));
}

TEST_F(RingtoneTransfer, LongTextsAreCutOnACharacterBoundary) {
    CRingtonePhone phone;
    // The field takes 255 bytes. The 254 letters fill all but one, and the two-byte character
    // would need bytes 255 and 256; half of it must not stay behind, so the title ends at 254.
    const std::string title = std::string(254, 'a') + "\x83\x65" + "tail";  // a character across byte 255
    // With single-byte text the same limit cuts at exactly 255.
    const std::string artist(300, 'b');
    ASSERT_TRUE(phone.WriteRingtoneFile(m_data.data(), m_data.size(), title, artist));
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].title, std::string(254, 'a'));
    EXPECT_EQ(stored[0].artist, std::string(255, 'b'));
}

TEST_F(RingtoneTransfer, DeclinedMessageBeforeWritesNothing) {
    CRingtonePhone phone;
    // The queued answer goes to the first box that comes up, the message before writing. Cancel
    // there has to end the call before the store is touched.
    m_boxes.Queue(IDCANCEL);
    EXPECT_FALSE(phone.WriteRingtoneFile(m_data.data(), m_data.size(), "t", "a"));
    EXPECT_TRUE(Stored().empty());
}

enum class Op { write, read, erase };

// Code and shown are equal when the engine call itself fails; they differ for a missing entry
// point, where code is 0 and the message carries CE_ERR_NO_ENTRY.
struct FailureCase {
    const char* name;
    Op op;
    const char* entry;
    int code;      // 0: the entry point is missing
    int shown;     // error code in the message
    int stored;    // melodies on the phone afterwards (one was there before)
};

// RingtoneTransfer already is a gtest fixture, so just the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TransferFailure : public RingtoneTransfer, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TransferFailure, ShowsTheEnginesErrorCode) {
    const FailureCase& c = GetParam();
    {
        // Written while the engine still works, which gives the one melody that the stored counts
        // start from.
        CRingtonePhone before;
        ASSERT_TRUE(before.WriteRingtoneFile(m_data.data(), m_data.size(), "first", ""));
    }
    // Set after the first write, which would otherwise fail too.
    if (c.code)
        SetFailure(c.entry, c.code);
    else
        SetMissing({c.entry});
    CRingtonePhone phone;
    // The first write has shown boxes already, so the count below is taken relative to this.
    const size_t asked = m_boxes.Texts().size();
    RingtoneMelody read;
    bool ok = c.op == Op::write ? phone.WriteRingtoneFile(m_data.data(), m_data.size(), "second", "")
              : c.op == Op::read ? phone.ReadMelody(read)
                                 : phone.EraseAllMelodies();
    EXPECT_FALSE(ok);
    EXPECT_TRUE(ShowedError(c.shown));
    EXPECT_EQ(m_boxes.Texts().size(), asked + 2);  // the message before, then the error only
    // A failing restart comes after the change is made: the write leaves 1 + 1 = 2 melodies and
    // the erase 0, although both calls return false. When the operation's own entry fails, the 1
    // stays.
    EXPECT_EQ(int(Stored().size()), c.stored);
}

// Each failing call has a code of its own, so a message with the right number can't stem from
// another entry point.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransferFailure,
    ::testing::Values(FailureCase{"SetFails", Op::write, "CE_CmSetMelody", 61, 61, 1},
                      FailureCase{"GetFails", Op::read, "CE_CmGetMelody", 62, 62, 1},
                      FailureCase{"EraseFails", Op::erase, "CE_CmEraseAllMelodies", 63, 63, 1},
                      FailureCase{"WriteGivesTheRestartsResult", Op::write, "CE_Restart", 42, 42, 2},
                      FailureCase{"EraseGivesTheRestartsResult", Op::erase, "CE_Restart", 43, 43, 0},
                      FailureCase{"SetMissing", Op::write, "CE_CmSetMelody", 0, CE_ERR_NO_ENTRY, 1},
                      FailureCase{"GetMissing", Op::read, "CE_CmGetMelody", 0, CE_ERR_NO_ENTRY, 1},
                      FailureCase{"EraseMissing", Op::erase, "CE_CmEraseAllMelodies", 0, CE_ERR_NO_ENTRY, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RingtoneTransfer, NullDataWithASizeIsRefused) {
    CRingtonePhone phone;
    // Refused before the message that precedes a write, hence no box at all. Null with size 0 is a
    // valid empty melody and is stored.
    EXPECT_FALSE(phone.WriteRingtoneFile(nullptr, 4, "t", "a"));
    EXPECT_TRUE(m_boxes.Texts().empty());
    EXPECT_TRUE(phone.WriteRingtoneFile(nullptr, 0, "empty", ""));
    ASSERT_EQ(Stored().size(), 1u);
    EXPECT_TRUE(Stored()[0].data.empty());
}

// A record an engine filled is copied only when its size and pointer make sense.
struct RecordCase {
    const char* name;
    int32_t size;
    bool nullData;
    bool taken;
};

class MelodyRecordTaken : public ::testing::TestWithParam<RecordCase> {};

TEST_P(MelodyRecordTaken, OnlyWithASaneSizeAndPointer) {
    const RecordCase& c = GetParam();
    // One byte more than the limit, 16777217 in all, so that the AboveSixteenMiB row points at
    // memory that really exists and is refused for its size alone. Static, so the rows share one
    // buffer.
    static std::vector<uint8_t> big((16 << 20) + 1, 0x5A);
    MelodyRecord r{};
    r.nFormat = 1010;
    std::memset(r.szTitle, 'T', sizeof r.szTitle);  // no terminator: read within the field
    std::strcpy(r.szArtist, "A");
    r.nDataSize = c.size;
    r.pData = c.nullData ? nullptr : big.data();
    CMelodyCommOperator op(CE_DEVICE_CABLE, nullptr, nullptr);
    // Known contents to start with: a refused record must leave format, title and bytes as they
    // are here.
    op.SetData(6, {1}, "old", "old");
    EXPECT_EQ(op.TakeRecord(r), c.taken);
    if (c.taken) {
        EXPECT_EQ(op.GetFormat(), 1010);
        EXPECT_EQ(op.GetBytes().size(), size_t(c.size));
        // All 256 bytes of the field count as title when no zero ends it; reading on to the next
        // zero would run into the following field.
        EXPECT_EQ(op.GetTitle(), std::string(256, 'T'));
        EXPECT_EQ(op.GetArtist(), "A");
    } else {
        EXPECT_EQ(op.GetFormat(), 6);
        EXPECT_EQ(op.GetTitle(), "old");
        EXPECT_EQ(op.GetBytes(), std::vector<uint8_t>{1});
    }
}

// The limit is inclusive: 16777216 bytes are taken, one more is not. A size of -1 has to be
// refused before it becomes an unsigned count.
INSTANTIATE_TEST_SUITE_P(Cases, MelodyRecordTaken,
                         ::testing::Values(RecordCase{"Plain", 100, false, true},
                                           RecordCase{"EmptyWithoutPointer", 0, true, true},
                                           RecordCase{"SixteenMiB", 16 << 20, false, true},
                                           RecordCase{"NullPointerWithSize", 1, true, false},
                                           RecordCase{"NegativeSize", -1, false, false},
                                           RecordCase{"AboveSixteenMiB", (16 << 20) + 1, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MelodyRecordBuilt, CarriesTheOperationsMelody) {
    CMelodyCommOperator op(CE_DEVICE_CABLE, nullptr, nullptr);
    op.SetData(2021, {9, 8, 7}, "title", "artist");
    MelodyRecord r;
    // Filled with a value that is not zero, so each zero checked below must have been written by
    // BuildRecord.
    std::memset(&r, 0xEE, sizeof r);
    op.BuildRecord(r);
    EXPECT_EQ(r.nReserved, 0);
    EXPECT_EQ(r.nFormat, 2021);
    EXPECT_STREQ(r.szTitle, "title");
    EXPECT_EQ(r.szTitle[255], 0);
    EXPECT_STREQ(r.szArtist, "artist");
    EXPECT_EQ(r.nDataSize, 3);
    const uint8_t* data = r.pData;  // a copy: the record is packed, a reference to the field misaligned
    // The record borrows the operator's buffer and does not copy it, so it is usable only while
    // the operator lives and its bytes are unchanged.
    EXPECT_EQ(data, op.GetBytes().data());
    EXPECT_TRUE(std::all_of(std::begin(r.zero), std::end(r.zero), [](uint8_t b) { return b == 0; }));
}

} // namespace
