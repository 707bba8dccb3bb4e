// Feeds arbitrary bytes, as text from outside (a mail, an import, a drop), to the folding into
// the code page and to the typed-text check, and checks that folded text always reads back and
// stores again unchanged, and that the two agree on what can be stored (a Latin-1 sign stored
// as its full-width twin is stored when typed and counted when folded).
#include "ui/Cp932Text.h"
#include "ui/DragDrop.h"

#include "core/CodePage.h"

#include <QtCore/QMimeData>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    int changed = -1;
    const std::string folded = vxtext::FoldUtf8ToCp932(in, &changed);
    Check(changed >= 0);
    bool lossy = true;
    const std::string back = cp932::ToUtf8(folded, &lossy);
    Check(!lossy);
    std::string again;
    Check(vxtext::ToCp932Strict(QString::fromStdString(back), again) && again == folded);

    const QString text = QString::fromUtf8(in.data(), static_cast<qsizetype>(in.size()));
    std::string strict = "untouched";
    const bool storable = vxtext::ToCp932Strict(text, strict);
    Check(storable == vxtext::UnstorableChars(text).isEmpty());
    Check(changed > 0 || storable);
    Check(storable ? strict == folded : strict == "untouched");
    Check(!storable || vxtext::ToCp932Marked(text) == strict);

    QMimeData mime;
    mime.setData(QStringLiteral("text/plain"), QByteArray(in.data(), static_cast<qsizetype>(in.size())));
    int dropped = -1;
    const auto drop = VxGetDropText(mime, &dropped);  // up to a NUL: never more changes than the whole
    Check(drop.has_value() && dropped >= 0 && dropped <= changed);
    return 0;
}
