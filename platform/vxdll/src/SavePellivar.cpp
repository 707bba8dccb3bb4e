/*
 * Packs files into a zip archive under a temporary name and renames it to the target once it is
 * complete. libzip does the real work at Close(), so the source files must stay in place until
 * then.
 */
#include "vxdll/SavePellivar.h"

#include "ui/MessageBox.h"
#include "vxext/MyFileDialog.h"

#include <zip.h>

#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Closes (or discards) the archive on every path out.
class PellivarArchive {
public:
    explicit PellivarArchive(const std::string& path)
    {
        int error = 0;
        // ZIP_TRUNCATE drops the content of a leftover temporary file. On failure the handle is
        // null, which IsOpen() reports.
        m_zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    }
    ~PellivarArchive()
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    // A copy would release the same handle twice.
    PellivarArchive(const PellivarArchive&) = delete;
    PellivarArchive& operator=(const PellivarArchive&) = delete;

    bool IsOpen() const { return m_zip != nullptr; }
    bool Add(const std::string& path, const std::string& name)
    {
        // Length -1: to the end of the file.
        zip_source_t* source = zip_source_file(m_zip, path.c_str(), 0, -1);
        if (!source)
            return false;
        // libzip refuses a name already in the archive, so a/x.png and b/x.png together make the
        // whole save fail. After a successful add the archive owns the source; after a failed one
        // it must be freed here.
        if (zip_file_add(m_zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            return false;
        }
        return true;
    }
    // Writes the archive; the files are read now.
    bool Close()
    {
        const bool ok = zip_close(m_zip) == 0;
        // A failed zip_close leaves the handle open, so it is kept for the destructor to discard.
        if (ok)
            m_zip = nullptr;
        return ok;
    }

private:
    zip_t* m_zip = nullptr;
};

} // namespace

bool VxuWritePellivar(std::span<const std::string> paths, const std::string& target)
{
    if (paths.empty() || target.empty())
        return false;
    const fs::path out(target);
    // Attachments.zip is built as Attachments.zip.part in the same directory, which keeps the
    // rename within one file system.
    const fs::path temp = out.parent_path() / (out.filename().string() + ".part");
    std::error_code ec;
    bool ok = false;
    {
        // The inner block ends the archive's life before the file is renamed or removed.
        PellivarArchive archive(temp.string());
        ok = archive.IsOpen();
        for (const std::string& path : paths) {
            if (!ok)
                break;
            ok = fs::is_regular_file(fs::path(path), ec) && archive.Add(path, fs::path(path).filename().string());
        }
        ok = ok && archive.Close();
    }
    if (ok)
        fs::rename(temp, out, ec);
    if (!ok || ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

bool VxuSavePellivar(std::span<const std::string> paths, QWidget* owner)
{
    if (paths.empty())
        return false;
    CMyFileDialog dlg(false, "zip", "Attachments.zip",
                      CMyFileDialog::OFN_OVERWRITEPROMPT | CMyFileDialog::OFN_HIDEREADONLY,
                      "Archive (*.zip)|*.zip||", owner);
    if (dlg.DoModal() != IDOK)
        return false;
    return VxuWritePellivar(paths, dlg.GetPathName());
}
