#include "ringtone/MainWindowServices.h"

#include "common/PhoneTables.h"
#include "vxext/CommSet.h"

#include <QtCore/QFile>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QFileDialog>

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

std::unique_ptr<IMainWindowPhone> MakeDefaultPhone() { return std::make_unique<CDefaultMainWindowPhone>(); }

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

std::unique_ptr<IMainWindowPhone> MainWindowServices::MakePhone() const
{
    return makePhone ? makePhone() : MakeDefaultPhone();
}
