/*
 * A combo box of musical keys whose rows carry the key number as item data, so callers select and
 * read keys by number and not by row.
 */
#include "ringtone/KeyCombo.h"

#include "core/CodePage.h"

#include <QtGui/QFontDatabase>

CKeyCombo::CKeyCombo(QWidget* parent) : QComboBox(parent)
{
}

void CKeyCombo::Fill(const CKeyList& list)
{
    if (!m_bFixedFont) {
        // The control's font at its size, in the system's fixed-pitch family.
        QFont fixed = font();
        fixed.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
        fixed.setFixedPitch(true);
        fixed.setStyleHint(QFont::Monospace);
        setFont(fixed);
        m_bFixedFont = true;
    }
    clear();
    for (const CKeyScale& k : list)
        addItem(QString::fromStdString(cp932::ToUtf8(k.m_pszText)), k.m_nKey);
}

int CKeyCombo::GetSelectedKey() const
{
    const int index = currentIndex();
    return index < 0 ? -1 : itemData(index).toInt();
}

bool CKeyCombo::SelectKey(int key)
{
    // An absent key gives index -1, which clears the selection, so GetSelectedKey then returns -1
    // too.
    const int index = findData(key);
    setCurrentIndex(index);
    return index >= 0;
}
