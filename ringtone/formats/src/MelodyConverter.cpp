#include "ringtone/MelodyConverter.h"

std::unique_ptr<IMelodyConverter> CreateMelodyConverter(int, const CSong&, const CRingtonePhoneInfo&,
                                                        const std::string&) {
    return nullptr;
}
