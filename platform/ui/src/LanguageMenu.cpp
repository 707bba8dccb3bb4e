/*
 * Builds the language menu and stores the user's pick in the program's profile. The check mark
 * shows the stored choice or, without one, the language of the texts on screen. A click writes the
 * new id; if the write fails, the mark goes back and an error box appears.
 */
#include "core/FileError.h"
#include "core/Profile.h"
#include "ui/MessageBox.h"
#include "ui/UiLanguage.h"

#include <QtGui/QActionGroup>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

namespace {

void MarkLanguageItem(QActionGroup* group, unsigned id)
{
    for (QAction* a : group->actions())
        a->setChecked(a->data().toUInt() == id);
}

// The item of the texts shown: the running language when the menu offers it, else the
// English the programs fall back to.
unsigned ShownLanguage()
{
    const unsigned running = CUiLanguage::Instance().LangId();
    for (const CUiLanguage::MenuChoice& c : CUiLanguage::MenuChoices())
        if (c.id == running)
            return running;
    return CUiLanguage::EnglishUS;
}

} // namespace

void CUiLanguage::AddLanguageMenu(QMenuBar* bar, int position, const std::string& programName)
{
    auto* menu = new QMenu(QStringLiteral("&Language"), bar);
    // An action group is exclusive by default, so the mark has already moved when triggered fires.
    // That is why a failed write has to put it back.
    auto* group = new QActionGroup(menu);
    for (const MenuChoice& c : MenuChoices()) {
        QAction* a = menu->addAction(QString::fromUtf8(c.text));
        a->setCheckable(true);
        a->setData(c.id);
        group->addAction(a);
        const unsigned id = c.id;
        // programName is captured by copy, because the caller's string may be gone by the time of
        // a click.
        QObject::connect(a, &QAction::triggered, menu, [id, programName, bar, group] {
            CProfile profile(programName);
            const std::optional<unsigned> before = StoredChoice(profile);
            // With nothing stored, before is empty and equals no id, so even a pick of the running
            // language is written.
            if (before == id)
                return;
            profile.WriteProfileInt(kProfileSection, kProfileValue, static_cast<int>(id));
            int error = 0;
            if (!profile.Flush(&error)) {
                MarkLanguageItem(group, before.value_or(ShownLanguage()));
                VxFileErrorBox(kStoreFailedMessage, profile.Path(), vxfs::SystemReason(error), MB_OK | MB_ICONEXCLAMATION,
                               bar->window());
                return;
            }
            // The strings and the start-up choices (support links, spelling) are fixed for this run.
            if (id != ShownLanguage())
                VxMessageBox(kNextStartMessage, MB_OK | MB_ICONINFORMATION, bar->window());
        });
    }
    MarkLanguageItem(group, StoredChoice(CProfile(programName)).value_or(ShownLanguage()));
    const QList<QAction*> tops = bar->actions();
    // A position outside the bar's items, such as -1, leaves this null, and insertMenu then
    // appends the menu.
    QAction* before = position >= 0 && position < tops.size() ? tops[position] : nullptr;
    bar->insertMenu(before, menu);
}
