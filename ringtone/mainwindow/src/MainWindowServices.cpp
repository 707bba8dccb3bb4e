/*
 * Hands the main window its file dialogs, its phone and the phone settings dialog, each
 * replaceable through a member of the one shared MainWindowServices object. An accessor returns
 * the replacement if one is set and the program's own version otherwise. The dialogs convert
 * between Qt's Unicode strings and the byte strings used elsewhere in the program. They also share
 * one remembered folder, so that a dialog starts where the last choice was made.
 */
#include "ringtone/MainWindowServices.h"

#include "common/PhoneTables.h"
#include "core/CodePage.h"
#include "vxext/FileFilter.h"
#include "ringtone/MelodyFileDialog.h"
#include "ui/MessageBox.h"
#include "ringtone/RingtoneMainWindowPhone.h"
#include "ringtone/ScoreServices.h"
#include "ringtone/SendRingtoneFileDlg.h"
#include "ui/ControlId.h"
#include "vxext/CommSet.h"
#include "vxext/MyFileDialog.h"
#include "vxdll/PhoneSettingDlg.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringList>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>

namespace {

// Paths use the encoding of the file system, while titles are CP932; passing one through the
// other's conversion would garble names outside ASCII.
QString FromLocal(const std::string& s) { return QFile::decodeName(QByteArray::fromStdString(s)); }
std::string ToLocal(const QString& s) { return QFile::encodeName(s).toStdString(); }

class CQtSendRingtoneFileDialog final : public ISendRingtoneFileDialog {
public:
    std::optional<Choice> Run(const Request& request) override
    {
        // A new dialog for each run, so nothing typed earlier carries over. The format flags and
        // both texts must be in place before exec() blocks.
        CSendRingtoneFileDlg dlg;
        dlg.m_bMP3Allowed = request.mp3Allowed;
        dlg.m_bMMFAllowed = request.mmfAllowed;
        if (auto* path = FindControl<QLineEdit>(&dlg, CSendRingtoneFileDlg::IDC_PATH))
            path->setText(FromLocal(request.path));
        if (auto* title = FindControl<QLineEdit>(&dlg, CSendRingtoneFileDlg::IDC_TITLE))
            title->setText(QString::fromStdString(cp932::ToUtf8(request.title)));
        // Leaving the dialog in any way but by accepting it gives no value, which the caller can
        // tell from an accepted empty title.
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        return Choice{dlg.GetPath(), dlg.GetTitle()};
    }
};

std::unique_ptr<IMainWindowPhone> MakeDefaultPhone() { return std::make_unique<CRingtoneMainWindowPhone>(); }

} // namespace

std::string CQtFileDialogs::ToQtFilter(const std::string& filter)
{
    return ToQtFileFilter(filter);
}

QString CQtFileDialogs::s_lastFolder;

QString CQtFileDialogs::StartFolder()
{
    // The remembered folder may have been deleted or unmounted since the last choice, so it is
    // tested each time. After it come the documents folder and then the home folder.
    if (!s_lastFolder.isEmpty() && QDir(s_lastFolder).exists())
        return s_lastFolder;
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(docs).exists() ? docs : QDir::homePath();
}

void CQtFileDialogs::RememberFolder(const QString& chosenFile)
{
    // Keeps the folder part only: /a/b/song.mid leaves /a/b.
    s_lastFolder = QFileInfo(chosenFile).absolutePath();
}

std::optional<std::string> CQtFileDialogs::GetOpenFileName(QWidget* parent, const std::string& filter)
{
    QFileDialog dlg(parent);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilter(QString::fromStdString(ToQtFilter(filter)));
    dlg.setDirectory(StartFolder());
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    RememberFolder(dlg.selectedFiles().front());
    return ToLocal(dlg.selectedFiles().front());
}

std::optional<std::string> CQtFileDialogs::GetSaveFileName(QWidget* parent, const std::string& filter,
                                                           const std::string& defaultExt,
                                                           const std::string& initialName, const Refusal& refuse)
{
    CMyFileDialog dlg(false, defaultExt, initialName,
                      CMyFileDialog::OFN_HIDEREADONLY | CMyFileDialog::OFN_OVERWRITEPROMPT |
                          CMyFileDialog::OFN_ENABLESIZING,
                      filter, parent);
    // The refusal callback has to be set before DoModal(), because the dialog runs to its end
    // inside that call.
    dlg.SetRefusal(refuse);
    dlg.SetInitialFolder(ToLocal(StartFolder()));  // a full initial path opens its own folder
    if (dlg.DoModal() != IDOK)
        return std::nullopt;
    RememberFolder(FromLocal(dlg.GetPathName()));
    // This path is in local bytes already; only RememberFolder needs the Qt form.
    return dlg.GetPathName();
}

std::optional<std::string> CQtFileDialogs::GetMelodyFileName(QWidget* parent, const std::string& filter, bool samples,
                                                             int specCharType)
{
    CMelodyFileDialog dlg(filter, samples, specCharType, parent);
    // Samples neither start in the remembered folder nor change it, so that listening to one does
    // not move the user away from their own files.
    if (!samples)
        dlg.setDirectory(StartFolder());
    if (dlg.DoModal() != IDOK || dlg.GetPathName().empty())
        return std::nullopt;
    if (!samples)
        RememberFolder(dlg.selectedFiles().front());
    return dlg.GetPathName();
}

CDefaultMainWindowPhone::CDefaultMainWindowPhone()
{
    const CCommSet settings;
    m_nDevice = settings.GetDeviceType();
    m_nPhoneId = settings.GetPHONEID();
}

std::string CDefaultMainWindowPhone::GetModelName() const
{
    // An id of 0 or below stands for no phone chosen and gives an empty name.
    if (m_nPhoneId <= 0)
        return {};
    const char* name = GetPhoneModelName(m_nPhoneId);
    // The table may have no name for the id, and a std::string must not be built from a null
    // pointer.
    return name ? name : "";
}

const IScorePhone& CDefaultMainWindowPhone::ScorePhone() const { return CAcceptAllPhone::Instance(); }

MainWindowServices& MainWindowServices::Current()
{
    // Built at the first call and kept until the program ends; a replacement set here is seen by
    // every later caller.
    static MainWindowServices services;
    return services;
}

IRingtoneFileDialogs& MainWindowServices::FileDialogs() const
{
    static CQtFileDialogs dialogs;
    // The caller gets a reference, so a replacement must stay alive as long as a window may use
    // it.
    return fileDialogs ? *fileDialogs : dialogs;
}

ISendRingtoneFileDialog& MainWindowServices::SendFileDialog() const
{
    static CQtSendRingtoneFileDialog dialog;
    return sendFileDialog ? *sendFileDialog : dialog;
}

std::unique_ptr<IMainWindowPhone> MainWindowServices::MakePhone() const
{
    // Each call makes a new phone, and the caller owns it.
    return makePhone ? makePhone() : MakeDefaultPhone();
}

int MainWindowServices::RunPhoneSettingDialog(int toolId, int* device, QWidget* parent) const
{
    if (phoneSettingDialog)
        return phoneSettingDialog(toolId, device, parent);
    return VxuPhoneSettingDialogEx(toolId, device, nullptr, parent, 0);
}
