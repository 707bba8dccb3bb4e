#pragma once
// Paints the laid-out staff; reads the layout and the model, changes nothing.

class CChordProgression;
class CScoreLayout;
class CSong;
class CTrack;
class IScorePhone;
class QPainter;
class QRect;

struct SScoreScene {
    const CScoreLayout* layout = nullptr;
    const CSong* song = nullptr;
    const CTrack* track = nullptr;        // null: an empty staff
    const CChordProgression* chords = nullptr;
    const IScorePhone* phone = nullptr;   // null: every note is playable
    bool trackUnsupported = false;        // the phone cannot play the track at all
    bool showChords = true;
    int firstColumn = 0;                  // scroll position in 30-pixel columns
};

class CScoreRenderer {
public:
    // Paints what reaches into clip (window coordinates) on a white background.
    static void Paint(QPainter& p, const QRect& clip, const SScoreScene& scene);
};
