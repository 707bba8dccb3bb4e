/*
 * Holds the command tables of the main window: which items are taken off menus and toolbar, which
 * commands the view-only edition refuses, and which image or button belongs to a command. The
 * removal lists are int arrays ended by -1, while the others are passed as spans that carry their
 * length. Removing an item only hides it; the refusal list also stops a command that arrives
 * another way, such as by a key.
 */
#include "ringtone/RingtoneCommands.h"

#include <algorithm>

namespace rtcmd {

namespace {

// Toolbar list, menu list and the withheld list, back to back with one -1 at the end.
const int kViewOnlyAndWithheld[] = {
    // toolbar
    57600, 57601, 57603, 32880, 32771, 32772, 32803, 32816, 32861,
    // menu
    57600, 57601, 57603, 57604, 32835, 32836, 32842, 32852, 32853, 32854, 57643, 57644, 57635,
    57634, 57637, 32790, 57642, 32807, 32808, 32809, 32810, 32871, 32801, 32872, 32815, 32828,
    32873, 32874, 32875, 32876, 32880, 32773, 32774, 32775, 32776, 32777, 32778, 32780, 32781,
    32782, 32783, 32784, 32785, 32779, 32786, 32787, 32788, 32789, 32811, 32772, 32771, 32803,
    32794, 32795, 32806, 32844, 32845, 32814, 32812, 32847, 32816, 32823, 32824, 32822, 32821,
    32825, 32826, 32827, 32817, 32819, 32820, 32868, 32867, 32804,
    // withheld in every edition
    32833, 32834, 32837, 32798, 32797, 32813, 32829, 32830, 32831, 32832, 32855, 32856, 32860,
    32859, 32857, 32858, 32870, 32869, 32848, 32841, 32846, 32849, 32850, 32851, 32877, 32843,
    -1};

// These sizes must follow the blocks above. The menu list starts at the toolbar size, so a wrong
// count shifts its first entry.
constexpr int kToolbarListSize = 9;
constexpr int kMenuListSize = 74;

// Searched by its bounds, so it needs no closing -1.
const unsigned kRefused[] = {
    // notes and rests, modes and attributes
    32773, 32774, 32775, 32776, 32777, 32778, 32779, 32780, 32781, 32782, 32783, 32784, 32785,
    32786, 32787, 32788, 32789, 32811,
    // editing
    57643, 57644, 57635, 57637, 32790, 32805, 32807, 32808, 32809, 32810,
    // tracks and song properties
    32794, 32795, 32806, 32844, 32845, 32814, 32812, 32847, 32816, 32817, 32819, 32820, 32821,
    32822, 32823, 32824, 32825, 32826, 32827,
};

// The window takes the first row whose device type matches, so order matters: device 0 has two
// rows and starts with 32873 and image 11.
const TransferMode kTransferModes[] = {
    {0, 32873, "Transfer &Notes from Composer", 11},
    {0, 32874, "Transfer &Ringtone File", 21},
    {6, 32873, "Transfer &Notes from Composer", 11},
    {4, 32875, "SMS Transfer", 12},
    {5, 32876, "Manual Entry", 20},
};

// The buttons appear from left to right in this order. The last value makes a button latch, and
// the second is the strip id passed to DrawNoteButtonStrip.
const NoteButton kNoteButtons[] = {
    {32785, 221, "32 Rest", false},
    {32784, 222, "16 Rest", false},
    {32783, 223, "8 Rest", false},
    {32782, 224, "4 Rest", false},
    {32781, 225, "2 Rest", false},
    {32778, 227, "32 Note", true},
    {32777, 228, "16 Note", true},
    {32776, 229, "8 Note", true},
    {32775, 230, "4 Note", true},
    {32774, 231, "2 Note", true},
    {32773, 232, "Whole Note", true},
    {32779, 233, "Dotted", true},
    {32786, 234, "Triplet", false},
    {32788, 235, "Staccato", false},
    {32787, 236, "Tenuto", false},
    {32789, 237, "Tie", false},
    {32807, 238, "Upper half tone", false},
    {32808, 239, "Lower half tone", false},
    {32809, 240, "Longer note/rest", false},
    {32810, 241, "Shorter note/rest", false},
};

} // namespace

// Repeats the last block of the shared array, so a change to one belongs in the other too.
const int kWithheldCommands[] = {32833, 32834, 32837, 32798, 32797, 32813, 32829, 32830, 32831,
                                 32832, 32855, 32856, 32860, 32859, 32857, 32858, 32870, 32869,
                                 32848, 32841, 32846, 32849, 32850, 32851, 32877, 32843, -1};
const int kToolbarOnlyWithheld[] = {32801, 32828, -1};
const int* const kViewOnlyToolbarIds = kViewOnlyAndWithheld;
// Begins at index 9, the first menu entry. Like the toolbar list it runs on to the common -1 and
// so takes in the blocks behind it.
const int* const kViewOnlyMenuIds = kViewOnlyAndWithheld + kToolbarListSize;
const int kSupportLinkIds[] = {32796, 32879, 32848, -1};
const int kAudioToolIds[] = {32881, 32887, -1};

// 9 + 74 + 27 = 110 entries, where 27 is the 26 withheld ids and the -1. An id added without
// raising its count stops the build here.
static_assert(sizeof(kViewOnlyAndWithheld) / sizeof(int) == kToolbarListSize + kMenuListSize + 27);

std::span<const unsigned> ViewOnlyRefusedCommands() { return kRefused; }

bool IsViewOnlyRefused(unsigned id)
{
    return std::find(std::begin(kRefused), std::end(kRefused), id) != std::end(kRefused);
}

bool TakesRingtoneFiles(int melodyFormat)
{
    return melodyFormat == 1030 || melodyFormat == 1031 || melodyFormat == 6;
}

std::span<const TransferMode> TransferModes() { return kTransferModes; }
std::span<const NoteButton> NoteButtons() { return kNoteButtons; }

} // namespace rtcmd
