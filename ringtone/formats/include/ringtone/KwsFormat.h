#pragma once
// KWS ringtone file (.kws): one voice as notes with durations in milliseconds, read and written
// as at tempo 120 (a quarter lasts 500 ms).

#include "ringtone/ScoreEditor.h"
#include "ringtone/TitleFromFile.h"
#include "ringtone/Track.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFile;
class CSong;

class CKwsFormat {
public:
    CKwsFormat() = default;
    CKwsFormat(const CKwsFormat&) = delete;
    CKwsFormat& operator=(const CKwsFormat&) = delete;
    virtual ~CKwsFormat();

    // Empties the state (notes of an earlier read included) and sets the file to read.
    void Reset(const std::string& path);
    // Reads the file at the path; the song (one track, titled after the file name) is owned by
    // this object until the next Reset or Read; nullptr for a file that cannot be opened or read
    // (GetError: the system's reason), one that ends before its size words ("the file ends
    // early") or whose size words are not a matching pair ("not a KWS file").
    CSong* Read();
    // As Read, on an open file; the path only gives the title. A file error throws
    // CFileException.
    CSong* Read(CFile& file);
    // Why the last Read gave nullptr (UTF-8); empty after a song.
    const std::string& GetError() const { return m_strError; }
    // The file name of the last read and what storing it as the title changed.
    const vxread::TitleFold& GetTitleFold() const { return m_title; }
    // Replaces image with the file of the song's first track; false (image empty) for a song
    // without tracks. A track that leaves 59..83 moves by the whole octaves that bring the most
    // of its notes inside; a note still outside is moved by octaves into the range.
    static bool Write(const CSong& song, std::vector<uint8_t>& image);

    // Length code of a duration in milliseconds, and the milliseconds written for a length code.
    static int32_t LengthOfDuration(int32_t ms);
    static int32_t DurationOfLength(int32_t length);

private:
    std::unique_ptr<CScoreEditor> m_pEditor;
    CNoteArray m_notes;
    std::string m_strPath;
    std::string m_strError;
    vxread::TitleFold m_title;
    uint32_t m_nSize = 0;
    uint32_t m_nCount = 0;
};
