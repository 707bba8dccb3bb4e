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

// The program's converters by melody format. None is available yet: every format gives null.
std::unique_ptr<IMelodyConverter> CreateMelodyConverter(int melodyFormat, const CSong& song,
                                                        const CRingtonePhoneInfo& info,
                                                        const std::string& modelKey);
