#pragma once
// RTTTL typed by the user: the construction shows the "RTTTL INPUT" dialog prefilled with one
// track of a song; Read builds a new song from the confirmed text.

#include "ringtone/SongSource.h"

#include <cstdint>
#include <string>
#include <vector>

class CSong;
class QWidget;

class CRtttlManualInput : public CSongSource {
public:
    // Runs the dialog (parented to parent) on track of song. The song is not owned and only read
    // here. When the track cannot be written as RTTTL, shows "Failed to open file." instead.
    CRtttlManualInput(const CSong* song, int32_t track, QWidget* parent = nullptr);

    // nullptr after Cancel, after the failure above, or for text that is not RTTTL.
    CSong* Read() override;

private:
    const CSong* m_pSong;
    int32_t m_nTrack;
    bool m_bOk = true;
    std::string m_strText;
    std::vector<char> m_text;  // m_strText with its terminating NUL
    uint32_t m_nLength = 0;    // bytes before the NUL
};
