// The ringtone phone's sending operations: SMS texts, melody upload and ready ringtones.
#include "ringtone/RingtonePhone.h"

#include "core/File.h"
#include "core/FileUtil.h"
#include "core/Profile.h"
#include "ringtone/MfiWriter.h"
#include "ringtone/MidiBuilder.h"
#include "ringtone/PhoneNoteConverter.h"
#include "ringtone/RingtonePhoneStrings.h"
#include "ringtone/RingtoneSending.h"
#include "ringtone/ScoreEditor.h"
#include "ringtone/SmafExporter.h"
#include "ringtone/SmafSettingDlg.h"
#include "ringtone/SmartMsgEncoder.h"
#include "ringtone/TitleFromFile.h"
#include "ringtone/Song.h"
#include "ui/MessageBox.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace rtsendphone {

int NotesInSong(const CSong& song)
{
    int n = 0;
    for (int t = 0; t < song.GetSize(); ++t)
        n += song.GetAt(t)->GetNoteCount();
    return n;
}

// 0 stands both for a missing record and for a record without a format; the senders treat the two
// alike as not supported.
int FormatOf(const CRingtonePhone& phone)
{
    const CRingtonePhoneInfo* info = phone.GetCurRingtoneInfo();
    return info ? info->MelodyFormat : 0;
}

// Writes the editor's song as the upload's melody file of format into folder; its path, or
// empty on a failure or a declined question (declined: *declined set).
std::string WriteMelodyFile(CScoreEditor& editor, int format, const std::string& carrier, const std::string& folder,
                            bool* declined)
{
    CSong* song = editor.GetSong();
    std::string ext;
    std::function<bool(CFile&)> write;
    // Declared outside the switch because the writer made for format 6 captures it by reference
    // and runs only after the switch.
    std::unique_ptr<CSmafSettingDlg> smaf;
    switch (format) {
    case 1:
    case 2:
        ext = ".mld";
        // Formats 1 and 2 share the writer and extension and differ only in the last argument,
        // which is true for 2.
        write = [song, format](CFile& f) { return CMfiWriter(song, 1, format == 2).Write(f); };
        break;
    case 3:
        ext = ".mld";
        write = [song](CFile& f) { return CMfiWriter(song, 2, false).Write(f); };
        break;
    case 5:
        // The carrier changes only the extension here; the bytes come from the same writer.
        ext = carrier == "au" ? ".pmd" : ".mid";
        write = [song](CFile& f) { return CSmfFormat0Writer(song).Write(f); };
        break;
    case 6:
        smaf = std::make_unique<CSmafSettingDlg>(nullptr);
        if (smaf->DoModal() != IDOK) {
            *declined = true;
            return {};
        }
        ext = ".mmf";
        write = [song, &smaf](CFile& f) {
            return CSmafExporter(song, smaf->m_dwCopyStatus, smaf->m_abFourOp.data()).Write(f);
        };
        break;
    default:
        return {};
    }
    const std::string path = folder + "/melody" + ext;
    bool ok = false;
    CMemFile image;
    // The melody is built in memory first, so a writer that fails or throws halfway leaves no
    // partial file in the folder.
    try {
        ok = write(image);
    } catch (const std::exception&) {
        ok = false;
    }
    // A writer that succeeds but produces nothing counts as declined, so SendMelodyByInternet ends
    // without an upload error.
    if (ok && image.GetLength() == 0) {
        *declined = true;
        return {};
    }
    if (!ok || !vxfs::AtomicWriteBytes(path, image.Data()))
        return {};
    // Done after the file is written, because AppendSmafCrc computes its sum over the bytes on
    // disk.
    if (format == 6 && carrier == "au" && !rtsend::AppendSmafCrc(path))
        return {};
    return path;
}

} // namespace rtsendphone

bool CRingtonePhone::AdaptSongForSending(CScoreEditor& editor)
{
    CPhoneNoteConverter converter(editor.Song(), GetCurRingtoneInfo());
    // The qualified name picks the Read of CWriterReadSlot and bypasses virtual dispatch. The
    // result is a reference, so it is used only while converter is in scope.
    CSong& adapted = converter.vxphonenote::CWriterReadSlot::Read();
    if (rtsendphone::NotesInSong(adapted) == 0) {
        VxMessageBox(RingtonePhoneText(IDS_NO_NOTES_TO_SEND), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // An unchanged song goes on without a question. A changed one needs consent each time, as
    // m_bNoConvertPrompt is not consulted here, and only then replaces the editor's song.
    if (converter.IsChanged()) {
        if (!converter.ConfirmConversion())
            return false;
        editor.SetSong(adapted, true);
    }
    return true;
}

bool CRingtonePhone::SendMelodyBySms(CScoreEditor& editor)
{
    const int format = rtsendphone::FormatOf(*this);
    if (format == 0) {
        VxMessageBox(rtsend::SendingText(IDS_SMS_NOT_SUPPORTED), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    std::vector<std::string> texts;
    // The encoder runs only for format 10. Any other format except 0, a failed encoding and an
    // empty result all end in the same message.
    if (format != 10 || !CSmartMsgEncoder(&editor.Song(), editor.GetCurTrack()).Encode(texts) || texts.empty()) {
        VxMessageBox(rtsend::SendingText(IDS_MAIL_FAILED), MB_OK);
        return false;
    }
    // Declared before the dialog so that it is destroyed after it: the dialog takes it by
    // reference and still writes the target to it from its destructor.
    CProfile profile = CProfile::AtPath(CPhoneInfoBase::ProfilePath());
    CTargetPhoneDlg dlg(std::move(texts), profile);
    return dlg.DoModal() == IDOK;
}

bool CRingtonePhone::SendMelodyByInternet(CScoreEditor& editor)
{
    const int format = rtsendphone::FormatOf(*this);
    if (format == 0) {
        VxMessageBox(rtsend::SendingText(IDS_INET_NOT_SUPPORTED), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // Comes before the file is made because WriteMelodyFile takes the song from the editor, where
    // the adapted one has been stored by then.
    if (!AdaptSongForSending(editor))
        return false;
    // Both upload files are written here and the dialog gets only their paths, so the folder has
    // to stay in scope until DoModal returns.
    const CVxTempFolder folder("~VX");
    bool declined = false;
    const std::string melody =
        folder.IsValid() ? rtsendphone::WriteMelodyFile(editor, format, GetCarrierName(), folder.GetPath(), &declined)
                         : std::string();
    // Tested before the empty path, since a declined question also returns an empty path and would
    // otherwise be reported as a failed upload.
    if (declined)
        return false;
    std::string page;
    if (melody.empty() || !rtsend::WriteDownloadPage(folder.GetPath(), melody, GetCarrierName(), GetModelName(), page)) {
        VxMessageBox(rtsend::SendingText(IDS_UPLOAD_FAILED), MB_OK);
        return false;
    }
    std::error_code ec;
    // The finished file is measured, so the two bytes of an appended checksum count towards the
    // limit.
    const auto size = std::filesystem::file_size(melody, ec);
    if (ec || !rtsend::ConfirmSize(size_t(size), format, GetCurRingtoneInfo()))
        return false;
    CSendInternetDlg dlg(melody, page);
    return dlg.DoModal() == IDOK;
}

bool CRingtonePhone::SendRingtoneByMail()
{
    if (rtsendphone::FormatOf(*this) != 6) {
        VxMessageBox(rtsend::SendingText(IDS_RINGTONE_NOT_SUPPORTED), MB_OK);
        return false;
    }
    const CVxTempFolder folder("~VX");
    std::string path;
    size_t size = 0;
    // Ends without a message, as a false result also covers the user cancelling the file choice.
    if (!folder.IsValid() || !rtsend::MakeRingtoneFile(folder.GetPath(), path, size))
        return false;
    // Format 0 skips the MFi question in ConfirmSize and leaves only the size check.
    if (!rtsend::ConfirmSize(size, 0, GetCurRingtoneInfo()))
        return false;
    // The attachment is named in the mail's code page.
    vxread::TitleFold fold;
    (void)vxread::TitleFromFileName(std::filesystem::path(path).filename().string(), &fold);
    vxread::TellTitleFold(fold, nullptr);
    CSendMailDlg dlg({}, path);
    return dlg.DoModal() == IDOK;
}

bool CRingtonePhone::SendRingtoneByInternet()
{
    if (rtsendphone::FormatOf(*this) != 6) {
        VxMessageBox(rtsend::SendingText(IDS_RINGTONE_NOT_SUPPORTED), MB_OK);
        return false;
    }
    const CVxTempFolder folder("~VX");
    std::string path, page;
    size_t size = 0;
    const std::string carrier = GetCarrierName();
    // The order of the tests is the order of the work: copy the file, append the checksum for HDML
    // carriers, then write the page that points to it. The first failure stops the rest.
    if (!folder.IsValid() || !rtsend::MakeRingtoneFile(folder.GetPath(), path, size) ||
        (rtsend::IsHdmlCarrier(carrier) && !rtsend::AppendSmafCrc(path)) ||
        !rtsend::WriteDownloadPage(folder.GetPath(), path, carrier, GetModelName(), page)) {
        VxMessageBox(rtsend::SendingText(IDS_RINGTONE_CREATE_FAILED), MB_OK);
        return false;
    }
    std::error_code ec;
    // Measured again because AppendSmafCrc may have added two bytes since MakeRingtoneFile
    // reported the size; 1000 bytes have become 1002.
    size = size_t(std::filesystem::file_size(path, ec));
    if (!rtsend::ConfirmSize(size, 0, GetCurRingtoneInfo()))
        return false;
    CSendInternetDlg dlg(path, page);
    return dlg.DoModal() == IDOK;
}
