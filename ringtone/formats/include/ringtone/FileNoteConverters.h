#pragma once
// Melody images that are whole files: the adapted song goes through the program's own file
// writer into a temporary "~VX" folder and the file's bytes are read back. Neither decodes.
//
//   MelodyFormat  file        writer
//   6             mid0.mmf    SMAF export, copy status 1, four operators on all 16 tracks
//   1010          MFi2.mld    MFi version 2, no tempo snapping
//   1030          mid0.mid    standard MIDI format 0
//   1031          mid1.mid    standard MIDI format 1
//   2020          EMY.emy     eMelody text
//   2021          IMY.imy     iMelody text
//   2030          KWS.kws     KWS image
//
// The first four are CFileNoteConverter's, the last three CTextNoteConverter's.

#include "ringtone/PhoneNoteConverter.h"

#include <cstdint>
#include <vector>

class CFile;

namespace vxfilenote {
// The file name of a format the converter writes; null for any other format.
const char* FileNameOf(int melodyFormat, bool textFormats);
} // namespace vxfilenote

class CFileNoteConverter : public CPhoneNoteConverter {
public:
    // Adapts song to info's phone at once; info is not owned.
    CFileNoteConverter(const CSong& song, const CRingtonePhoneInfo* info) : CPhoneNoteConverter(song, info) {}
    // Empties bytes, then fills them with the file of the record's MelodyFormat; they stay
    // empty for a format of the other converter or none, a file that cannot be made, a
    // failing writer and a declined writer's question. The temporary folder is always removed.
    void Encode(std::vector<uint8_t>& bytes) override;

protected:
    virtual bool IsTextConverter() const { return false; }
    // Writes the working song in format into file; false on a writer failure.
    bool WriteFormat(int format, CFile& file);
};

class CTextNoteConverter : public CFileNoteConverter {
public:
    using CFileNoteConverter::CFileNoteConverter;

protected:
    bool IsTextConverter() const override { return true; }
};
