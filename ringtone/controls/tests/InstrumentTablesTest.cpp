/*
 * Checks four lookup helpers against literal expected values: instrument names, percussion keys,
 * spoken tone names and the list of waves assigned to tones. The tests share no state. The first
 * three walk tables of cases that mix ordinary entries with the edges of the range, and each
 * failure prints the index or pitch concerned. The last one fills a list widget twice to see what
 * a refill replaces and what it keeps.
 */
#include "ringtone/InstrumentTables.h"
#include "ringtone/ToneNames.h"
#include "ringtone/WaveAssignList.h"
#include "ringtone/WaveEntry.h"

#include <gtest/gtest.h>

TEST(InstrumentTables, NamesByProgramKeepTheirSpellings)
{
    struct Case {
        int instrument;
        const char* longName;
        const char* shortName;
    };
    // The spellings are expected to the letter, odd ones such as "Hamonica" included, so
    // correcting the table makes this fail. -1 and -2 have names of their own; 128 and -3 lie just
    // outside and give empty strings.
    const Case cases[] = {
        {-1, "Percussion", "Percussion"},
        {-2, "Audio Track", "Audio Track"},
        {0, "1 Grand Piano", "Grand Piano"},
        {2, "3 Electric Grand Piano", "E..Grand Piano"},
        {6, "7 Harpsichord ", "Harpsichord"},  // trailing blank only in the long form
        {22, "23 Harmonica", "Hamonica"},
        {46, "47 Orchestrial Harp", "Orchestral Harp"},
        {63, "64 Synth Brass 2", "6ynthBrass2"},
        {86, "87 Lead 7 (fifths) 5th", "Fifths Lead"},
        {96, "97 FX 1 (rain) ?", "Rain"},
        {115, "116 Wood block", "Wood block"},
        {122, "123 Seashore ?", "Seashore"},
        {127, "128 Gun Shot", "Gunshot"},
        {128, "", ""},
        {-3, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetInstrumentName(c.instrument), c.longName) << c.instrument;
        EXPECT_EQ(GetInstrumentShortName(c.instrument), c.shortName) << c.instrument;
    }
    EXPECT_EQ(GetInstrumentCount(), 128);
    // rfind with position 0 can match only at the start, so this is a prefix test. The blank after
    // the number matters: for index 0 the prefix "1 " does not match a name starting with "10 ".
    for (int i = 0; i < GetInstrumentCount(); ++i) {
        EXPECT_EQ(GetInstrumentName(i).rfind(std::to_string(i + 1) + " ", 0), 0u) << i;
        EXPECT_FALSE(GetInstrumentShortName(i).empty()) << i;
    }
}

TEST(InstrumentTables, PercussionRowsAreKeys27To87)
{
    struct Case {
        int row;
        int key;
        const char* name;
    };
    // The key is the row plus 27: row 8 gives 35 and row 60 gives 87. Rows -1 and 61, one step
    // outside, give key -1 and an empty name.
    const Case cases[] = {
        {0, 27, "High Q"},        {2, 29, "Scrarch Push"}, {8, 35, "Acoustic Bass Drum"},
        {30, 57, "Clash Cymbal 2"}, {32, 59, "Ride Cymbal2"}, {60, 87, "Open Surdo"},
        {-1, -1, ""},             {61, -1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetPercussionKey(c.row), c.key) << c.row;
        EXPECT_EQ(GetPercussionKeyName(c.row), c.name) << c.row;
    }
    EXPECT_EQ(GetPercussionKeyCount(), 61);
}

TEST(ToneNames, OctaveWordsAndPadding)
{
    struct Case {
        int pitch;
        const char* name;
    };
    // Pitch 60 starts the middle octave, and each 12 steps away raise the number: 27 is 3 above
    // 24, three octaves below 60, hence Low3D#. A sharp uses up one padding blank, so "Low1C" and
    // "Low3D#" both end up 10 long.
    const Case cases[] = {
        {48, "Low1C     "}, {53, "Low1F     "}, {60, "MiddleC      "}, {64, "MiddleE      "},
        {72, "High1C     "}, {27, "Low3D#    "}, {61, "MiddleC#     "}, {96, "High3C     "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatToneName(c.pitch), c.name) << c.pitch;
    // The white keys from 48 to 64, without sharps. It needs at least kAudioToneCount entries, as
    // the loop below indexes it by that constant.
    const int tones[] = {48, 50, 52, 53, 55, 57, 59, 60, 62, 64};
    for (int row = 0; row < kAudioToneCount; ++row)
        EXPECT_EQ(GetAudioTone(row), tones[row]);
}

TEST(WaveAssignList, ShowsAssignedTonesAndKeepsTheSelection)
{
    CWaveAssignList list;
    list.Fill({});
    ASSERT_EQ(list.topLevelItemCount(), 10);
    EXPECT_EQ(list.headerItem()->text(0), "Tone");
    EXPECT_EQ(list.headerItem()->text(1), "WAVE File Data");
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(list.topLevelItem(row)->text(1), "Data not assigned") << row;
    EXPECT_EQ(list.GetSelectedIndex(), -1);

    // Row 3 stands for tone 53, so the first wave below lands on the selected row. Pitch 61 is a
    // sharp and has no row, so its wave must show up nowhere.
    list.SelectItem(3);
    CWaveEntryArray waves;
    waves.emplace_back(53, "RIFF", "bell.wav");
    waves.emplace_back(61, "RIFF", "not a tone.wav");
    list.Fill(waves);
    EXPECT_EQ(list.GetSelectedIndex(), 3);
    EXPECT_EQ(list.topLevelItem(3)->text(1), "Data assigned (bell.wav)");
    for (int row = 0; row < 10; ++row) {
        if (row != 3) {
            EXPECT_EQ(list.topLevelItem(row)->text(1), "Data not assigned") << row;
        }
    }
}
