/*
 * Runs CScoreEditor through its public calls and checks the song, the undo history, the modified
 * flag, playback, and what reaches the parent and the view. Most tests start from TwoTrackEditor,
 * which empties the history and clears the modified flag after building, so what a test then sees
 * comes from its own calls. Whole songs are compared as the byte vectors that Bytes gives. Where
 * playback takes time, the test moves the fixture's timers on itself with AdvanceTo.
 */
#include "EditorFixture.h"

using namespace edtest;

namespace {

class ScoreEditorTest : public EditorTest {};

// Main editor with two tracks of notes, the first selected 1..3.
std::unique_ptr<CScoreEditor> TwoTrackEditor(IScoreEditorParent* parent = nullptr)
{
    auto ed = std::make_unique<CScoreEditor>(parent, 120);
    Fill(*ed, {60, 62, -1, 64, 65});
    // Adding a track makes it current, so SelectTrack(0) has to come before SetSelection for the
    // selection to land on the first track.
    ed->AddTrack(40, 90, {});
    Fill(*ed, {72, 74});
    ed->SelectTrack(0);
    ed->SetSelection(1, 3);
    // The history and the flag are reset last, because AddTrack is itself an undoable change and
    // tests expect CanUndo and IsModified to start out false.
    ed->GetHistory().Clear();
    ed->SetModified(false);
    return ed;
}

// One operation to run on a fresh editor; the name goes into SCOPED_TRACE so a failure tells which
// case broke.
struct OpCase {
    const char* name;
    std::function<void(CScoreEditor&)> op;
};

// Walks start, after, start, after, start through undo and redo. The second undo shows that a redo
// puts the step back where it can be undone again.
TEST_F(ScoreEditorTest, EveryRecordedOperationUndoesAndRedoesToTheSameBytes)
{
    CWaveEntryArray waves;
    waves.push_back(CWaveEntry(60, "RIFF", "tone"));
    // Handed to SetVolumes in the "volumes" case; it gets two tracks to match the song from
    // TwoTrackEditor.
    CSong volumes(120);
    volumes.SetMasterVolume(70);
    volumes.InsertNewTrack(0, 1, 33, {});
    volumes.InsertNewTrack(1, 1, 44, {});
    // Gives the demotion cases an audio track to take the role from, then returns to the first
    // track, where the operation is to start.
    auto audioSecondTrack = [&](CScoreEditor& e) {
        e.SelectTrack(1);
        e.SetTrackProperties(CTrack::kAudioTrack, 100, waves);
        e.SelectTrack(0);
    };
    // The second member of a pair is preparation run before the first snapshot; {} is an empty
    // std::function, which tests false and is skipped.
    const std::pair<OpCase, std::function<void(CScoreEditor&)>> cases[] = {
        {{"insert note", [](CScoreEditor& e) { e.InsertNote(67); }}, {}},
        {{"insert rest", [](CScoreEditor& e) { e.InsertRest(3); }}, {}},
        {{"delete selection", [](CScoreEditor& e) { e.DeleteSelection(); }}, {}},
        {{"transform", [](CScoreEditor& e) { e.TransformSelection(2, 1, CNote::attrStaccato); }}, {}},
        {{"insert notes", [](CScoreEditor& e) {
              CNoteArray n;
              n.push_back(std::make_unique<CNote>(7, 70, 0));
              n.push_back(std::make_unique<CNote>(7, 71, 0));
              e.InsertNotes(n);
          }}, {}},
        {{"add track", [&](CScoreEditor& e) { e.AddTrack(12, 80, {}); }}, {}},
        {{"add audio track demoting another", [&](CScoreEditor& e) { e.AddTrack(CTrack::kAudioTrack, 90, waves); }},
         audioSecondTrack},
        {{"track properties", [&](CScoreEditor& e) { e.SetTrackProperties(CTrack::kAudioTrack, 64, waves); }},
         audioSecondTrack},
        {{"delete track", [](CScoreEditor& e) { e.DeleteTrack(); }}, {}},
        {{"move track", [](CScoreEditor& e) { e.MoveTrack(1); }}, {}},
        {{"track volume", [](CScoreEditor& e) { e.SetTrackVolume(20); }}, {}},
        {{"track mute", [](CScoreEditor& e) { e.SetTrackMute(true); }}, {}},
        {{"time signature", [](CScoreEditor& e) { e.SetTimeSignature(3, 4, 24); }}, {}},
        {{"key", [](CScoreEditor& e) { e.SetKey(1, 9); }}, {}},
        {{"master volume", [](CScoreEditor& e) { e.SetMasterVolume(55); }}, {}},
        {{"tempo", [](CScoreEditor& e) { e.SetTempo(90); }}, {}},
        {{"title and artist", [](CScoreEditor& e) { e.SetTitleArtist("Title", "Artist"); }}, {}},
        {{"volumes", [&](CScoreEditor& e) { e.SetVolumes(volumes); }}, {}},
        {{"cut", [](CScoreEditor& e) { e.CutSelection(); }}, {}},
        {{"paste", [](CScoreEditor& e) {
              // The copy must be taken before the track changes. Pasting into the other track
              // makes undo restore a track that was not current at the start.
              const auto block = e.CopySelection();
              e.SelectTrack(1);
              e.Paste(block);
          }}, {}},
    };
    for (const auto& [c, setup] : cases) {
        SCOPED_TRACE(c.name);
        auto ed = TwoTrackEditor();
        if (setup)
            setup(*ed);
        // Taken after the setup, whose own step is still in the history, so one undo must take
        // back the operation alone.
        const std::vector<uint8_t> start = Bytes(ed->Song());
        c.op(*ed);
        const std::vector<uint8_t> after = Bytes(ed->Song());
        // Without this, an operation that did nothing would pass the undo and redo checks.
        EXPECT_NE(start, after);
        // Cleared here so that the IsModified check below shows the effect of Undo and not of the
        // operation.
        ed->SetModified(false);
        ed->Undo();
        EXPECT_EQ(Bytes(ed->Song()), start);
        EXPECT_TRUE(ed->IsModified());
        ed->Redo();
        EXPECT_EQ(Bytes(ed->Song()), after);
        ed->Undo();
        EXPECT_EQ(Bytes(ed->Song()), start);
    }
}

// This editor is made from a song instead of a parent and a tempo, and holds a single undo step.
// After tempos 100 and 80 the first Undo goes back to 100; the second finds nothing and must leave
// both the song and the redo step alone.
TEST_F(ScoreEditorTest, BudgetZeroEditorUndoesOnlyTheLastChange)
{
    CScoreEditor ed(CSong(120));
    ed.AddTrack(65, 100, {});
    ed.SelectTrack(0);
    // The lambda is called on the spot, so the snapshot holds the song at tempo 100.
    const auto afterFirst = [&] {
        ed.SetTempo(100);
        return Bytes(ed.Song());
    }();
    ed.SetTempo(80);
    ed.Undo();
    ed.Undo();  // nothing left
    EXPECT_EQ(Bytes(ed.Song()), afterFirst);
    EXPECT_FALSE(ed.CanUndo());
    EXPECT_TRUE(ed.CanRedo());
}

// Length codes come in pairs, the even one dotted and the next odd one plain: 4 is a dotted
// quarter, 5 a quarter. With the flag on, 5 becomes 4 and 11 becomes 10; with it off, 4 becomes 5
// and 0 becomes 1. The inputs 12 and -1 come back as given.
TEST_F(ScoreEditorTest, DottedModeNormalisesLengths)
{
    CScoreEditor ed(nullptr, 120);
    const std::tuple<bool, int32_t, int32_t> cases[] = {
        {true, 5, 4}, {false, 4, 5}, {true, 11, 10}, {false, 0, 1}, {true, 12, 12}, {false, -1, -1},
    };
    for (const auto& [dotted, in, out] : cases) {
        ed.SetDotted(dotted);
        ed.SetLengthMode(in);
        EXPECT_EQ(ed.GetLengthMode(), out) << in;
    }
    ed.SetDotted(true);
    ed.SetLengthMode(5);
    EXPECT_EQ(ed.GetLengthMode(), 4);
    // SetLengthMode is not called again: switching the flag off is enough to turn 4 back into 5.
    ed.SetDotted(false);
    EXPECT_EQ(ed.GetLengthMode(), 5);
}

TEST_F(ScoreEditorTest, FullTrackRecordsNothing)
{
    CScoreEditor ed(nullptr, 120);
    // The notes go straight into m_notes, past the editor, so filling the track records no step
    // and sets no flag. The checks below then show what the refused inserts did.
    CTrack* t = ed.GetCurTrackPtr();
    for (int i = 0; i < CTrack::kMaxNotes; ++i)
        t->m_notes.push_back(std::make_unique<CNote>());
    t->SetSelection(0, 0);
    EXPECT_FALSE(ed.InsertNote(60));
    EXPECT_FALSE(ed.InsertRest(5));
    EXPECT_FALSE(ed.CanUndo());
    EXPECT_FALSE(ed.IsModified());
    EXPECT_EQ(ed.Paste(ed.CopySelection()), 0);
}

// The steps share one editor and depend on their order: the track with instrument 30 added first
// makes the three tracks that the delete step counts on, and two are left for the move.
TEST_F(ScoreEditorTest, CurrentTrackRules)
{
    auto ed = TwoTrackEditor();
    // Moving the first track up does nothing and records nothing.
    EXPECT_FALSE(ed->MoveTrack(-1));
    EXPECT_FALSE(ed->CanUndo());
    // A new track goes right after the current one and becomes current.
    ed->AddTrack(30, 100, {});
    EXPECT_EQ(ed->GetCurTrack(), 1);
    EXPECT_EQ(ed->Song().GetAt(1)->m_nInstrument, 30);
    // Deleting the last of three makes the new last current with its selection reset.
    ed->SelectTrack(2);
    ed->Song().GetAt(1)->SetSelection(1, 2);
    ed->DeleteTrack();
    EXPECT_EQ(ed->GetCurTrack(), 1);
    EXPECT_EQ(ed->Song().GetAt(1)->m_nCursor, 0);
    EXPECT_EQ(ed->Song().GetAt(1)->m_nSelEnd, 0);
    // Moving down keeps the moved track current; undo follows it back.
    ed->SelectTrack(0);
    EXPECT_TRUE(ed->MoveTrack(1));
    EXPECT_EQ(ed->GetCurTrack(), 1);
    ed->Undo();
    EXPECT_EQ(ed->GetCurTrack(), 0);
    // Undoing a note change makes its track current.
    ed->SelectTrack(1);
    ed->InsertRest(5);
    ed->SelectTrack(0);
    ed->Undo();
    EXPECT_EQ(ed->GetCurTrack(), 1);
}

// A song keeps one audio track. Making a new one at index 2 turns track 0 back into instrument 65,
// and a single Undo must both remove the new track and give track 0 its audio role again.
TEST_F(ScoreEditorTest, AudioTrackRuleUndoesInOneStep)
{
    auto ed = TwoTrackEditor();
    CWaveEntryArray waves;
    ed->SetTrackProperties(CTrack::kAudioTrack, 100, waves);
    // The new track goes in after the current one, so selecting track 1 puts it at index 2 and
    // leaves track 0 where the checks look for it.
    ed->SelectTrack(1);
    ed->AddTrack(CTrack::kAudioTrack, 100, waves);
    EXPECT_EQ(ed->Song().GetAt(0)->m_nInstrument, 65);
    EXPECT_EQ(ed->Song().GetAt(2)->m_nInstrument, CTrack::kAudioTrack);
    ed->Undo();
    EXPECT_EQ(ed->Song().GetSize(), 2);
    EXPECT_EQ(ed->Song().GetAt(0)->m_nInstrument, CTrack::kAudioTrack);
}

TEST_F(ScoreEditorTest, HistoryClearedOnWholeSongChanges)
{
    const OpCase cases[] = {
        {"new song", [](CScoreEditor& e) { e.NewSong(100); }},
        {"take over a song", [](CScoreEditor& e) { e.SetSong(CSong(90), true); }},
        {"remove empty tracks", [](CScoreEditor& e) { e.RemoveEmptyTracks(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ed = TwoTrackEditor();
        // Puts a step in the history first, so that an empty history afterwards proves it was
        // cleared. RemoveEmptyTracks clears it even though both tracks hold notes.
        ed->SetTempo(99);
        c.op(*ed);
        EXPECT_FALSE(ed->CanUndo());
        EXPECT_FALSE(ed->CanRedo());
    }
    auto ed = TwoTrackEditor();
    // SetSong leaves the flag set, which is what lets the next check show that NewSong clears it.
    ed->SetSong(CSong(90), true);
    EXPECT_TRUE(ed->IsModified());
    ed->NewSong(100);
    EXPECT_FALSE(ed->IsModified());
    EXPECT_EQ(ed->Song().GetSize(), 1);
    EXPECT_EQ(ed->Song().m_nTempo, 100);
}

// The bool tells whether playback goes on after the operation. Undo stops it even here, where the
// history is empty and there is nothing to take back.
TEST_F(ScoreEditorTest, PlaybackStopsOnlyWhereTheOperationSaysSo)
{
    const std::pair<OpCase, bool> cases[] = {
        {{"insert rest", [](CScoreEditor& e) { e.InsertRest(5); }}, false},
        {{"delete selection", [](CScoreEditor& e) { e.DeleteSelection(); }}, false},
        {{"key", [](CScoreEditor& e) { e.SetKey(0, 2); }}, false},
        {{"undo", [](CScoreEditor& e) { e.Undo(); }}, false},
        {{"tempo", [](CScoreEditor& e) { e.SetTempo(60); }}, true},
        {{"master volume", [](CScoreEditor& e) { e.SetMasterVolume(50); }}, true},
        {{"track mute", [](CScoreEditor& e) { e.SetTrackMute(true); }}, true},
        {{"select track", [](CScoreEditor& e) { e.SelectTrack(1); }}, true},
        {{"move track", [](CScoreEditor& e) { e.MoveTrack(1); }}, true},
        {{"selection", [](CScoreEditor& e) { e.SetSelection(0, 1); }}, true},
    };
    for (const auto& [c, stillPlaying] : cases) {
        SCOPED_TRACE(c.name);
        auto ed = TwoTrackEditor();
        ed->Play(true);
        // Without this, the cases that expect silence would pass on an editor that had not started
        // playing.
        ASSERT_TRUE(ed->IsPlaying());
        c.op(*ed);
        EXPECT_EQ(ed->IsPlaying(), stillPlaying);
    }
}

TEST_F(ScoreEditorTest, EnteredNoteIsPlayedAloneWithoutPositions)
{
    RecordingParent parent;
    auto ed = TwoTrackEditor(&parent);
    ed->InsertNote(67);
    ASSERT_NE(ed->GetPlayer(), nullptr);
    EXPECT_EQ(ed->GetPlayer()->Events().size(), 3u);
    // Position messages come as the timers run, so time has to pass before an empty list means
    // anything.
    timers.AdvanceTo(2000);
    EXPECT_TRUE(parent.messages.empty());
}

// With repeat on, the editor does not loop by itself: at the end of the song it sends ID_PLAY to
// the parent, which is expected to start it again. The parent here just records the command, so
// exactly one arrives.
TEST_F(ScoreEditorTest, PositionsAndRepeatReachTheParent)
{
    RecordingParent parent;
    auto ed = TwoTrackEditor(&parent);
    ed->SetRepeat(true);
    ed->Play(true);
    timers.AdvanceTo(10000);
    ASSERT_FALSE(parent.messages.empty());
    EXPECT_EQ(parent.messages[0].message, CScoreEditor::WM_PLAYPOSITION);
    EXPECT_EQ(parent.messages[0].w, 0);
    EXPECT_EQ(parent.messages[0].l, 0);
    EXPECT_EQ(parent.commands, std::vector<unsigned>{CScoreEditor::ID_PLAY});

    // A range player never repeats.
    parent.commands.clear();
    // Repeat is still on from above, so the missing ID_PLAY is due to the range player and not to
    // the setting.
    ed->PlayNotes(0, 2, false);
    timers.AdvanceTo(20000);
    EXPECT_TRUE(parent.commands.empty());
}

TEST_F(ScoreEditorTest, ViewHooks)
{
    auto ed = TwoTrackEditor();
    EXPECT_TRUE(ed->IsOffscreenPaint());  // no view reads as on
    CountingView view;
    ed->SetView(&view);
    // The counters add up over the whole test. Going from 1..3 to 2..4 scrolls to the new start,
    // 2, and repaints once; shrinking to the empty 3..3 repaints again.
    ed->SetSelection(2, 4);
    EXPECT_EQ(view.scrolledTo, 2);
    EXPECT_EQ(view.repaints, 1);
    ed->SetSelection(3, 3);
    EXPECT_EQ(view.repaints, 2);
    ed->SetSelection(3, 3);
    EXPECT_EQ(view.repaints, 2);  // still empty, same size: no repaint
    // A title change must not lay the score out again, while the inserted rest below must.
    ed->SetTitleArtist("a", "b");
    EXPECT_EQ(view.relayouts, 0);
    ed->InsertRest(5);
    EXPECT_EQ(view.relayouts, 1);
    ed->ToggleOffscreenPaint();
    EXPECT_FALSE(ed->IsOffscreenPaint());
}

TEST_F(ScoreEditorTest, MalformedPasteChangesNothing)
{
    auto ed = TwoTrackEditor();
    const auto before = Bytes(ed->Song());
    auto block = ed->CopySelection();
    // An empty block would make the unsigned size() - 3 wrap round to a huge size.
    ASSERT_FALSE(block.empty());
    // The block begins well formed and stops three bytes short; the paste after it is not a block
    // at all. Both must return 0 with no history step, no modified flag and no message box.
    block.resize(block.size() - 3);
    EXPECT_EQ(ed->Paste(block), 0);
    EXPECT_EQ(ed->Paste({0xFF, 0xFF, 0xFF}), 0);
    EXPECT_EQ(Bytes(ed->Song()), before);
    EXPECT_FALSE(ed->CanUndo());
    EXPECT_FALSE(ed->IsModified());
    EXPECT_TRUE(boxes.Texts().empty());
}

// The flag means changed since it was last cleared, as after a save. Undo and redo both move the
// song away from that point, so each has to set it again.
TEST_F(ScoreEditorTest, UndoAfterLoadDoesNothingButEditsSetModified)
{
    auto ed = TwoTrackEditor();
    EXPECT_FALSE(ed->CanUndo());
    ed->SetTempo(70);
    ed->SetModified(false);
    ed->Undo();
    EXPECT_TRUE(ed->IsModified());
    ed->SetModified(false);
    ed->Redo();
    EXPECT_TRUE(ed->IsModified());
}

} // namespace
