#pragma once
// The phones' own melody images: one converter per melody format, each adapting the song in
// its constructor, writing the image in Encode and, except 2010, reading one back in Decode.
// Multi-byte fields are little-endian unless a format says otherwise. Decode reads at most
// the image's bytes and the song model's limits; pitches outside 28..96 fold by octaves.

#include "ringtone/PhoneNoteConverter.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Each single-byte character becomes its full-width CP932 form (JIS X 0208); a half-width kana
// followed by a voiced or semi-voiced mark becomes one kana; a byte without a form is copied
// with the byte after it (when there is one).
std::string ToFullWidth(std::string_view cp932);

// Converters that read their image back.
class CDecodingNoteConverter : public CPhoneNoteConverter {
public:
    using CPhoneNoteConverter::CPhoneNoteConverter;
    // The working song becomes the image's song; it stays the converter's.
    virtual CSong& Decode(std::span<const uint8_t> image) = 0;
};

#define VX_NATIVE_CONVERTER(Name)                                                   \
    class Name : public CDecodingNoteConverter {                                    \
    public:                                                                         \
        /* For Decode: no song yet. */                                              \
        explicit Name(const CRingtonePhoneInfo* info);                              \
        Name(const CSong& song, const CRingtonePhoneInfo* info);                    \
        void Encode(std::vector<uint8_t>& bytes) override;                          \
        CSong& Decode(std::span<const uint8_t> image) override;                     \
    }

// Head, name block, one record per track the phone holds, 4 bytes per note.
VX_NATIVE_CONVERTER(CFormat3010Converter);
// Fixed head, tempo and count digits, four digits per note of track 0.
VX_NATIVE_CONVERTER(CFormat3020Converter);
// Digit stream of track 0: 54 sixteenth slots, then the full-width title.
VX_NATIVE_CONVERTER(CFormat3030Converter);
// Digit stream: title, note count, tempo code and four digits per note of track 0.
VX_NATIVE_CONVERTER(CFormat3040Converter);
// Two counted parts: title, then the notes of track 0.
VX_NATIVE_CONVERTER(CFormat3050Converter);
// Digit stream of track 0: its sixteenths, then exactly 256 notes of pitch code and sixteenths.
VX_NATIVE_CONVERTER(CFormat3060Converter);

#undef VX_NATIVE_CONVERTER

// Byte image of three track blocks, each at most 512 bytes.
class CFormat2010Converter : public CPhoneNoteConverter {
public:
    static constexpr size_t kMaxBlockBytes = 512;

    CFormat2010Converter(const CSong& song, const CRingtonePhoneInfo* info, std::string modelKey);
    void Encode(std::vector<uint8_t>& bytes) override;
    const std::string& ModelKey() const { return m_strModelKey; }

    // Volume code 0..63 of a track volume 0..127 (others clamped).
    static uint8_t VolumeCode(int32_t volume);

private:
    std::string m_strModelKey;
};
