/*
 * Tests the track list by filling it from a score editor and a phone's capability record, then
 * reading back its cell text, selection, row limits and pixels. The editor supplies the rows and
 * the selected track, while the record decides how many leading rows count as playable. After the
 * editor changes, Fill is called again before the list is read.
 */
#include "ringtone/RingtoneCaps.h"
#include "ringtone/ScoreEditor.h"
#include "ringtone/TrackListCtrl.h"

#include "vxtest/Screenshot.h"

#include <QtWidgets/QHeaderView>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// A song of five tracks: piano, percussion, an audio track, strings and a clarinet.
std::unique_ptr<CScoreEditor> FiveTrackEditor()
{
    auto editor = std::make_unique<CScoreEditor>();
    const std::pair<int, int> tracks[] = {{0, 100}, {-1, 90}, {-2, 80}, {48, 127}, {71, 0}};
    for (const auto& [instrument, volume] : tracks)
        EXPECT_TRUE(editor->AddTrack(instrument, volume, {}));
    editor->SelectTrack(2);
    return editor;
}

// Builds the string from the returned count, not from the terminator, so a wrong count fails the
// comparison as well as wrong text. A row past the end must give 0 and thus an empty string.
std::string CellText(const CTrackListCtrl& list, int row, int column)
{
    char buffer[1024];
    const int n = list.GetCellText(row, column, 0, buffer, int(sizeof buffer));
    return std::string(buffer, size_t(n));
}

CRingtoneCapsValues Caps(bool valid, int canSet, int canConvertTo, int subTracks)
{
    CRingtoneCapsValues caps;
    caps.m_bValid = valid;
    caps.CanSet = canSet;
    caps.CanConvertTo = canConvertTo;
    caps.NumSubTracks = subTracks;
    return caps;
}

} // namespace

TEST(TrackListCtrl, RowsShowInstrumentAndVolume)
{
    auto editor = FiveTrackEditor();
    CTrackListCtrl list;
    const CRingtoneCapsValues caps = Caps(true, 1, 0, 3);
    list.Fill(*editor, &caps);

    ASSERT_EQ(list.GetItemCount(), 5);
    EXPECT_EQ(list.GetColumnTitle(0), "Instrument");
    EXPECT_EQ(list.GetColumnTitle(1), "Volume");
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"Grand Piano", "100"}, {"Percussion", "90"}, {"Track", "80"}, {"String Ensemble 1", "127"}, {"Clarinet", "0"}};
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(CellText(list, row, 0), rows[size_t(row)].first) << row;
        EXPECT_EQ(CellText(list, row, 1), rows[size_t(row)].second) << row;
        EXPECT_EQ(list.GetItemText(row, 0), rows[size_t(row)].first) << row;
    }
    EXPECT_EQ(CellText(list, 5, 0), "");
    EXPECT_EQ(list.GetSelectedIndex(), 2) << "the editor's current track";

    // A short buffer gets a terminated beginning.
    char small[6];
    // Six bytes hold five characters and the terminator, so "Grand Piano" is cut to "Grand" and
    // the result is the 5 characters written, not the full 11.
    EXPECT_EQ(list.GetCellText(0, 0, 0, small, int(sizeof small)), 5);
    EXPECT_STREQ(small, "Grand");

    // Refilling keeps the columns and follows the editor.
    editor->SelectTrack(0);
    // DeleteTrack removes the selected track, so track 0 is selected first; percussion then moves
    // up to row 0.
    editor->DeleteTrack();
    list.Fill(*editor, &caps);
    EXPECT_EQ(list.GetItemCount(), 4);
    EXPECT_EQ(list.columnCount(), 2);
    EXPECT_EQ(CellText(list, 0, 0), "Percussion");
}

TEST(TrackListCtrl, RowsThePhoneCannotPlayAreRed)
{
    struct Case {
        const char* what;
        bool hasCaps;
        CRingtoneCapsValues caps;
        int playable;
    };
    const Case cases[] = {
        {"no record", false, {}, 0},
        {"record not valid", true, Caps(false, 1, 1, 3), 0},
        {"phone takes melodies, 3 sub-tracks", true, Caps(true, 1, 0, 3), 4},
        {"manual codes only", true, Caps(true, 0, 1, 0), 1},
        {"neither", true, Caps(true, 0, 0, 3), 0},
    };
    auto editor = FiveTrackEditor();
    for (const Case& c : cases) {
        CTrackListCtrl list;
        list.Fill(*editor, c.hasCaps ? &c.caps : nullptr);
        EXPECT_EQ(list.GetPlayableCount(), c.playable) << c.what;
        // Playable rows lead the list and have the limit INT_MAX, the others 0. With CanSet and 3
        // sub-tracks, 4 of the five rows are playable, one more than the sub-tracks, so row 3 gets
        // INT_MAX and row 4 gets 0.
        for (int row = 0; row < 5; ++row)
            EXPECT_EQ(list.GetCellLimit(row, 0, 0), row < c.playable ? INT_MAX : 0) << c.what << " row " << row;
    }
}

TEST(TrackListCtrl, MatchesTheReferencePicture)
{
    if (!vxtest::HaveFixedFont())
        GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    auto editor = FiveTrackEditor();
    CTrackListCtrl list;
    list.setFont(vxtest::FixedFont());
    list.header()->setFont(vxtest::FixedFont());
    list.resize(220, 140);
    // Two sub-tracks make three rows playable, so row 3 is the first red one.
    const CRingtoneCapsValues caps = Caps(true, 1, 0, 2);
    list.Fill(*editor, &caps);
    list.show();
    const QImage shot = list.grab().toImage();
    // Row 3 is beyond the phone's tracks: its text is red.
    const QRect row3 = list.GetItemRect(3).translated(list.viewport()->pos());
    bool red = false;
    // Red above 200 with green below 80 rules out both black text and a white background; one such
    // pixel in the first 100 columns is enough.
    for (int x = row3.left(); x < row3.left() + 100 && !red; ++x)
        for (int y = row3.top(); y <= row3.bottom(); ++y)
            if (qRed(shot.pixel(x, y)) > 200 && qGreen(shot.pixel(x, y)) < 80)
                red = true;
    EXPECT_TRUE(red);
    vxtest::ExpectMatchesReference(shot, "tracklist.png");
}
