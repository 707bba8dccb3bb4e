/*
 * Shows message boxes described by MB_ flags and answered with ID codes, on top of QMessageBox.
 * The lowest hex digit of the type picks the buttons, the next one the icon, and further bits the
 * default button. Before a box is built, the active CMessageBoxScript, if there is one, gets the
 * question, records it and supplies the answer. Two globals hold that script and the default
 * caption.
 */
#include "ui/MessageBox.h"
#include "ui/QtText.h"

#include "core/CodePage.h"
#include "core/FileError.h"
#include "core/StringTable.h"

#include <QtWidgets/QApplication>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QStyle>

#include <algorithm>
#include <array>
#include <cassert>

namespace {

// Not owned: a script enters itself in its constructor and leaves in its destructor.
CMessageBoxScript* g_script = nullptr;

struct ButtonSet {
    // Entries from count on are zero filler and must not be read as buttons.
    std::array<int, 3> ids;
    int count;
};

// Buttons of each set in screen order.
ButtonSet ButtonsOf(unsigned type)
{
    // The button set is a number in this digit, not separate bits, so it is compared as a whole.
    // Unlisted values get a lone OK.
    switch (type & 0xF) {
    case MB_OKCANCEL: return {{IDOK, IDCANCEL}, 2};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, IDRETRY, IDIGNORE}, 3};
    case MB_YESNOCANCEL: return {{IDYES, IDNO, IDCANCEL}, 3};
    case MB_YESNO: return {{IDYES, IDNO}, 2};
    case MB_RETRYCANCEL: return {{IDRETRY, IDCANCEL}, 2};
    default: return {{IDOK}, 1};
    }
}

// The default button: first, or the second/third when asked and present.
int DefaultAnswer(unsigned type)
{
    const ButtonSet set = ButtonsOf(type);
    int index = 0;
    if (type & MB_DEFBUTTON3)
        index = 2;
    else if (type & MB_DEFBUTTON2)
        index = 1;
    // A default past the last button falls back to the first: MB_YESNO with MB_DEFBUTTON3 has
    // index 2 and count 2, so the answer is IDYES.
    return set.ids[index < set.count ? index : 0];
}

// FromQt is the reverse of this table. An id added to one of them alone would come back as a
// different answer.
QMessageBox::StandardButton ToQt(int id)
{
    switch (id) {
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    default: return QMessageBox::Ok;
    }
}

int FromQt(int button, unsigned type)
{
    switch (button) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Abort: return IDABORT;
    case QMessageBox::Retry: return IDRETRY;
    case QMessageBox::Ignore: return IDIGNORE;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: {
        // Closed without a button: Cancel where the set has one, else its default.
        const ButtonSet set = ButtonsOf(type);
        const auto end = set.ids.begin() + set.count;
        // MB_OKCANCEL gives IDCANCEL here; MB_YESNO has no Cancel and gives IDYES, or IDNO with
        // MB_DEFBUTTON2.
        return std::find(set.ids.begin(), end, IDCANCEL) != end ? IDCANCEL : DefaultAnswer(type);
    }
    }
}

QMessageBox::Icon IconOf(unsigned type)
{
    switch (type & 0xF0) {
    case MB_ICONSTOP: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

namespace {
std::string g_defaultCaption;
} // namespace

void VxSetMessageBoxCaption(const std::string& caption)
{
    // Kept as code page 932 bytes; ShowBox decodes it when a box is shown.
    g_defaultCaption = caption;
}

namespace {
int ShowBox(const QString& text, unsigned type, QWidget* parent, const std::string& title)
{
    QMessageBox box(parent);
    box.setIcon(IconOf(type));
    // Has to come before the width is worked out, since VxTitleMinimumWidth reads the window
    // title.
    box.setWindowTitle(title.empty() ? QGuiApplication::applicationDisplayName() : Cp932ToQString(title));
    box.setText(text);
    // At least as wide as its title (a message box keeps no minimum width of its own; a
    // spacer row holds it).
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const QMargins margins = grid->contentsMargins();
        // The layout adds its margins around the spacer, so they come off here: a title width of
        // 300 with margins of 11 and 11 leaves 278.
        const int width = VxTitleMinimumWidth(box) - margins.left() - margins.right();
        // The spacer has no height and spans all columns in a new last row, so it widens the box
        // without moving its contents.
        grid->addItem(new QSpacerItem(std::max(width, 0), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    const ButtonSet set = ButtonsOf(type);
    for (int i = 0; i < set.count; ++i)
        box.addButton(ToQt(set.ids[i]));
    // Must follow the addButton calls: Qt looks the default up among the buttons already in the
    // box.
    box.setDefaultButton(ToQt(DefaultAnswer(type)));
    return FromQt(box.exec(), type);
}
} // namespace

int VxMessageBox(const std::string& text, unsigned type, QWidget* parent, const std::string& caption)
{
    // Settled before the script is asked, so the script records the default caption when the
    // caller gave none.
    const std::string& title = caption.empty() ? g_defaultCaption : caption;
    if (CMessageBoxScript* script = CMessageBoxScript::Active())
        return script->Answer(text, type, title);
    return ShowBox(Cp932ToQString(text), type, parent, title);
}

int VxMessageBoxQt(const QString& text, unsigned type, QWidget* parent)
{
    if (CMessageBoxScript* script = CMessageBoxScript::Active())
        return script->Answer(text.toStdString(), type, g_defaultCaption, true);
    return ShowBox(text, type, parent, g_defaultCaption);
}

int VxFileErrorBox(const std::string& cp932Text, const std::string& path, const std::string& reason, unsigned type,
                   QWidget* parent)
{
    // The message text alone is converted here; path and reason are passed on as they came. The
    // joined text is UTF-8, hence the Qt entry point.
    const std::string text = vxfs::FileErrorTextUtf8(cp932::ToUtf8(cp932Text), path, reason);
    return VxMessageBoxQt(QString::fromStdString(text), type, parent);
}

int VxTitleMinimumWidth(const QWidget& window)
{
    QFont bold = window.font();
    bold.setBold(true);
    // A title bar button is about as wide as the bar is high; half a button of padding around
    // each side's group.
    const int button = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    // Three and a half buttons a side: a bar 30 high gives 90 + 15 = 105, so 210 is added to the
    // text width.
    const int buttonSide = 3 * button + button / 2;
    return QFontMetrics(bold).horizontalAdvance(window.windowTitle()) + 2 * buttonSide;
}

int VxMessageBox(unsigned stringId, unsigned type, QWidget* parent)
{
    return VxMessageBox(LoadStringId(stringId), type, parent);
}

CMessageBoxScript::CMessageBoxScript()
{
    // Without asserts, a second script simply replaces the first as the active one.
    assert(!g_script && "only one message box script at a time");
    g_script = this;
}

CMessageBoxScript::~CMessageBoxScript()
{
    // Clears the pointer just when it is still this script's, so the end of a replaced script
    // leaves the newer one active.
    if (g_script == this)
        g_script = nullptr;
}

CMessageBoxScript* CMessageBoxScript::Active()
{
    return g_script;
}

std::vector<std::string> CMessageBoxScript::Texts() const
{
    // In the order asked. The utf8 flag is not carried over, so the list can mix code page 932 and
    // UTF-8 texts.
    std::vector<std::string> texts;
    texts.reserve(m_asked.size());
    for (const Asked& a : m_asked)
        texts.push_back(a.text);
    return texts;
}

int CMessageBoxScript::Answer(const std::string& text, unsigned type, const std::string& caption, bool utf8)
{
    // Recorded before an answer is chosen, so questions with no queued answer are listed too.
    m_asked.push_back({text, type, caption, utf8});
    if (m_answers.empty())
        return DefaultAnswer(type);
    // Queued answers are used up in order and are not checked against the buttons of the box.
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}
