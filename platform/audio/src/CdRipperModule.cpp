// Entry points of libvxcdrip.so and the ripper's window.
#include "audio/CdRip.h"
#include "audio/CdRipper.h"

#include "ui/Cp932Text.h"
#include "ui/MessageBox.h"

#include <cstdio>

#include <QtCore/QFile>
#include <QtCore/QTemporaryFile>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace vxcdripmodule {

// While this is set, VxCDRipper takes the track from it and shows no dialog; a null function
// brings the dialog back. The context is handed to it unchanged.
CdRipperScriptFn g_script = nullptr;
void* g_scriptContext = nullptr;

// The disc's tracks to choose from; the chosen track number, or nullopt.
std::optional<int> ChooseTrack(QWidget* owner, const CCdRipDisc& disc)
{
    QDialog dlg(owner);
    dlg.setWindowTitle(QStringLiteral("CD Ripper"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* list = new QListWidget(&dlg);
    for (const CCdRipDisc::Track& t : disc.Tracks()) {
        // Rounded to whole seconds before the split into minutes: 185.6 becomes 186 and shows as
        // 3:06.
        const int seconds = int(t.seconds + 0.5);
        QString text = QStringLiteral("%1. ").arg(t.number);
        text += t.title.empty() ? QStringLiteral("Track %1").arg(t.number) : QString::fromStdString(t.title);
        text += QStringLiteral("  (%1:%2)").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
        auto* item = new QListWidgetItem(text, list);
        // The row cannot stand for the track number, since data tracks are left out of the list:
        // row 0 may be track 2.
        item->setData(Qt::UserRole, t.number);
    }
    layout->addWidget(new QLabel(disc.Tracks().empty() ? QStringLiteral("No audio CD can be read in the CD drive.")
                                                       : QStringLiteral("Choose the track to rip:"),
                                 &dlg));
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(&dlg);
    QPushButton* rip = buttons->addButton(QStringLiteral("Rip"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    // Selecting the first row below enables the button through the connection, so that must come
    // after it. With an empty list it stays disabled and only Cancel is left.
    rip->setEnabled(false);
    QObject::connect(list, &QListWidget::currentRowChanged, rip, [rip](int row) { rip->setEnabled(row >= 0); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    if (list->count() > 0)
        list->setCurrentRow(0);
    if (dlg.exec() != QDialog::Accepted || !list->currentItem())
        return std::nullopt;
    return list->currentItem()->data(Qt::UserRole).toInt();
}

} // namespace vxcdripmodule

extern "C" __attribute__((visibility("default"))) void VxCDRipperSetScript(CdRipperScriptFn fn, void* context)
{
    vxcdripmodule::g_script = fn;
    vxcdripmodule::g_scriptContext = context;
}

// Returns 1 with the path and title of the new MP3, which the caller then owns, or 0 when the
// choice is cancelled or a step fails. On 0 the path is empty and the title is as the caller
// passed it.
extern "C" __attribute__((visibility("default"))) int VxCDRipper(QWidget* owner, const std::string& workFolder,
                                                                std::string& rippedPath, std::string& title)
{
    rippedPath.clear();
    CCdRipDisc disc;
    // The result can be ignored: a failed Open leaves no tracks, which the dialog tells the user
    // and a script sees as a count of 0.
    disc.Open();
    std::optional<int> track;
    if (vxcdripmodule::g_script)
        track = vxcdripmodule::g_script(vxcdripmodule::g_scriptContext, {int(disc.Tracks().size())}).track;
    else
        track = vxcdripmodule::ChooseTrack(owner, disc);
    if (!track)
        return 0;
    // Each listed track gets a name that is not empty, so an empty one after the loop means the
    // script chose a number not on the disc.
    std::string name;
    for (const CCdRipDisc::Track& t : disc.Tracks())
        if (t.number == *track)
            name = t.title.empty() ? "Track " + std::to_string(t.number) : t.title;
    if (name.empty())
        return 0;
    // A new name of our own: the working folder may be a shared one holding the user's files.
    QTemporaryFile file(QFile::decodeName(QByteArray::fromStdString(workFolder)) +
                        QStringLiteral("/Track%1-XXXXXX.mp3").arg(*track));
    // The object serves to reserve a unique name; the file itself must outlive it.
    file.setAutoRemove(false);
    if (!file.open())
        return 0;
    const std::string path = QFile::encodeName(file.fileName()).toStdString();
    // RipTrack opens the path again by name and truncates it.
    file.close();
    if (!disc.RipTrack(*track, path)) {
        // RipTrack can fail before it opens its output, which would leave the empty reserved file
        // behind.
        std::remove(path.c_str());
        return 0;
    }
    rippedPath = path;
    // The disc's title as close as the code page allows, and the user told what changed.
    int changed = 0;
    title = vxtext::FoldUtf8ToCp932(name, &changed);
    if (changed > 0) {
        vxtext::FoldNotice notice;
        notice.Add(QString::fromStdString(name), changed);
        VxMessageBoxQt(notice.Text(), MB_OK | MB_ICONINFORMATION, owner);
    }
    return 1;
}
