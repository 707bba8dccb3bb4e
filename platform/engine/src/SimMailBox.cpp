/*
 * Stores each mail box of a simulated phone as one archive file, and the settings of the last put
 * to each box in an ini file beside them. Loading reads a whole file into memory and parses it;
 * saving builds all bytes first and then replaces the file's contents, so adding a mail means
 * loading, appending and saving. Writer and parser must keep the same field order, as the format
 * carries no field names.
 */
#include "engine/SimMailBox.h"

#include "engine/SimSample.h"

#include "core/Archive.h"
#include "core/File.h"
#include "core/FileUtil.h"
#include "core/IniFile.h"

namespace {

constexpr const char* kSignature = "VxSimMailBox";
// The parser accepts exactly this value, so raising it makes existing boxes unreadable unless the
// parser learns both forms.
constexpr int32_t kVersion = 1;

} // namespace

std::vector<uint8_t> SimMailBoxBytes(const std::vector<SimMail>& mails)
{
    CMemFile f;
    {
        // The inner scope ends the archive before f.Data() is taken, so nothing can still be
        // waiting in it.
        CArchive ar(&f, CArchive::store);
        ar << std::string(kSignature) << kVersion << int32_t(mails.size());
        for (const SimMail& m : mails) {
            ar << m.status << m.from << m.to << m.cc << m.bcc << m.subject << m.date << m.body;
            ar << m.deliveryReport << m.newsflash << int32_t(m.attachments.size());
            for (const SimMailAttachment& a : m.attachments)
                ar << a.name << uint8_t(a.apart ? 1 : 0) << a.data;
        }
    }
    return f.Data();
}

std::vector<SimMail> ParseSimMailBox(const uint8_t* data, size_t size)
{
    CMemFile f(data, size);
    CArchive ar(&f, CArchive::load);
    if (ar.ReadString() != kSignature || ar.ReadInt32() != kVersion)
        ThrowArchiveException(CArchiveException::badSchema, "not a simulated mail box");
    const int32_t count = ar.ReadInt32();
    if (count < 0)
        ThrowArchiveException(CArchiveException::badSchema, "negative count");
    std::vector<SimMail> mails;
    for (int32_t i = 0; i < count; ++i) {  // each pass reads bytes, so the loop ends with them
        SimMail m;
        ar >> m.status >> m.from >> m.to >> m.cc >> m.bcc >> m.subject >> m.date >> m.body;
        ar >> m.deliveryReport >> m.newsflash;
        const int32_t n = ar.ReadInt32();
        if (n < 0)
            ThrowArchiveException(CArchiveException::badSchema, "negative count");
        // Three is the least an attachment can take: the flag byte and at least one byte for each
        // of its two strings.
        ar.CheckCount(uint64_t(n), 3);
        for (int32_t j = 0; j < n; ++j) {
            SimMailAttachment a;
            a.name = ar.ReadString();
            a.apart = ar.ReadByte() != 0;
            a.data = ar.ReadString();
            m.attachments.push_back(std::move(a));
        }
        mails.push_back(std::move(m));
    }
    return mails;
}

namespace {

const char* BoxFileName(bool inbox)
{
    return inbox ? "InBox.dat" : "OutBox.dat";
}

} // namespace

std::string SimMailBoxPath(const std::string& modelKey, bool inbox)
{
    return vxfs::DataFolder() + "/SimPhone/" + modelKey + "/Mail/" + BoxFileName(inbox);
}

std::string SimMailBoxReadPath(const std::string& modelKey, bool inbox)
{
    // With neither file present this is the own path, which LoadSimMailBox treats as an empty box.
    return SimOwnOrSample(SimMailBoxPath(modelKey, inbox), SimSamplePath(modelKey + "/Mail/" + BoxFileName(inbox)));
}

// False means that the file exists but could not be read or parsed. The mails are then empty, not
// partial, because the parsed list is assigned after the whole parse has succeeded.
bool LoadSimMailBox(const std::string& path, std::vector<SimMail>& mails)
{
    mails.clear();
    if (!vxfs::FileExists(path))
        return true;
    try {
        const std::vector<uint8_t> bytes = ReadWholeFile(path);
        mails = ParseSimMailBox(bytes.data(), bytes.size());
        return true;
    } catch (const CArchiveException&) {
    } catch (const CFileException&) {
    }
    return false;
}

bool SaveSimMailBox(const std::string& path, const std::vector<SimMail>& mails)
{
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && !vxfs::MakeDirectories(path.substr(0, slash)))
        return false;
    return vxfs::AtomicWriteBytes(path, SimMailBoxBytes(mails));
}

namespace {

std::string SimMailPutPath(const std::string& modelKey)
{
    return vxfs::DataFolder() + "/SimPhone/" + modelKey + "/Mail/LastPut.ini";
}

} // namespace

bool LoadSimMailPut(const std::string& modelKey, bool inbox, SimMailPut& put)
{
    CIniFile ini;
    const char* section = inbox ? "InBox" : "OutBox";
    // Mode doubles as the mark that a put was recorded; without it, put keeps its earlier
    // contents.
    if (!ini.Load(SimMailPutPath(modelKey)) || !ini.HasValue(section, "Mode"))
        return false;
    put.mode = ini.GetInt(section, "Mode");
    put.hasCenter = ini.HasValue(section, "Center");
    put.center = ini.GetString(section, "Center");
    return true;
}

bool SaveSimMailPut(const std::string& modelKey, bool inbox, const SimMailPut& put)
{
    const std::string path = SimMailPutPath(modelKey);
    CIniFile ini;
    // Both boxes share this file, so it is loaded first to carry the other box's section over.
    if (!ini.Load(path) || !vxfs::MakeDirectories(path.substr(0, path.rfind('/'))))
        return false;
    const char* section = inbox ? "InBox" : "OutBox";
    // Clearing the section removes an older Center when the new put has none.
    ini.DeleteSection(section);
    ini.SetInt(section, "Mode", put.mode);
    if (put.hasCenter)
        ini.SetString(section, "Center", put.center);
    return ini.SaveAs(path);
}
