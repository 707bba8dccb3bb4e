#pragma once
// Songs and modal-dialog helpers shared by the backing tests.

#include "ringtone/Song.h"
#include "ui/ControlId.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>

#include <functional>
#include <vector>

namespace backingtest {

// A song with one track of (length, pitch) notes, its key and mode set.
inline std::unique_ptr<CSong> MakeSong(const std::vector<std::pair<int32_t, int32_t>>& notes, int32_t key = 0,
                                       int32_t mode = 0)
{
    auto song = std::make_unique<CSong>(120);
    CTrack* track = song->InsertNewTrack(0, 65, 100, {});
    for (const auto& [length, pitch] : notes)
        track->m_notes.push_back(std::make_unique<CNote>(length, pitch, 0));
    track->RenumberBars();
    song->SetKey(mode, key);
    return song;
}

// Runs dlg's DoModal, letting act work on it once it is up.
template <class Dlg>
int RunModal(Dlg& dlg, const std::function<void(Dlg&)>& act)
{
    QTimer::singleShot(0, [&] { act(dlg); });
    return dlg.DoModal();
}

// Acts on the modal dialog that is up when the event loop next runs (one opened from another
// dialog); does nothing when none is.
inline void OnNextModal(const std::function<void(QWidget*)>& act)
{
    QTimer::singleShot(0, [act] {
        if (QWidget* w = QApplication::activeModalWidget())
            act(w);
    });
}

inline void Click(QWidget* dlg, int id)
{
    QTest::mouseClick(FindControl<QAbstractButton>(dlg, id), Qt::LeftButton);
}

} // namespace backingtest
