// The main window's audio tools and the support page: the MIDI editor with its write to the
// phone, and Online Tech Support.
#include "ringtone/RingtoneComposerDlg.h"

#include "audio/Mp3Editor.h"
#include "core/CodePage.h"
#include "core/FileUtil.h"
#include "ringtone/RingtoneCommands.h"
#include "ringtone/RingtoneComposerApp.h"
#include "ui/MessageBox.h"
#include "vxext/VxAppBase.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <dlfcn.h>

#include <cstdio>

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

std::string Mp3EditorPath() { return vxfs::ProgramFolder() + "/" + kMp3EditorModule; }

// Name without folder and extension, as a CP932 title.
std::string FileTitleCp932(const std::string& path)
{
    const QString name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).completeBaseName();
    return cp932::FromUtf8(name.toStdString());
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
    RouteLater({ID_CD_RIPPER});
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
    if (!CVxAppBase::IsWebAddress(url))
        url = CVxAppBase::kDefaultTechSupport;
    MainWindowServices::Current().UrlOpener().OpenUrl(url);
}

void CRingtoneComposerDlg::OnMp3Editor()
{
    if (!vxfs::FileExists(rttoolcmd::Mp3EditorPath())) {
        VxMessageBox(rttoolcmd::kMp3EditorMissing, MB_OK, this);
    } else if (const auto chosen =
                   MainWindowServices::Current().FileDialogs().GetOpenFileName(this, rttoolcmd::kMp3Filter)) {
        m_strOpenPath = *chosen;
        RunMp3Editor(*chosen, rttoolcmd::FileTitleCp932(*chosen));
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
