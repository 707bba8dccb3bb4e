/*
 * Constant tables of the genres and their patterns. The dialog lists both in table order, then
 * finds the chosen entry again by genre number and pattern index. A row's last four numbers reach
 * MakeBacking as a, mask, c and d.
 */
#include "ringtone/BackingStyles.h"

namespace backingstyles_detail {

constexpr CBackingPattern kHeavyRock[] = {
    {1, 12604, "heavy_rock1.vxm", 2, 0, 7, 0},
    {2, 12605, "heavy_rock2.vxm", 2, 0, 7, 0},
};
constexpr CBackingPattern kSoftRock[] = {
    {1, 12608, "soft_rock1.vxm", 2, 0, 7, 0},
    {2, 12609, "soft_rock2.vxm", 2, 0, 7, 0},
    {3, 12610, "soft_rock3.vxm", 1, 0, 7, 0},
};
constexpr CBackingPattern kJazz[] = {
    {1, 12612, "jazz2.vxm", 2, 64, 7, 0},
    {2, 12613, "jazz3.vxm", 2, 0, 7, 0},
    {3, 12614, "jazz4.vxm", 0, 0, 7, 0},
    {4, 12615, "jazz5.vxm", 0, 0, 7, 0},
};
// The index skips from 2 to 4: it identifies a pattern within its genre and is not its position.
constexpr CBackingPattern kBallade[] = {
    {1, 12617, "ballade1.vxm", 2, 0, 7, 0},
    {2, 12618, "ballade2.vxm", 2, 0, 7, 0},
    {4, 12619, "ballade3.vxm", 2, 0, 7, 0},
};
constexpr CBackingPattern kDance[] = {
    {1, 12620, "dance1.vxm", 2, 0, 7, 0},
    {2, 12621, "dance2.vxm", 2, 0, 7, 0},
    {3, 12622, "dance3.vxm", 2, 224, 7, 0},
    {4, 12623, "dance4.vxm", 1, 224, 5, 0},
};
constexpr CBackingPattern kSoul[] = {
    {1, 12626, "r&b1.vxm", 2, 12, 7, 0},
    {2, 12628, "r&b2.vxm", 0, 0, 7, 0},
};
constexpr CBackingPattern kFunk[] = {
    {1, 12629, "funk1.vxm", 2, 0, 7, 0},
    {2, 12630, "funk2.vxm", 2, 12, 7, 0},
    {3, 12631, "funk3.vxm", 2, 224, 7, 0},
    {4, 12632, "funk4.vxm", 2, 96, 7, 0},
};
constexpr CBackingPattern kPop[] = {
    {1, 12633, "pop1.vxm", 2, 224, 5, 0},
    {2, 12634, "pop2.vxm", 2, 12, 7, 0},
    {3, 12636, "pop3.vxm", 2, 0, 7, 0},
    {4, 12635, "pop4.vxm", 2, 12, 7, 0},
};
constexpr CBackingPattern kLatin[] = {
    {1, 12637, "latin1.vxm", 2, 96, 7, 0},
    {2, 12639, "latin2.vxm", 2, 64, 7, 0},
    {3, 12638, "latin3.vxm", 2, 0, 7, 0},
    {4, 12640, "latin4.vxm", 2, 0, 7, 0},
};
constexpr CBackingPattern kOthers[] = {
    {1, 12641, "other1.vxm", 2, 0, 7, 0},
    {2, 12642, "other2.vxm", 2, 0, 7, 0},
};

// The picture numbers use each of 251 to 260 once, the range BackingPicture can draw. Ten entries
// fill the dialog's five columns of two rows. The first genre needs at least one pattern, as
// SelectedPattern falls back to it.
constexpr CBackingGenre kGenres[] = {
    {1, 12598, 254, kHeavyRock}, {2, 12599, 258, kSoftRock}, {3, 12600, 255, kJazz},
    {4, 12601, 259, kBallade},   {5, 12602, 252, kDance},    {6, 12603, 253, kSoul},
    {7, 12594, 260, kFunk},      {8, 12595, 257, kPop},      {9, 12596, 251, kLatin},
    {10, 12597, 256, kOthers},
};

} // namespace backingstyles_detail

std::span<const CBackingGenre> BackingStyles()
{
    // The span refers to static data, so callers may keep references to its entries.
    return backingstyles_detail::kGenres;
}
