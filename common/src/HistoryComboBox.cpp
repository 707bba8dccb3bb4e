/*
 * Keeps an editable drop-down list of distinct past entries, newest first and at most m_nMaxItems
 * long, and stores it in a profile section. Loading and saving share the key names from ItemEntry
 * and the NumItems count. Text comes in as CP932 and is held as QString; list changes leave the
 * typed text as it was.
 */
#include "common/HistoryComboBox.h"

#include "core/Profile.h"
#include "ui/Cp932Text.h"
#include "ui/QtText.h"

#include <QtWidgets/QLineEdit>

#include <cstdio>

namespace vxhistory {

std::string ItemEntry(int index)
{
    // Index 7 gives Item007 and 1000 gives Item1000; 16 bytes hold even the longest int.
    char name[16];
    std::snprintf(name, sizeof name, "Item%03d", index);
    return name;
}

} // namespace vxhistory

CHistoryComboBox::CHistoryComboBox(int nMaxItems, QWidget* parent)
    : CLimitComboBox(false, parent), m_nMaxItems(nMaxItems < 1 ? 1 : nMaxItems)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setDuplicatesEnabled(false);
}

void CHistoryComboBox::SetTextLimit(int nChars)
{
    lineEdit()->setMaxLength(nChars > 0 ? nChars : 32767);
}

void CHistoryComboBox::AddString(const std::string& text)
{
    if (text.empty())
        return;
    const QString entry = Cp932ToQString(text);
    const QString edit = currentText();
    // Runs backwards so that a removal doesn't shift the items still to be checked.
    for (int i = count() - 1; i >= 0; --i)
        if (itemText(i) == entry)
            removeItem(i);
    insertItem(0, entry);
    while (count() > m_nMaxItems)
        removeItem(count() - 1);
    setEditText(edit);
}

std::string CHistoryComboBox::GetItemText(int index) const
{
    return index >= 0 && index < count() ? vxtext::ToCp932Marked(itemText(index)) : std::string();
}

std::string CHistoryComboBox::GetWindowText() const
{
    return vxtext::ToCp932Marked(currentText());
}

bool CHistoryComboBox::GetStorableText(std::string& text, vxtext::TextUse use)
{
    return vxtext::ToCp932OrRefuse(lineEdit(), text, use);
}

void CHistoryComboBox::SetWindowText(const std::string& text)
{
    setEditText(Cp932ToQString(text));
}

void CHistoryComboBox::LoadHistory(const CProfile& profile, const std::string& section)
{
    const QString edit = currentText();
    clear();
    const int stored = profile.GetProfileInt(section, "NumItems", 0);
    for (int i = 0; i < stored && i < m_nMaxItems; ++i) {
        const QString entry = Cp932ToQString(profile.GetProfileString(section, vxhistory::ItemEntry(i)));
        // Blank and repeated stored entries are dropped, so the list can end up shorter than
        // NumItems.
        if (!entry.isEmpty() && findText(entry, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            addItem(entry);
    }
    setEditText(edit);
}

bool CHistoryComboBox::SaveHistory(CProfile& profile, const std::string& section) const
{
    bool ok = profile.WriteProfileInt(section, "NumItems", count());
    // The write stands before && ok, so a failed entry doesn't stop the rest from being written.
    for (int i = 0; i < count(); ++i)
        ok = profile.WriteProfileString(section, vxhistory::ItemEntry(i), GetItemText(i)) && ok;
    return ok;
}
