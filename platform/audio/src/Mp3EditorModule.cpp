// Entry points of libvxmp3edit.so.
#include "audio/Mp3Editor.h"
#include "audio/Mp3EditorDlg.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryFile>

#include <fstream>

namespace vxmp3module {

// Loads an MP3, takes start, end and title from a registered script function or else from a modal
// dialog, and writes the cut span to a temporary file whose path goes back to the caller. The
// function and its context are shared by the whole module, so they must be set before the editor
// is called.
Mp3EditorScriptFn g_script = nullptr;
void* g_scriptContext = nullptr;

// Writes bytes to a new temporary ".mp3" file; its path, or empty on failure.
std::string WriteResult(const std::vector<uint8_t>& bytes)
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/vxmp3-XXXXXX.mp3"));
    // The file has to outlive this object because only its path is returned; whoever receives the
    // path must delete it.
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    // Writes are buffered, so a full disk may show only at the flush.
    const bool written = file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) ==
                             qint64(bytes.size()) &&
                         file.flush();
    const QString path = file.fileName();
    file.close();
    if (!written) {
        QFile::remove(path);
        return {};
    }
    return QFile::encodeName(path).toStdString();
}

} // namespace vxmp3module

// A null fn brings the dialog back.
extern "C" __attribute__((visibility("default"))) void VxMp3EditorSetScript(Mp3EditorScriptFn fn, void* context)
{
    vxmp3module::g_script = fn;
    vxmp3module::g_scriptContext = context;
}

extern "C" __attribute__((visibility("default"))) int VxMp3Editor(QWidget* owner, const std::string& sourcePath,
                                                                 const std::string& /*programFolder*/,
                                                                 std::string& resultPath, std::string& title,
                                                                 bool mp3Supported)
{
    resultPath.clear();
    CMp3Frames frames;
    // A failed load leaves no frames, so canSend is false: the script or dialog still runs, but
    // the call returns 0.
    frames.LoadFile(sourcePath);
    const bool canSend = mp3Supported && frames.FrameCount() > 0;
    double start = 0, end = frames.DurationSeconds();
    if (vxmp3module::g_script) {
        const Mp3EditorAnswer answer =
            vxmp3module::g_script(vxmp3module::g_scriptContext, {sourcePath, title, end, canSend});
        if (!answer.finish || !canSend)
            return 0;
        start = answer.start;
        end = answer.end.value_or(end);
        if (answer.title)
            title = *answer.title;
    } else {
        const std::string name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(sourcePath))).fileName().toStdString();  // UTF-8
        CMp3EditorDlg dlg(owner, name, frames, title, canSend);
        if (dlg.exec() != QDialog::Accepted || !canSend)
            return 0;
        start = dlg.Start();
        end = dlg.End();
        title = dlg.Title();
    }
    // Times are clamped to the duration: with 10 s of sound, 12 to 15 becomes 10 to 10 and yields
    // nothing. The title may already have changed by then.
    const std::vector<uint8_t> cut = frames.Cut(start, end);
    if (cut.empty())
        return 0;
    resultPath = vxmp3module::WriteResult(cut);
    return resultPath.empty() ? 0 : 1;
}
