#pragma once
// "RingtoneInfo.dat" in the "Ringtone" sub-folder of the program folder: how each phone
// model takes melodies by short message and by upload.
//
// Comma-separated text. Line 0 is free; line 1 names the columns, matched without case:
// "ID" (model key), "Ignore" (a non-empty value skips the line), "MailType" (decimal
// melody format for sending by short message), "UploadType" (decimal); other columns are
// skipped. Data lines follow from line 2.

#include <optional>
#include <string>
#include <string_view>

struct RingtoneInfoRow {
    int mailType = 0;
    int uploadType = 0;
};

class CRingtoneInfoFile {
public:
    static constexpr size_t kMaxFileSize = 4 << 20;  // a longer file is not read

    // ProgramFolder()/Ringtone/RingtoneInfo.dat
    static std::string DefaultPath();

    // The first line not ignored whose "ID" equals key exactly (case counts). None for an
    // empty key, a missing or unreadable file, fewer than two lines, a header without "ID",
    // or no such line.
    static std::optional<RingtoneInfoRow> Find(const std::string& path, const std::string& key);
    static std::optional<RingtoneInfoRow> FindInText(std::string_view text, const std::string& key);
};
