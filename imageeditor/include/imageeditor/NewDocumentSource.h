#pragma once
// Content for the next new image document, handed over by the producers (capture,
// frame and animation dialogs, trim, the Easy Wizard) together with the new-document mode.

#include "imaging/LeadBitmap.h"

#include <vector>

class CNewDocumentSource {
public:
    CNewDocumentSource(int loopCount, int delayMs, int bitsPixel)
        : m_nLoopCount(loopCount), m_nDelay(delayMs), m_nBitsPixel(bitsPixel) {}

    // Empties the images and sets the values (a producer does this before appending).
    void Reset(int loopCount, int delayMs, int bitsPixel)
    {
        m_nLoopCount = loopCount;
        m_nDelay = delayMs;
        m_nBitsPixel = bitsPixel;
        m_images.clear();
    }
    void Append(CLeadBitmap image) { m_images.push_back(std::move(image)); }

    int LoopCount() const { return m_nLoopCount; }
    int Delay() const { return m_nDelay; }             // milliseconds, every frame
    int BitsPixel() const { return m_nBitsPixel; }     // 0: the control's depth is taken
    const std::vector<CLeadBitmap>& Images() const { return m_images; }

private:
    int m_nLoopCount;
    int m_nDelay;
    int m_nBitsPixel;
    std::vector<CLeadBitmap> m_images;
};

// Modes of the next new document.
enum NewDocumentMode : int { NEWDOC_BLANK = 0, NEWDOC_SOURCE = 1, NEWDOC_CLIPBOARD = 3, NEWDOC_SCANNER = 4 };

// The one source (16, 1000, 0 at start) and the mode; user-interface thread only.
CNewDocumentSource& TheNewDocumentSource();
int& TheNewDocumentMode();
