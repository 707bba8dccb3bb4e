// The application's deletion of the uploaded images and its server settings command.
#include "screenmain/VxScreenApp.h"

#include "screendoc/InternetSendDlg.h"
#include "screenmain/MainFrame.h"
#include "screenview/ScreenCommands.h"

#include "inet/VxInet.h"
#include "ui/CmdUI.h"
#include "ui/CommandRouter.h"
#include "ui/MessageBox.h"

void CVxScreenApp::OnDeleteUploaded()
{
    // Any answer other than Yes ends the command before the settings are read or a connection
    // object is created.
    if (VxMessageBox(screenupload::kDeleteQuestion, MB_YESNO | MB_ICONQUESTION, MainFrame()) != IDYES)
        return;
    std::string base, account;
    // Fills the server base and account that VxiHttpCreate needs; on false the command ends
    // without a message.
    if (!VxiGetHttpSetting(&base, 128, &account, 128, 0))
        return;
    // A null handle skips both calls. A handle that was created must reach VxiHttpDestroy, so do
    // not return early from this block.
    if (VxiHttp* http = VxiHttpCreate(base, account, screenupload::kUploadName, MainFrame())) {
        VxiHttpDeleteFiles(http);
        VxiHttpDestroy(http);
    }
}

void CVxScreenApp::RegisterUploadCommands()
{
    using screencmd::ID_COMM_INTERNET;
    using screencmd::ID_DELETE_UPLOADED;
    CCommandRouter& r = *Router();
    r.OnCommand(ID_DELETE_UPLOADED, [this] { OnDeleteUploaded(); });
    // Runs on each update of the command's interface, so the item follows the current
    // certification state, which the command below can change.
    r.OnUpdate(ID_DELETE_UPLOADED, [](CMyCmdUI& ui) { ui.Enable(VxiIsHttpServerCertified()); });
    r.OnCommand(ID_COMM_INTERNET, [this] { VxiCertifyHttpServer(MainFrame()); });
}
