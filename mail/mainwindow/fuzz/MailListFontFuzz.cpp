// The list font record as read back from the profile.
#include "mailwindow/MailListFont.h"

#include <QtGui/QFont>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Feeds arbitrary bytes to the font record parser; rejected input ends the run, an accepted record
// must keep its face name and weight through Serialize and a second Parse.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto record = mailwindow::MailListFontRecord::Parse(std::span<const uint8_t>(data, size));
    if (!record)
        return 0;
    // The longest name accepted is kFaceSize - 1.
    if (record->faceName.size() >= mailwindow::MailListFontRecord::kFaceSize)
        std::abort();
    const auto again = mailwindow::MailListFontRecord::Parse(record->Serialize());
    if (!again || again->faceName != record->faceName || again->weight != record->weight)
        std::abort();
    (void)record->ToFont();
    return 0;
}
