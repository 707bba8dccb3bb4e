// File commands of the ringtone main window: New, Open, Save, Save As, the imports reached
// through Open, dropped files, the window title and the save question.
#include "ringtone/RingtoneComposerDlg.h"

#include "core/CodePage.h"
#include "core/Exceptions.h"
#include "core/File.h"
#include "core/FileError.h"
#include "core/FileUtil.h"
#include "audio/MidiEditor.h"
#include "ringtone/OlderFiles.h"
#include "ringtone/Rtttl.h"
#include "ringtone/KwsFormat.h"
#include "ringtone/MelodyText.h"
#include "ringtone/MidiEditorImport.h"
#include "ringtone/RingtoneCommands.h"
#include "ringtone/RtttlManualInput.h"
#include "ringtone/TitleArtistDlg.h"
#include "ringtone/TitleFromFile.h"
#include "ui/MessageBox.h"
#include "vxext/CommEngOperator.h"

#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace rtcmd;

namespace {

constexpr const char* kSaveQuestion = "Save changes to current file?";
constexpr const char* kSongFilter = "__PRODUCT_NAME__ files (*.vxm)|*.vxm||";
constexpr const char* kAllTypesMmf =
    "All Ringtone Files (*.mid;*.mmf;*.vxm;*.txt;*.imy;*.emy;*.kws;*.vrt)|*.mid;*.mmf;*.vxm;*.txt;*.imy;*.emy;*.kws;*.vrt||";
constexpr const char* kAllTypes =
    "All Ringtone Files (*.vxm;*.txt;*.imy;*.emy;*.kws;*.vrt)|*.vxm;*.txt;*.imy;*.emy;*.kws;*.vrt||";
constexpr const char* kMidiFilter = "Midi Files (*.mid)|*.mid||";

// Name without folder and extension.
std::string FileTitle(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

std::string SongFilter(const std::string& appName)
{
    std::string filter = kSongFilter;
    const std::string token = "__PRODUCT_NAME__";
    filter.replace(filter.find(token), token.size(), appName);
    return filter;
}

constexpr const char* kFailedToOpen = "Failed to open file.";

// The whole file as a text that ends at its first NUL; nullopt, and the system's reason in why,
// when it cannot be read.
// iMelody and eMelody texts are a few hundred bytes; a megabyte holds any melody a phone plays.
constexpr uint64_t kMaxMelodyText = 1u << 20;

// The largest file Open reads of each type, well above what the format holds for a phone.
struct OpenLimit {
    const char* ext;  // lower case, without the dot
    uint64_t bytes;
    const char* what;
};
constexpr OpenLimit kOpenLimits[] = {
    {"vxm", 16u << 20, "a song file"},
    {"vrt", 1u << 20, "an old ringtone file"},
    {"txt", kMaxMelodyText, "a melody text"},
    {"imy", kMaxMelodyText, "a melody text"},
    {"emy", kMaxMelodyText, "a melody text"},
    {"kws", 1u << 20, "a KWS file"},
    {"mid", CMidiEditorFile::kMaxFileSize, "a MIDI file"},
    {"mmf", uint64_t(CCommEngOperator::kMaxPhoneData), "a file sent to a phone"},
    {"mp3", uint64_t(CCommEngOperator::kMaxPhoneData), "a file sent to a phone"},
};

// Why path (of type ext, lower case) is too large to open, naming its size; "" when it is not.
std::string TooLargeToOpen(const std::string& path, const std::string& ext)
{
    for (const OpenLimit& limit : kOpenLimits)
        if (ext == limit.ext)
            if (const uint64_t size = vxfs::SizeOver(path, limit.bytes))
                return vxfs::TooLargeReason(size, limit.bytes, limit.what);
    return {};
}

std::string LowerExtension(const std::string& path)
{
    const std::string ext = vxfs::FileExtension(path);
    return ext.empty() ? ext : cp932::ToLowerAscii(ext.substr(1));
}

std::optional<std::string> ReadImportText(const std::string& path, std::string& why)
{
    if (const uint64_t size = vxfs::SizeOver(path, kMaxMelodyText)) {
        why = vxfs::TooLargeReason(size, kMaxMelodyText, "a melody text");
        return std::nullopt;
    }
    CDiskFile file;
    int osError = 0;
    if (!file.Open(path, CFile::modeRead, &osError)) {
        why = vxfs::SystemReason(osError);
        return std::nullopt;
    }
    std::string text;
    try {
        char chunk[65536];
        // The file may have grown since it was looked at.
        for (size_t got = 0; (got = file.Read(chunk, sizeof chunk)) > 0;) {
            if (text.size() + got > kMaxMelodyText) {
                why = vxfs::TooLargeReason(text.size() + got, kMaxMelodyText, "a melody text");
                return std::nullopt;
            }
            text.append(chunk, got);
        }
    } catch (const CFileException& e) {
        why = vxfs::SystemReason(e.m_lOsError);
        return std::nullopt;
    }
    text.erase(std::min(text.find('\0'), text.size()));
    return text;
}

} // namespace

bool CRingtoneComposerDlg::SaveModified()
{
    if (!m_pEditor->IsModified())
        return true;
    switch (VxMessageBox(kSaveQuestion, MB_YESNOCANCEL | MB_ICONQUESTION, this)) {
    case IDCANCEL:
        return false;
    case IDNO:
        return true;
    default:
        return SaveSongAs(m_strFilePath);
    }
}

void CRingtoneComposerDlg::SetCurrentFile(const std::string& path)
{
    m_strFilePath = path;
    std::string shown;
    if (!vxfs::EqualsNoCase(vxfs::FileExtension(path), ".vxm")) {
        m_strFilePath.clear();
        shown = "New";
    } else {
        shown = FileTitle(path);
    }
    // The song file's name is file-system text; the application name is program text.
    setWindowTitle(QString::fromStdString(cp932::ToUtf8(m_strAppName)) + QStringLiteral(" - ") +
                   QFile::decodeName(QByteArray::fromStdString(shown)));
}

bool CRingtoneComposerDlg::NewSong(bool ask)
{
    m_pEditor->StopPlayback();
    if (ask && !SaveModified())
        return false;
    m_pEditor->NewSong(m_pPhone->GetDefaultTempo());
    SetCurrentFile({});
    RefreshAfterSongChange();
    return true;
}

void CRingtoneComposerDlg::OnFileNew()
{
    if (!m_strCommandLineFile.empty()) {
        const std::string path = m_strCommandLineFile;
        m_strCommandLineFile.clear();
        OpenSongFile(path, false);
        return;
    }
    NewSong(true);
}

bool CRingtoneComposerDlg::OpenSongFile(const std::string& path, bool ask)
{
    std::string file = path;
    if (ask) {
        m_pEditor->StopPlayback();
        if (!SaveModified())
            return false;
        if (file.empty()) {
            const auto chosen = MainWindowServices::Current().FileDialogs().GetMelodyFileName(
                this, SongFilter(m_strAppName), ask, m_pPhone->GetSpecCharType());
            if (!chosen)
                return false;
            file = *chosen;
        }
    }
    // Refused at once, naming its size; the song open before stays.
    if (const std::string why = TooLargeToOpen(file, LowerExtension(file)); !why.empty()) {
        VxFileErrorBox(kFailedToOpen, file, why, MB_OK, this);
        return false;
    }
    if (!m_pEditor->Load(file, true)) {
        NewSong(false);
        file.clear();
    }
    SetCurrentFile(file);
    RefreshAfterSongChange();
    return true;
}

bool CRingtoneComposerDlg::OpenByDialog(bool allTypes)
{
    const std::string filter = !allTypes ? kMidiFilter : m_pPhone->IsMmfSupported() ? kAllTypesMmf : kAllTypes;
    m_pEditor->StopPlayback();
    if (!SaveModified())
        return false;
    const auto chosen = MainWindowServices::Current().FileDialogs().GetOpenFileName(this, filter);
    if (!chosen)
        return false;
    m_strOpenPath = *chosen;
    // Send Ringtone File shows it and sends it to the phone: CP932, like every title; a
    // character of the file's name the code page cannot hold takes its plain form.
    m_strOpenTitle = vxread::TitleFromFileName(
        QFile::decodeName(QByteArray::fromStdString(FileTitle(*chosen))).toStdString(), &m_openTitleFold);

    const std::string ext = LowerExtension(*chosen);
    // Refused at once, naming its size; the song open before stays.
    if (const std::string why = TooLargeToOpen(*chosen, ext); !why.empty()) {
        VxFileErrorBox(kFailedToOpen, *chosen, why, MB_OK, this);
        m_openTitleFold = {};
        return true;
    }
    if (ext == "vxm")
        OpenSongFile(*chosen, false);
    else if (ext == "mid")
        OnImport(ID_IMPORT_MIDI);
    else if (ext == "txt")
        OnImport(ID_IMPORT_RTTTL);
    else if (ext == "imy")
        OnImport(ID_IMPORT_IMELODY);
    else if (ext == "emy")
        OnImport(ID_IMPORT_EMELODY);
    else if (ext == "kws")
        OnImport(ID_IMPORT_KWS);
    else if (ext == "vrt")
        OnImport(ID_IMPORT_VRT);
    else if (ext == "mp3" || ext == "mmf") {
        m_bSendFileAsks = false;
        OnSendRingtoneFile();
    }
    m_openTitleFold = {};  // told by the command that used the title, if any
    return true;
}

void CRingtoneComposerDlg::OnFileOpen() { OpenByDialog(true); }

namespace {

// What a reader says of a song it read (the parts it could not read), as information.
void TellReadNotice(const std::string& notice, QWidget* parent)
{
    if (!notice.empty())
        VxMessageBoxQt(QString::fromStdString(notice), MB_OK | MB_ICONINFORMATION, parent);
}

} // namespace

void CRingtoneComposerDlg::OnImport(unsigned id)
{
    // Each reader yields a new song or nothing; nothing leaves song and file as they are.
    if (id == ID_IMPORT_MIDI) {
        m_pEditor->StopPlayback();
        CMidiEditorImport import(this);
        import.SetTitle(m_strOpenTitle);
        import.SetPath(m_strOpenPath);
        import.SetMp3Tools(m_edition.audioTools ? 1 : 0);
        import.SetSaveFileFunction([](QWidget* parent, const std::string& filter, const std::string& ext,
                                      const std::string& name) {
            return MainWindowServices::Current().FileDialogs().GetSaveFileName(parent, filter, ext, name);
        });
        // The editor shows the title: what the code page changed in it is told first.
        vxread::TellTitleFold(std::exchange(m_openTitleFold, {}), this);
        const CSong* song = import.Read();
        m_bMidiEditorWrite = import.GetWriteRequest();
        if (song) {
            m_pEditor->SetSong(*song, true);
            SetCurrentFile({});
            RefreshAfterSongChange();
            m_pEditor->SetModified(true);
        }
        return;
    }
    // Open names the file; without one (the withheld menu items) there is nothing to read.
    if (m_strOpenPath.empty())
        return;
    if (id == ID_IMPORT_RTTTL || id == ID_IMPORT_VRT) {
        ImportOlderFile(id);
        return;
    }
    CSong* song = nullptr;
    std::string why;
    std::string notice;
    vxread::TitleFold title;
    CIMelodyFormat imy;
    CEMelodyFormat emy;
    CKwsFormat kws;
    switch (id) {
    case ID_IMPORT_IMELODY:
    case ID_IMPORT_EMELODY: {
        const auto text = ReadImportText(m_strOpenPath, why);
        if (!text)
            break;
        song = id == ID_IMPORT_IMELODY ? imy.Read(*text) : emy.Read(*text);
        why = id == ID_IMPORT_IMELODY ? imy.GetError() : emy.GetError();
        notice = id == ID_IMPORT_IMELODY ? imy.GetNotice() : emy.GetNotice();
        title = id == ID_IMPORT_IMELODY ? imy.GetTitleFold() : emy.GetTitleFold();
        break;
    }
    case ID_IMPORT_KWS:
        kws.Reset(m_strOpenPath);
        song = kws.Read();
        why = kws.GetError();
        title = kws.GetTitleFold();
        break;
    default:
        return;
    }
    if (!song) {
        // The file and why it gave no song: the system's reason or the reader's.
        VxFileErrorBox(kFailedToOpen, m_strOpenPath, why, MB_OK, this);
        return;
    }
    m_pEditor->SetSong(*song, false);
    SetCurrentFile(m_strOpenPath);  // not a song file: the title shows New
    RefreshAfterSongChange();
    vxread::TellTitleFold(title, this);
    TellReadNotice(notice, this);
}

void CRingtoneComposerDlg::ImportOlderFile(unsigned id)
{
    const auto fail = [this](const std::string& why) {
        VxFileErrorBox(kFailedToOpen, m_strOpenPath, why, MB_OK, this);
    };
    CDiskFile file;
    int osError = 0;
    if (!file.Open(m_strOpenPath, CFile::modeRead, &osError)) {
        fail(vxfs::SystemReason(osError));
        return;
    }
    std::unique_ptr<CSongSource> reader;
    try {
        if (id == ID_IMPORT_RTTTL)
            reader = std::make_unique<CRtttlFileReader>(file);
        else
            reader = std::make_unique<COldRingtoneFileReader>(file);
    } catch (const CFileException& e) {
        fail(vxfs::SystemReason(e.m_lOsError));
        return;
    }
    const CSong* song = reader->Read();
    if (!song) {
        fail(reader->GetError());
        return;
    }
    m_pEditor->SetSong(*song, false);
    // An RTTTL text is no song file: the title shows New either way.
    SetCurrentFile(id == ID_IMPORT_RTTTL ? m_strOpenPath : std::string());
    RefreshAfterSongChange();
    if (id == ID_IMPORT_RTTTL)
        vxread::TellTitleFold(static_cast<const CRtttlFileReader&>(*reader).GetTitleFold(), this);
    TellReadNotice(reader->GetNotice(), this);
}

void CRingtoneComposerDlg::OnSendRingtoneFile()
{
    ISendRingtoneFileDialog::Request request;
    request.mp3Allowed = m_pPhone->IsMp3Supported();
    request.mmfAllowed = m_pPhone->IsMmfSupported();
    if (m_bSendFileAsks) {
        if (!SaveModified())
            return;
        m_strFilePath.clear();
        m_strOpenPath.clear();
    } else {
        // Reached from Open: the chosen file is filled in.
        request.title = m_strOpenTitle;
        vxread::TellTitleFold(std::exchange(m_openTitleFold, {}), this);
        request.path = m_strOpenPath;
        m_bSendFileAsks = true;
    }
    if (const auto choice = MainWindowServices::Current().SendFileDialog().Run(request))
        SendReadyFile(choice->path, choice->title);
    m_strFilePath.clear();
    m_strOpenPath.clear();
    UpdateCommandStates();
}

void CRingtoneComposerDlg::SendReadyFile(const std::string& path, const std::string& title)
{
    // MP3 files go by path, anything else by content; ".mp3" counts anywhere in the path.
    const std::string lower = cp932::ToLowerAscii(path);
    const bool mp3 = lower.find(".mp3") != std::string::npos;
    std::vector<uint8_t> data;
    if (mp3) {
        data.assign(path.begin(), path.end());
    } else {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec))
            return;
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return;
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad())
            return;
    }
    const std::string kind = mp3 ? "mp3" : lower.find(".mmf") != std::string::npos ? "mmf" : "No Artist";
    m_pPhone->WriteRingtoneFile(data.data(), data.size(), title.empty() ? "Untitled" : title, kind);
}

bool CRingtoneComposerDlg::SaveSongAs(const std::string& path)
{
    std::string target = path;
    if (target.empty()) {
        const auto chosen = MainWindowServices::Current().FileDialogs().GetSaveFileName(
            this, SongFilter(m_strAppName), "vxm", m_strFilePath);
        if (!chosen)
            return false;
        target = *chosen;
    }
    bool saved = false;
    try {
        saved = m_pEditor->Save(target);  // reports its own failure; the old file stays whole
    } catch (const std::exception&) {
        VxMessageBox("Failed to open file.", MB_OK, this);
        saved = false;
    }
    if (!saved)
        return false;
    SetCurrentFile(target);
    return true;
}

void CRingtoneComposerDlg::OnFileSave() { SaveSongAs(m_strFilePath); }
void CRingtoneComposerDlg::OnFileSaveAs() { SaveSongAs({}); }

// --- Dropped files ---

void CRingtoneComposerDlg::OnDropFiles(const std::vector<std::string>& paths)
{
    if (isVisible()) {
        raise();
        activateWindow();
    }
    if (paths.empty())
        return;
    // Opening replaces the song: ask about unsaved changes first, as Open does.
    if (!SaveModified())
        return;
    OpenSongFile(paths.front(), false);
}

namespace {

std::vector<std::string> LocalFiles(const QMimeData* mime)
{
    std::vector<std::string> files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    return files;
}

} // namespace

void CRingtoneComposerDlg::dragEnterEvent(QDragEnterEvent* event)
{
    if (!LocalFiles(event->mimeData()).empty())
        event->acceptProposedAction();
}

void CRingtoneComposerDlg::dropEvent(QDropEvent* event)
{
    const std::vector<std::string> files = LocalFiles(event->mimeData());
    event->acceptProposedAction();
    OnDropFiles(files);
}

// --- Title and Artist ---

void CRingtoneComposerDlg::OnTitleArtist()
{
    m_pEditor->StopPlayback();
    CTitleArtistDlg dlg(m_pPhone->GetSpecCharType(), this);
    dlg.m_strTitle = m_pEditor->Song().m_strTitle;
    dlg.m_strArtist = m_pEditor->Song().m_strArtist;
    if (dlg.DoModal() != IDOK)
        return;
    m_pEditor->SetTitleArtist(dlg.m_strTitle, dlg.m_strArtist);
    UpdateCommandStates();
}

// --- Input RTTTL ---

void CRingtoneComposerDlg::OnInputRtttl()
{
    m_pEditor->StopPlayback();
    CRtttlManualInput input(&m_pEditor->Song(), m_pEditor->GetCurTrack(), this);
    CSong* song = input.Read();
    if (!song) {
        // Cancel gives no reason; a text that cannot be read says why.
        if (!input.GetError().empty())
            VxMessageBoxQt(QStringLiteral("The RTTTL text cannot be read: %1.").arg(QString::fromStdString(input.GetError())),
                           MB_OK | MB_ICONEXCLAMATION, this);
        return;
    }
    m_pEditor->SetSong(*song, false);  // a copy: the source's song goes with it
    RefreshAfterSongChange();
    TellReadNotice(input.GetNotice(), this);
}
