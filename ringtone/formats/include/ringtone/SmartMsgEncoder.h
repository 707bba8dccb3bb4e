#pragma once
// One track as a Smart Messaging ringing tone, cut into short-message texts of hexadecimal digits.

#include <cstdint>
#include <string>
#include <vector>

class CSong;

class CSmartMsgEncoder {
public:
    // The song is not owned and must outlive the encoder.
    CSmartMsgEncoder(const CSong* song, int32_t track) : m_pSong(song), m_nTrack(track) {}
    virtual ~CSmartMsgEncoder() = default;
    CSmartMsgEncoder(const CSmartMsgEncoder&) = delete;
    CSmartMsgEncoder& operator=(const CSmartMsgEncoder&) = delete;

    // Replaces texts with the message texts of the tone, each "//SCKL15811581" with the reference
    // number, part count and part number, a blank and up to 30 bytes as upper-case hex digits.
    // False (texts empty, no reference used) for no song, a bad track index, or a track needing
    // more than 255 instructions, which the pattern's 8-bit count cannot hold.
    bool Encode(std::vector<std::string>& texts);

    static constexpr int kMaxInstructions = 255;
    static constexpr size_t kBytesPerText = 30;

private:
    // The tone's bytes; empty when Encode refuses.
    std::vector<uint8_t> BuildTone();

    const CSong* m_pSong;
    int32_t m_nTrack;
    int32_t m_nCount2 = 0;       // instruction count times two
    int32_t m_nScaleClass = 0;   // -1, 0 or 1
};
