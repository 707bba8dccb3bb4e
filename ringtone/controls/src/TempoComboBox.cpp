#include "ringtone/TempoComboBox.h"

#include "ringtone/RingtoneCaps.h"

#include "ui/ControlId.h"

#include <QtWidgets/QLineEdit>

#include <algorithm>
#include <cstdlib>

CTempoComboBox::CTempoComboBox(QWidget* parent) : QComboBox(parent)
{
    SetControlId(this, kControlId);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

void CTempoComboBox::Fill(const IRingtoneCaps* caps, int tempo)
{
    clear();
    const int count = caps ? caps->GetNumTempos() : 0;
    for (int i = 0; i < count; ++i)
        addItem(QString::number(caps->GetTempo(i)));
    SetTempo(tempo);
    lineEdit()->setMaxLength(3);
}

void CTempoComboBox::SetTempo(int tempo)
{
    const QString text = QString::number(tempo);
    setCurrentIndex(findText(text, Qt::MatchExactly));
    setEditText(text);
}

int CTempoComboBox::GetTempo() const
{
    // A picked item shows its text in the edit field, so the field holds the tempo either way.
    const QString text = currentText();
    // Leading digits as the C library reads them; values far out of range stay out of range.
    const long value = std::strtol(text.toLatin1().constData(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, kMinTempo, kMaxTempo));
}

void CTempoComboBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    Q_EMIT killFocus();
}
