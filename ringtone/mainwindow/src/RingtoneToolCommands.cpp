// The main window's audio tools and the support page: the MIDI editor with its write to the
// phone, the MP3 editor and CD ripper modules, and Online Tech Support.
#include "ringtone/RingtoneComposerDlg.h"

#include "audio/CdRipper.h"
#include "audio/Mp3Editor.h"
#include "core/CodePage.h"
#include "core/FileUtil.h"
#include "ringtone/RingtoneCommands.h"
#include "ringtone/RingtoneComposerApp.h"
#include "ringtone/TitleFromFile.h"
#include "ui/MessageBox.h"
#include "ui/VxUtil.h"
#include "vxext/VxAppBase.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>

using namespace rtcmd;

namespace rttoolcmd {

constexpr const char* kMp3Filter = "MP3 Files (*.mp3)|*.mp3||";
constexpr const char* kMp3EditorMissing =
    "Velantrix Vereruvi Rozuveve is missing some files and cannot continue with the mp3 editor. Please check "
    "the installation or try reinstalling the software.";

// A symbol of the module at path, loaded by full path and kept for the process; null when
// the module or the symbol is missing.
void* ModuleSymbol(const std::string& path, const char* symbol)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle ? dlsym(handle, symbol) : nullptr;
}

constexpr const char* kCdRipRegisterFailed =
    "A component for the CD Ripper has been updated and Administrative rights is necessary to complete the "
    "update.  Please start the Vereruvi Rozuveve as an Administrator so the update can be completed.  Thank you.";
constexpr const char* kCdDriverInstalled =
    "The Vereruvi Rozuveve has just installed a necessary component for the CD Ripping feature.  It is "
    "recommended that you restart your system so that the CD Ripper feature will work properly.";

std::string CdRipperPath() { return vxfs::ProgramFolder() + "/" + kCdRipperModule; }

// Whether path names an entry inside folder (not the folder itself).
bool IsInsideFolder(const std::string& path, const std::string& folder)
{
    namespace fs = std::filesystem;
    const fs::path rel = fs::path(path).lexically_normal().lexically_relative(fs::path(folder).lexically_normal());
    return !rel.empty() && *rel.begin() != ".." && rel != ".";
}

std::string Mp3EditorPath() { return vxfs::ProgramFolder() + "/" + kMp3EditorModule; }

// Name without folder and extension, as a CP932 title (a character the code page cannot hold
// takes its plain form, counted in fold).
std::string FileTitleCp932(const std::string& path, vxread::TitleFold& fold)
{
    const QString name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).completeBaseName();
    return vxread::TitleFromFileName(name.toStdString(), &fold);
}

// Clears the phone's no-question flag however the write ends.
class NoConvertPromptScope {
public:
    explicit NoConvertPromptScope(IMainWindowPhone& phone) : m_phone(phone) { m_phone.SetNoConvertPrompt(true); }
    ~NoConvertPromptScope() { m_phone.SetNoConvertPrompt(false); }
    NoConvertPromptScope(const NoConvertPromptScope&) = delete;
    NoConvertPromptScope& operator=(const NoConvertPromptScope&) = delete;

private:
    IMainWindowPhone& m_phone;
};

} // namespace rttoolcmd

void CRingtoneComposerDlg::RegisterToolCommands()
{
    Route(ID_MIDI_EDITOR, [this] { OnMidiEditor(); });
    Route(ID_MP3_EDITOR, [this] { OnMp3Editor(); });
    Route(ID_CD_RIPPER, [this] { OnCdRipper(); });
    Route(ID_ONLINE_SUPPORT, [this] { OnOnlineSupport(); });
}

void CRingtoneComposerDlg::OnMidiEditor()
{
    // Only this run's answer counts: a cancelled file dialog must not reuse an earlier one.
    m_bMidiEditorWrite = false;
    OpenByDialog(false);
    if (!m_bMidiEditorWrite)
        return;
    if (!m_pPhone->IsMidiSupported() && !m_pPhone->IsMmfSupported())
        return;
    if (!CheckPhoneSupport())
        return;
    m_pEditor->StopPlayback();
    if (!PrepareDevice())
        return;
    SetCurrentFile({});
    {
        const rttoolcmd::NoConvertPromptScope noPrompt(*m_pPhone);
        m_pPhone->WriteMelody(*m_pEditor);
    }
    RefreshAfterSongChange();
    m_pEditor->SetModified(true);
}

void CRingtoneComposerDlg::OnOnlineSupport()
{
    std::string url = CVxAppBase::kDefaultTechSupport;
    if (const CRingtoneComposerApp* app = CRingtoneComposerApp::Current())
        url = app->ProductIniString("TECHSUPPORT", url);
    // Only a web address is handed on; anything else opens the default page.
    if (!CVxUtil::OpenUrl(url))
        CVxUtil::OpenUrl(CVxAppBase::kDefaultTechSupport);
}

void CRingtoneComposerDlg::OnMp3Editor()
{
    if (!vxfs::FileExists(rttoolcmd::Mp3EditorPath())) {
        VxMessageBox(rttoolcmd::kMp3EditorMissing, MB_OK, this);
    } else if (const auto chosen =
                   MainWindowServices::Current().FileDialogs().GetOpenFileName(this, rttoolcmd::kMp3Filter)) {
        m_strOpenPath = *chosen;
        vxread::TitleFold fold;
        std::string title = rttoolcmd::FileTitleCp932(*chosen, fold);
        vxread::TellTitleFold(fold, this);
        RunMp3Editor(*chosen, std::move(title));
        // The editor makes no index file beside the MP3, so none is deleted: one there is the user's.
    }
    m_strFilePath.clear();
    m_strOpenPath.clear();
    UpdateCommandStates();
}

void CRingtoneComposerDlg::RunMp3Editor(const std::string& source, std::string title)
{
    auto* editor =
        reinterpret_cast<VxMp3EditorFn>(rttoolcmd::ModuleSymbol(rttoolcmd::Mp3EditorPath(), kMp3EditorEntry));
    if (!editor) {
        VxMessageBox(rttoolcmd::kMp3EditorMissing, MB_OK, this);
        return;
    }
    m_pEditor->StopPlayback();
    std::string result;
    if (editor(this, source, vxfs::ProgramFolder(), result, title, m_pPhone->IsMp3Supported()) == 0)
        return;
    // MP3 files go to the phone by path.
    m_pPhone->WriteRingtoneFile(reinterpret_cast<const uint8_t*>(result.data()), result.size(), title, "mp3");
    std::remove(result.c_str());
}

bool CRingtoneComposerDlg::RegisterCdRipControl()
{
    if (rttoolcmd::ModuleSymbol(rttoolcmd::CdRipperPath(), kCdRipperEntry))
        return true;
    VxMessageBox(rttoolcmd::kCdRipRegisterFailed, MB_OK | MB_ICONSTOP, this);
    return false;
}

bool CRingtoneComposerDlg::EnsureAspiDriver()
{
    const auto& present = MainWindowServices::Current().cdDriverPresent;
    if (!present || present())
        return true;
    // Nothing is installed here: the user is only told to restart.
    VxMessageBox(rttoolcmd::kCdDriverInstalled, MB_OK | MB_ICONINFORMATION, this);
    return false;
}

void CRingtoneComposerDlg::OnCdRipper()
{
    if (!RegisterCdRipControl())
        return;
    if (!EnsureAspiDriver()) {
        // The program ends, through the save question as at closing (Cancel keeps it running).
        close();
        return;
    }
    m_strOpenPath.clear();
    const CVxTempFolder temp(MainWindowServices::Current().toolFolderPrefix);
    // Without a temporary folder of our own the system's is used, never a root folder.
    std::error_code ec;
    const std::string workFolder =
        temp.IsValid() ? temp.GetPath() : std::filesystem::temp_directory_path(ec).string();
    auto* ripper = reinterpret_cast<VxCDRipperFn>(rttoolcmd::ModuleSymbol(rttoolcmd::CdRipperPath(), kCdRipperEntry));
    std::string title;
    m_pEditor->StopPlayback();
    if (ripper && !workFolder.empty() && ripper(this, workFolder, m_strOpenPath, title) != 0) {
        if (!vxfs::FileExists(rttoolcmd::Mp3EditorPath()))
            VxMessageBox(rttoolcmd::kMp3EditorMissing, MB_OK, this);
        else
            RunMp3Editor(m_strOpenPath, title);
        m_strFilePath.clear();
        UpdateCommandStates();
    }
    // Only what the ripper made inside the working folder is deleted; the folder goes with temp.
    if (!m_strOpenPath.empty() && rttoolcmd::IsInsideFolder(m_strOpenPath, workFolder))
        std::remove(m_strOpenPath.c_str());
    m_strOpenPath.clear();
}
