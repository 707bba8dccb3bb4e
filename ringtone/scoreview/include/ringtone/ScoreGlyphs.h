#pragma once
// The image strips the score is drawn from: each strip is a row of equal cells, numbered
// by the bitmap id it has always had. The artwork is drawn once per process.

#include <QtGui/QImage>

#include <map>

class QPainter;

class CScoreGlyphs {
public:
    enum Strip : int {
        StaffStart = 200,
        StaffOverlay = 263,
        KeySignature = 262,   // 0-11 major keys by tonic pitch class, 12-23 their relative minors
        StaffLines = 201,
        TimeSignature = 214,  // 1/4, 2/4, 3/4, 4/4, 5/4, 12/8, 7/4
        BarLine = 218,
        ChordName = 261,      // by chord code 0-23
        Note = 202,           // note strips: images by length code 0-11
        NoteSelected = 209,
        NoteUnsupported = 203,
        SharpNote = 211,
        SharpNoteSelected = 210,
        SharpNoteUnsupported = 208,
        HighNote = 204,
        HighNoteSelected = 205,
        HighNoteUnsupported = 206,
        HighSharpNote = 207,
        HighSharpNoteSelected = 213,
        HighSharpNoteUnsupported = 212,
        Rest = 215,
        RestSelected = 216,
        RestUnsupported = 217,
        TripletMark = 219,
        StaccatoMark = 242,
        TenutoMark = 243,
        TieMark = 244,
        SlurMark = 245,
        Caret = 220,
    };
    enum State { Normal, Selected, Unsupported };

    // Built on first use; needs a QGuiApplication.
    static const CScoreGlyphs& Shared();

    int CellWidth(Strip s) const;
    int CellHeight(Strip s) const;
    int CellCount(Strip s) const;
    // Draws cell index of strip with its top-left at (x, y); nothing for an index outside
    // the strip.
    void Draw(QPainter& p, Strip s, int index, int x, int y) const;
    const QImage& Image(Strip s) const;

    // The note strip for key (< 0: rest) in state.
    static Strip NoteStrip(int key, State state);
    // Cell of the time-signature strip for a signature; -1 when it has none.
    static int TimeSignatureIndex(int numerator, int denominator);

private:
    CScoreGlyphs();
    struct StripImage {
        QImage image;
        int cellWidth = 0;
        int count = 0;
    };
    void Add(Strip s, QImage image, int cellWidth);
    std::map<int, StripImage> m_strips;
};
