/*
 * Builds small songs in memory and drives a score view over them without a user. MakeSong and
 * QuarterNotes return a one-track song; ViewHarness sets an editor and a shown view on a copy of
 * it, turns Press, Move and Release into mouse events sent straight to the view, and renders the
 * view to an image. RangePhone and FixedChords answer for the phone and the chord analysis; the
 * view gets both by pointer, so they must live as long as it uses them.
 */
#pragma once
// Songs and views for score view tests.

#include "ringtone/ScoreEditor.h"
#include "ringtone/ScoreServices.h"
#include "ringtone/ScoreView.h"
#include "ringtone/Song.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>

#include <initializer_list>
#include <memory>

namespace scoretest {

struct N {
    int length;
    int pitch;  // -1: rest
    int attr = 0;
};

struct SongSpec {
    int numerator = 4;
    int denominator = 4;
    int firstBeat = 0;
    int key = 0;
    int mode = 0;
};

inline std::unique_ptr<CSong> MakeSong(std::initializer_list<N> notes, SongSpec spec = {})
{
    auto song = std::make_unique<CSong>(120);
    song->InsertNewTrack(0, 65, 100, {});
    song->SetTimeSignature(spec.numerator, spec.denominator, spec.firstBeat);
    // Mode goes first here although SongSpec lists key first: {4, 4, 0, 2, 0} means key 2, mode 0.
    song->SetKey(spec.mode, spec.key);
    CTrack* t = song->GetAt(0);
    for (const N& n : notes) {
        CNote* note = t->GetNote(song->AddNote(0, n.length, n.pitch));
        note->m_nAttr = n.attr;
    }
    // Attributes are written straight into the notes after AddNote, so the bars are numbered once
    // all notes carry theirs.
    t->RenumberBars();
    t->SetSelection(0, 0);
    return song;
}

inline std::unique_ptr<CSong> QuarterNotes(int count, int pitch = 67)
{
    auto song = MakeSong({});
    for (int i = 0; i < count; ++i)
        song->AddNote(0, 5, pitch);
    song->GetAt(0)->SetSelection(0, 0);
    return song;
}

// An editor on a copy of song with a shown view of the given size.
struct ViewHarness {
    explicit ViewHarness(const CSong& song, QSize size = {600, 240}, const IScorePhone* phone = nullptr,
                         CProfile* profile = nullptr)
        : editor(std::make_unique<CScoreEditor>(song)),
          view(std::make_unique<CScoreView>(editor.get(), phone, nullptr, profile))
    {
        editor->SetView(view.get());
        view->resize(size);
        view->show();
        view->Relayout();
    }
    ~ViewHarness()
    {
        // The editor must let go of the view before the view dies, and the view, built on the
        // editor's raw pointer, must die before the editor.
        editor->SetView(nullptr);
        view.reset();
    }

    CTrack& Track() const { return *editor->GetCurTrackPtr(); }
    // Window x of the middle of note i's head.
    int HeadX(int i) const
    {
        // Layout x less the scrolled-off columns. Unscrolled, the third of several quarters in 4/4
        // has left 154 and a head 22 wide, so 154 + 11 = 165.
        return view->Layout().Entries()[size_t(i)].left + CScoreLayout::kHeadWidth / 2 -
               CScoreLayout::kColumn * view->FirstColumn();
    }
    void Mouse(QEvent::Type type, int x, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const QPointF local(x, 100);
        const bool buttonEvent = type != QEvent::MouseMove;
        // A move names no button as its cause but reports the left one as held, even after
        // Release, so a view that ignores such a move does so from its own drag state.
        QMouseEvent e(type, local, view->mapToGlobal(local), buttonEvent ? Qt::LeftButton : Qt::NoButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, mods);
        QCoreApplication::sendEvent(view.get(), &e);
    }
    void Press(int x, Qt::KeyboardModifiers mods = Qt::NoModifier) { Mouse(QEvent::MouseButtonPress, x, mods); }
    void Move(int x) { Mouse(QEvent::MouseMove, x); }
    void Release(int x) { Mouse(QEvent::MouseButtonRelease, x); }
    QImage Picture() const
    {
        QImage img(view->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels; the fill makes two pictures comparable even where
        // nothing is painted.
        img.fill(Qt::gray);
        view->render(&img);
        return img;
    }

    std::unique_ptr<CScoreEditor> editor;
    std::unique_ptr<CScoreView> view;
};

// A phone that plays keys lo..hi only, or no track at all.
class RangePhone : public IScorePhone {
public:
    RangePhone(int lo, int hi, bool trackUnsupported = false) : m_lo(lo), m_hi(hi), m_track(trackUnsupported) {}
    bool IsTrackUnsupported(const CScoreEditor&) const override { return m_track; }
    bool IsNoteUnsupported(const CNote& n) const override
    {
        // Both bounds are playable, and a rest is never out of range; only the track flag can rule
        // a rest out.
        return !n.IsRest() && (n.m_nPitch < m_lo || n.m_nPitch > m_hi);
    }

private:
    int m_lo, m_hi;
    bool m_track;
};

// Gives every bar the codes of a fixed list, in turn.
class FixedChords : public IChordAnalysis {
public:
    explicit FixedChords(std::vector<int> codes) : m_codes(std::move(codes)) {}
    void ComputeChords(const CSong&, CChordProgression& chords) const override
    {
        ++calls;
        chords.clear();
        // One chord per listed code whatever the song holds, so the list's length fixes the chord
        // count.
        for (int c : m_codes)
            chords.push_back({0, c});
    }
    mutable int calls = 0;

private:
    std::vector<int> m_codes;
};

}  // namespace scoretest
