#include "ringtone/MainWindowServices.h"

#include "common/PhoneTables.h"
#include "core/CodePage.h"
#include "ringtone/RingtoneMainWindowPhone.h"
#include "ringtone/ScoreServices.h"
#include "ringtone/SendRingtoneFileDlg.h"
#include "ui/ControlId.h"
#include "vxext/CommSet.h"

#include <QtCore/QFile>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>

namespace {

QString FromLocal(const std::string& s) { return QFile::decodeName(QByteArray::fromStdString(s)); }
std::string ToLocal(const QString& s) { return QFile::encodeName(s).toStdString(); }

class CDesktopUrlOpener final : public IUrlOpener {
public:
    void OpenUrl(const std::string& url) override
    {
        QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
    }
};

class CQtSendRingtoneFileDialog final : public ISendRingtoneFileDialog {
public:
    std::optional<Choice> Run(const Request& request) override
    {
        CSendRingtoneFileDlg dlg;
        dlg.m_bMP3Allowed = request.mp3Allowed;
        dlg.m_bMMFAllowed = request.mmfAllowed;
        if (auto* path = FindControl<QLineEdit>(&dlg, CSendRingtoneFileDlg::IDC_PATH))
            path->setText(FromLocal(request.path));
        if (auto* title = FindControl<QLineEdit>(&dlg, CSendRingtoneFileDlg::IDC_TITLE))
            title->setText(QString::fromStdString(cp932::ToUtf8(request.title)));
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        return Choice{dlg.GetPath(), dlg.GetTitle()};
    }
};

std::unique_ptr<IMainWindowPhone> MakeDefaultPhone() { return std::make_unique<CRingtoneMainWindowPhone>(); }

} // namespace

std::string CQtFileDialogs::ToQtFilter(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;")).toStdString();
}

std::optional<std::string> CQtFileDialogs::GetOpenFileName(QWidget* parent, const std::string& filter)
{
    QFileDialog dlg(parent);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilter(QString::fromStdString(ToQtFilter(filter)));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    return ToLocal(dlg.selectedFiles().front());
}

std::optional<std::string> CQtFileDialogs::GetSaveFileName(QWidget* parent, const std::string& filter,
                                                           const std::string& defaultExt,
                                                           const std::string& initialName)
{
    QFileDialog dlg(parent);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setNameFilter(QString::fromStdString(ToQtFilter(filter)));
    dlg.setDefaultSuffix(QString::fromStdString(defaultExt));
    if (!initialName.empty())
        dlg.selectFile(FromLocal(initialName));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    return ToLocal(dlg.selectedFiles().front());
}

CDefaultMainWindowPhone::CDefaultMainWindowPhone()
{
    const CCommSet settings;
    m_nDevice = settings.GetDeviceType();
    m_nPhoneId = settings.GetPHONEID();
}

std::string CDefaultMainWindowPhone::GetModelName() const
{
    if (m_nPhoneId <= 0)
        return {};
    const char* name = GetPhoneModelName(m_nPhoneId);
    return name ? name : "";
}

const IScorePhone& CDefaultMainWindowPhone::ScorePhone() const { return CAcceptAllPhone::Instance(); }

MainWindowServices& MainWindowServices::Current()
{
    static MainWindowServices services;
    return services;
}

IRingtoneFileDialogs& MainWindowServices::FileDialogs() const
{
    static CQtFileDialogs dialogs;
    return fileDialogs ? *fileDialogs : dialogs;
}

IUrlOpener& MainWindowServices::UrlOpener() const
{
    static CDesktopUrlOpener opener;
    return urlOpener ? *urlOpener : opener;
}

ISendRingtoneFileDialog& MainWindowServices::SendFileDialog() const
{
    static CQtSendRingtoneFileDialog dialog;
    return sendFileDialog ? *sendFileDialog : dialog;
}

std::unique_ptr<IMainWindowPhone> MainWindowServices::MakePhone() const
{
    return makePhone ? makePhone() : MakeDefaultPhone();
}
