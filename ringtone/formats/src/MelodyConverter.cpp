/*
 * Maps melody format numbers to converter classes, one mapping for each direction.
 * CreateMelodyConverter builds a converter around an existing song, while DecodeMelody builds one
 * without a song and lets it make the song from the melody's bytes. Only the formats 3010 to 3060
 * in steps of ten decode, and HasMelodyDecoder answers for exactly those. An unknown number gives
 * a null pointer in both directions, so callers must test the result.
 */
#include "ringtone/MelodyConverter.h"

#include "ringtone/FileNoteConverters.h"
#include "ringtone/NativeMelodyConverters.h"
#include "ringtone/RingtonePhone.h"
#include "ringtone/Song.h"

std::unique_ptr<IMelodyConverter> CreateMelodyConverter(int melodyFormat, const CSong& song,
                                                        const CRingtonePhoneInfo& info,
                                                        const std::string& modelKey)
{
    switch (melodyFormat) {
    case 3010: return std::make_unique<CFormat3010Converter>(song, &info);
    case 3020: return std::make_unique<CFormat3020Converter>(song, &info);
    case 3030: return std::make_unique<CFormat3030Converter>(song, &info);
    case 3040: return std::make_unique<CFormat3040Converter>(song, &info);
    case 3050: return std::make_unique<CFormat3050Converter>(song, &info);
    case 3060: return std::make_unique<CFormat3060Converter>(song, &info);
    case 2010: return std::make_unique<CFormat2010Converter>(song, &info, modelKey);
    case 6:
    case 1010:
    case 1030:
    case 1031: return std::make_unique<CFileNoteConverter>(song, &info);
    case 2020:
    case 2021:
    case 2030: return std::make_unique<CTextNoteConverter>(song, &info);
    default: return nullptr;
    }
}

// Must agree with the cases in DecodeMelody: 3040 passes, 3045 fails on the remainder 5, and 3070
// fails on the range.
bool HasMelodyDecoder(int melodyFormat)
{
    return melodyFormat >= 3010 && melodyFormat <= 3060 && melodyFormat % 10 == 0;
}

std::unique_ptr<CSong> DecodeMelody(const RingtoneMelody& melody, const CRingtonePhoneInfo& info)
{
    std::unique_ptr<CDecodingNoteConverter> converter;
    switch (melody.format) {
    case 3010: converter = std::make_unique<CFormat3010Converter>(&info); break;
    case 3020: converter = std::make_unique<CFormat3020Converter>(&info); break;
    case 3030: converter = std::make_unique<CFormat3030Converter>(&info); break;
    case 3040: converter = std::make_unique<CFormat3040Converter>(&info); break;
    case 3050: converter = std::make_unique<CFormat3050Converter>(&info); break;
    case 3060: converter = std::make_unique<CFormat3060Converter>(&info); break;
    default: return nullptr;
    }
    // The caller owns a clone, made while the local converter still exists.
    return converter->Decode(melody.bytes).Clone();
}
