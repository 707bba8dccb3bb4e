#pragma once
// What writing the editor's song to a phone needs of a melody converter: a copy of the song
// adapted to the phone's capability record, the question about what adapting changed, and
// the phone's bytes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CSong;
class CRingtonePhoneInfo;
struct RingtoneMelody;

class IMelodyConverter {
public:
    virtual ~IMelodyConverter() = default;
    // The adapted song; it stays the converter's.
    virtual CSong& Read() = 0;
    // True when adapting changed anything.
    virtual bool IsChanged() const = 0;
    // Lists the changes in one OK/Cancel question; true on OK.
    virtual bool ConfirmConversion() = 0;
    // The phone's bytes of the adapted song; empty when encoding failed.
    virtual void Encode(std::vector<uint8_t>& bytes) = 0;
};

// Makes the converter for writing a melody format and adapts song at once; null when the
// format has none. modelKey is the current phone model's key.
using MelodyConverterFactory = std::function<std::unique_ptr<IMelodyConverter>(
    int melodyFormat, const CSong& song, const CRingtonePhoneInfo& info, const std::string& modelKey)>;

// The program's converters by melody format: the native formats 3010-3060 and 2010, the files
// 6, 1010, 1030 and 1031 and the texts 2020, 2021 and 2030; null for the others.
std::unique_ptr<IMelodyConverter> CreateMelodyConverter(int melodyFormat, const CSong& song,
                                                        const CRingtonePhoneInfo& info,
                                                        const std::string& modelKey);

// The song of a melody read from the phone, decoded by its format with info's limits and
// tempos; null when the format has no reader.
std::unique_ptr<CSong> DecodeMelody(const RingtoneMelody& melody, const CRingtonePhoneInfo& info);

// Whether DecodeMelody reads melodyFormat.
bool HasMelodyDecoder(int melodyFormat);
