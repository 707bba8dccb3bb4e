/*
 * Checks the tempo box, which offers a phone's tempos but also accepts typed ones. Fill sets the
 * list and the tempo together, and GetTempo is read back after filling, typing and picking.
 */
#include "ringtone/RingtoneCaps.h"
#include "ringtone/TempoComboBox.h"

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>

namespace {

// The default index 2 points at 120, the third tempo.
CRingtoneCapsValues PhoneTempos()
{
    CRingtoneCapsValues caps;
    caps.m_bValid = true;
    caps.TempoList = {60, 90, 120, 150};
    caps.IxDefTempo = 2;
    return caps;
}

} // namespace

TEST(TempoComboBox, FillListsThePhonesTempos)
{
    CTempoComboBox box;
    const CRingtoneCapsValues caps = PhoneTempos();
    box.Fill(&caps, 120);
    ASSERT_EQ(box.count(), 4);
    EXPECT_EQ(box.itemText(0), "60");
    EXPECT_EQ(box.itemText(3), "150");
    EXPECT_EQ(box.currentIndex(), 2);
    EXPECT_EQ(box.currentText(), "120");
    EXPECT_EQ(box.GetTempo(), 120);

    // A tempo not in the list stays visible with no item selected.
    box.SetTempo(100);
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(box.currentText(), "100");
    EXPECT_EQ(box.GetTempo(), 100);

    // Without caps the list is emptied, yet the given tempo is kept.
    box.Fill(nullptr, 88);
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(box.GetTempo(), 88);
}

TEST(TempoComboBox, TypedTempoIsClamped)
{
    struct Case {
        const char* typed;
        int tempo;
    };
    // Results stay within 10 to 255, and text without digits gives 10. Only three characters fit,
    // so "1234" becomes 123 before any clamping to 255.
    const Case cases[] = {
        {"5", 10}, {"10", 10}, {"255", 255}, {"300", 255}, {"abc", 10}, {"", 10}, {"99x", 99}, {"1234", 123},
    };
    CTempoComboBox box;
    const CRingtoneCapsValues caps = PhoneTempos();
    box.Fill(&caps, 120);
    for (const Case& c : cases) {
        box.lineEdit()->clear();
        // Key events pass through the editor's input limits, as real typing does.
        QTest::keyClicks(box.lineEdit(), c.typed);
        EXPECT_LE(box.currentText().size(), 3) << c.typed;
        EXPECT_EQ(box.GetTempo(), c.tempo) << c.typed;
    }
}

TEST(TempoComboBox, PickingAnItemGivesItsTempo)
{
    CTempoComboBox box;
    const CRingtoneCapsValues caps = PhoneTempos();
    // 100 is not in the list, so the 150 read at the end can come only from the pick.
    box.Fill(&caps, 100);
    int picked = -1;
    QObject::connect(&box, &QComboBox::activated, [&](int index) { picked = index; });
    box.setCurrentIndex(3);
    // Qt sends activated only for a user's choice, not for setCurrentIndex, so the test emits it
    // itself.
    Q_EMIT box.activated(3);
    EXPECT_EQ(picked, 3);
    EXPECT_EQ(box.GetTempo(), 150);
}
