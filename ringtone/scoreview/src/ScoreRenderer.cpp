/*
 * Paints the part of the score that lies in a clip rectangle, from back to front: white ground,
 * staff start, line tiles, signatures, then the entries that reach into the clip. It keeps no
 * state of its own; the scene supplies layout, scroll position and track, and the shared glyphs
 * supply the images.
 */
#include "ringtone/ScoreRenderer.h"

#include "ringtone/ScoreGlyphs.h"
#include "ringtone/ScoreLayout.h"
#include "ringtone/ScoreServices.h"
#include "ringtone/Song.h"

#include <QtGui/QPainter>

#include <algorithm>

namespace {

using L = CScoreLayout;
using G = CScoreGlyphs;

constexpr int kChordTop = 2;
constexpr int kMarkInset = 3;  // marks over the head reach this far into its cell

void DrawMarks(QPainter& p, const G& g, const CNote& n, int x, int cellTop, int w)
{
    // Subtracting the mark's own height puts the bottom edges of all these marks at cellTop + 3.
    const auto above = [&](G::Strip s, int mx) { g.Draw(p, s, 0, mx, cellTop + kMarkInset - g.CellHeight(s)); };
    const auto centred = [&](G::Strip s) { return x + (w - g.CellWidth(s)) / 2; };
    if (n.m_nAttr & CNote::attrTriplet)
        above(G::TripletMark, x + 2);
    if (n.m_nAttr & CNote::attrStaccato)
        above(G::StaccatoMark, centred(G::StaccatoMark));
    if (n.m_nAttr & CNote::attrTenuto)
        above(G::TenutoMark, centred(G::TenutoMark));
    for (G::Strip s : {G::TieMark, G::SlurMark}) {
        const int bit = s == G::TieMark ? CNote::attrTie : CNote::attrSlur;
        // The arc's centre falls on the cell's right edge, half over this cell and half beyond it.
        if (n.m_nAttr & bit)
            g.Draw(p, s, 0, x + w / 2 + (w - g.CellWidth(s)) / 2, cellTop + L::kCellHeight);
    }
}

}  // namespace

// scene.layout must be set and built from scene.track, since e.note indexes that track; song,
// track, chords and phone may be null.
void CScoreRenderer::Paint(QPainter& p, const QRect& clip, const SScoreScene& scene)
{
    const G& g = G::Shared();
    const L& layout = *scene.layout;
    p.fillRect(clip, Qt::white);

    // Staff start, lines and signatures.
    const int x0 = -L::kColumn * scene.firstColumn;
    if (x0 + g.CellWidth(G::StaffOverlay) > clip.left()) {
        g.Draw(p, G::StaffStart, 0, x0, 0);
        g.Draw(p, G::StaffOverlay, 0, x0, 0);
    }
    const int tile = g.CellWidth(G::StaffLines);
    const int linesFrom = x0 + L::kStaffStart;
    // Starts at the last tile edge at or before the clip. With tiles of 50 and a clip 130 beyond
    // linesFrom, the offset is 130 / 50 * 50 = 100.
    int tx = linesFrom + std::max(0, (clip.left() - linesFrom) / tile) * tile;
    for (; tx <= clip.right(); tx += tile)
        g.Draw(p, G::StaffLines, 0, tx, 0);
    if (scene.song) {
        g.Draw(p, G::TimeSignature, G::TimeSignatureIndex(scene.song->m_nNumerator, scene.song->m_nDenominator),
               linesFrom, 0);
        g.Draw(p, G::KeySignature, scene.song->m_nKey + (scene.song->m_nMode ? 12 : 0), linesFrom, 0);
    }
    if (!scene.track)
        return;

    // Entries that reach into the clip, in staff coordinates.
    const int clipLeft = clip.left() - x0;
    // QRect::right() is the last pixel inside, so 1 is added for an exclusive end.
    const int clipRight = clip.right() + 1 - x0;
    const auto& entries = layout.Entries();
    const int selStart = scene.track->GetSelStart();
    const int selEnd = scene.track->GetSelEnd();
    const int w = layout.HeadWidth();
    // Entries run left to right, so the first one outside the clip ends the loop.
    for (int i = layout.FirstVisible(clipLeft, clipRight);
         i < layout.Count() && layout.ReachesInto(entries[size_t(i)], clipLeft, clipRight); ++i) {
        const SScoreEntry& e = entries[size_t(i)];
        const CNote& n = *scene.track->GetNote(e.note);
        const int x = x0 + e.left;
        if (e.barStart) {
            g.Draw(p, G::BarLine, 0, x - layout.BarWidth(), 0);
            if (scene.showChords && scene.chords && n.m_nBar >= 0 && n.m_nBar < int(scene.chords->size()))
                g.Draw(p, G::ChordName, (*scene.chords)[size_t(n.m_nBar)].m_nCode, x, kChordTop);
        }
        G::State state = G::Normal;
        // The selection excludes selEnd and takes precedence over the unsupported colour.
        if (e.note >= selStart && e.note < selEnd)
            state = G::Selected;
        else if (scene.trackUnsupported || (scene.phone && scene.phone->IsNoteUnsupported(n)))
            state = G::Unsupported;
        const int top = L::GlyphTop(n.m_nPitch);
        g.Draw(p, G::NoteStrip(n.m_nPitch, state), n.m_nLength, x, top);
        if (!n.IsRest()) {
            p.setPen(QPen(Qt::black, 1));
            for (int y : L::LedgerLines(n.m_nPitch))
                p.drawLine(x + w / 6, y, x + w - w / 6, y);
        }
        DrawMarks(p, g, n, x, top, w);
    }
}
