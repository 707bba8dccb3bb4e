// The main window's audio tools and the support page: the MIDI editor with its write to the
// phone, and Online Tech Support.
#include "ringtone/RingtoneComposerDlg.h"

#include "ringtone/RingtoneCommands.h"
#include "ringtone/RingtoneComposerApp.h"
#include "vxext/VxAppBase.h"

using namespace rtcmd;

namespace rttoolcmd {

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
    RouteLater({ID_MP3_EDITOR, ID_CD_RIPPER});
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
