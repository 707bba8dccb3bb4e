#pragma once
// The simulated phone's mail boxes: one file per box in the model's "Mail" folder
// ("InBox.dat", "OutBox.dat"). Also the phone-format data its conversions produce, and the
// record of the last write to each box ("LastPut.ini" there).

#include <cstdint>
#include <string>
#include <vector>

struct SimMailAttachment {
    std::string name;
    std::string data;
    bool apart = false;  // the data travels as a named file: records carry no data pointer
};

struct SimMail {
    int32_t status = 0;
    std::string from, to, cc, bcc, subject, date, body;
    int32_t deliveryReport = 0;
    int32_t newsflash = 0;
    std::vector<SimMailAttachment> attachments;
};

// Bytes of a box. Parsing throws CArchiveException for bytes that are not a box.
std::vector<uint8_t> SimMailBoxBytes(const std::vector<SimMail>& mails);
std::vector<SimMail> ParseSimMailBox(const uint8_t* data, size_t size);

// Whole box files of a model (DataFolder()/SimPhone/<key>/Mail/). A missing file is an
// empty box; false when the file cannot be read or written.
std::string SimMailBoxPath(const std::string& modelKey, bool inbox);
// The file a read of the box takes: the model's own, or while it has none the sample shipped
// in the program folder ("SimPhone/<key>/Mail/InBox.dat", engine/SimSample.h).
std::string SimMailBoxReadPath(const std::string& modelKey, bool inbox);
bool LoadSimMailBox(const std::string& path, std::vector<SimMail>& mails);
bool SaveSimMailBox(const std::string& path, const std::vector<SimMail>& mails);

// What the last write to a box was given: the put mode and the message-centre number
// (hasCenter false: the engine got null).
struct SimMailPut {
    int mode = 0;
    bool hasCenter = false;
    std::string center;
};
// False when no write to that box is recorded or the record cannot be read or written.
bool LoadSimMailPut(const std::string& modelKey, bool inbox, SimMailPut& put);
bool SaveSimMailPut(const std::string& modelKey, bool inbox, const SimMailPut& put);
