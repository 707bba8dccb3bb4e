#pragma once
// What every melody-text fuzz target checks after a read.
#include "core/CodePage.h"
#include "ringtone/Song.h"
#include "ringtone/TitleFromFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A refused text always says why; whatever bytes the name held, the title is code-page text and
// a change is counted.
inline void CheckMelodyRead(const CSong* song, const std::string& why, const vxread::TitleFold& title)
{
    if ((song == nullptr) == why.empty())
        __builtin_trap();
    bool lossy = false;
    if (song && (cp932::ToUtf8(song->m_strTitle, &lossy), lossy))
        __builtin_trap();
    if (title.changed < 0)
        __builtin_trap();
}

// Reads data with a melody-text format (iMelody or eMelody) and checks the read.
template <class Format>
int FuzzMelodyText(const uint8_t* data, size_t size)
{
    Format format;
    const CSong* song = format.Read(std::string_view(reinterpret_cast<const char*>(data), size));
    CheckMelodyRead(song, format.GetError(), format.GetTitleFold());
    return 0;
}
