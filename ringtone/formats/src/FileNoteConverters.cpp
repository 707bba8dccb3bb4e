/*
 * Turns a song into the bytes of the ringtone format that the phone info names. Encode looks up a
 * file name for the format code, has WriteFormat fill that file in a temporary folder, then closes
 * it and reads it back whole. Failures along the way leave the result empty.
 */
#include "ringtone/FileNoteConverters.h"

#include "core/Exceptions.h"
#include "core/File.h"
#include "core/FileUtil.h"
#include "ringtone/KwsFormat.h"
#include "ringtone/MelodyText.h"
#include "ringtone/MfiWriter.h"
#include "ringtone/MidiBuilder.h"
#include "ringtone/RingtonePhoneInfo.h"
#include "ringtone/SmafExporter.h"
#include "ringtone/Song.h"

#include <array>
#include <string>

// The two code sets are separate: 2020 gives "EMY.emy" with textFormats and null without. Null
// makes Encode stop before it creates a folder.
const char* vxfilenote::FileNameOf(int melodyFormat, bool textFormats)
{
    if (textFormats) {
        switch (melodyFormat) {
        case 2020: return "EMY.emy";
        case 2021: return "IMY.imy";
        case 2030: return "KWS.kws";
        default: return nullptr;
        }
    }
    switch (melodyFormat) {
    case 6: return "mid0.mmf";
    case 1010: return "MFi2.mld";
    case 1030: return "mid0.mid";
    case 1031: return "mid1.mid";
    default: return nullptr;
    }
}

bool CFileNoteConverter::WriteFormat(int format, CFile& file)
{
    CSong& song = *Read();
    switch (format) {
    case 6: {
        // The exporter gets a bare pointer, so this array must live until Write returns.
        std::array<uint8_t, CSmafExporter::kFlagTracks> fourOp;
        fourOp.fill(1);
        return CSmafExporter(&song, 1, fourOp.data()).Write(file);
    }
    case 1010: return CMfiWriter(&song, 2, false).Write(file);
    case 1030: return CSmfFormat0Writer(&song).Write(file);
    case 1031: return CSmfFormat1Writer(&song).Write(file);
    case 2020:
    case 2021: {
        std::string text;
        const bool ok = format == 2020 ? CEMelodyFormat().Write(song, text) : CIMelodyFormat().Write(song, text);
        // A failed text conversion puts nothing in the file.
        if (ok)
            file.Write(text.data(), text.size());
        return ok;
    }
    case 2030: {
        std::vector<uint8_t> image;
        if (!CKwsFormat::Write(song, image))
            return false;
        file.Write(image.data(), image.size());
        return true;
    }
    default: return false;
    }
}

void CFileNoteConverter::Encode(std::vector<uint8_t>& bytes)
{
    bytes.clear();
    // Without phone info the code is 0, which has no file name, so bytes stays empty.
    const int format = Info() ? Info()->MelodyFormat : 0;
    const char* name = vxfilenote::FileNameOf(format, IsTextConverter());
    if (!name)
        return;
    const CVxTempFolder folder("~VX");
    if (!folder.IsValid())
        return;
    const std::string path = folder.FilePath(name);
    try {
        CDiskFile out;
        if (!out.Open(path, CFile::modeCreate | CFile::modeWrite))
            return;
        if (!WriteFormat(format, out))
            return;
        // Closed before it is reopened, so the length read below covers everything written.
        out.Close();
        CDiskFile in;
        if (!in.Open(path, CFile::modeRead))
            return;
        const uint64_t length = in.GetLength();
        if (length == 0)
            return;
        // Read into a local vector first, so a short read leaves bytes empty.
        std::vector<uint8_t> image(static_cast<size_t>(length));
        if (in.Read(image.data(), image.size()) != image.size())
            return;
        bytes = std::move(image);
    } catch (const CFileException&) {
        bytes.clear();
    }
}
