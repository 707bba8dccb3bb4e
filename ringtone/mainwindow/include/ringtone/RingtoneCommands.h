#pragma once
// Command and control ids of the ringtone main window, and the id tables that trim its menu
// and toolbar. Tables end with -1; the view-only lists are stored back to back with the
// fixed list, so a pointer to any of them runs on to the single -1 at the end.

#include <span>

namespace rtcmd {

enum : unsigned {
    // File
    ID_FILE_NEW = 57600, ID_FILE_OPEN = 57601, ID_FILE_SAVE = 57603, ID_FILE_SAVE_AS = 57604,
    ID_IMPORT_MIDI = 32841, ID_IMPORT_RTTTL = 32846, ID_IMPORT_IMELODY = 32849,
    ID_IMPORT_EMELODY = 32850, ID_IMPORT_KWS = 32851, ID_IMPORT_VRT = 32877,
    ID_PLAY_SAMPLE = 32843, ID_TITLE_ARTIST = 32812, ID_INPUT_RTTTL = 32847,
    ID_SEND_RINGTONE_FILE = 32871,
    // Export
    ID_EXPORT_MFI1 = 32833, ID_EXPORT_MFI2 = 32834, ID_EXPORT_SMF0 = 32835, ID_EXPORT_SMF1 = 32836,
    ID_EXPORT_SMAF = 32837, ID_EXPORT_RTTTL = 32842, ID_EXPORT_IMELODY = 32852,
    ID_EXPORT_EMELODY = 32853, ID_EXPORT_KWS = 32854,
    // Edit
    ID_EDIT_UNDO = 57643, ID_EDIT_REDO = 57644, ID_EDIT_CUT = 57635, ID_EDIT_COPY = 57634,
    ID_EDIT_PASTE = 57637, ID_EDIT_DELETE = 32790, ID_EDIT_BACKSPACE = 32805,
    ID_EDIT_SELECT_ALL = 57642,
    ID_RAISE_HALF = 32807, ID_LOWER_HALF = 32808, ID_EXTEND = 32809, ID_SHORTEN = 32810,
    // Note entry
    ID_NOTE_WHOLE = 32773, ID_NOTE_2 = 32774, ID_NOTE_4 = 32775, ID_NOTE_8 = 32776,
    ID_NOTE_16 = 32777, ID_NOTE_32 = 32778, ID_DOTTED = 32779,
    ID_REST_WHOLE = 32780, ID_REST_2 = 32781, ID_REST_4 = 32782, ID_REST_8 = 32783,
    ID_REST_16 = 32784, ID_REST_32 = 32785,
    ID_TRIPLET = 32786, ID_TENUTO = 32787, ID_STACCATO = 32788, ID_TIE = 32789, ID_SLUR = 32811,
    ID_CURSOR_RIGHT = 32791, ID_CURSOR_LEFT = 32792, ID_CURSOR_START = 32838,
    ID_CURSOR_END = 32839, ID_OFFSCREEN_PAINT = 32793,
    // Melody
    ID_PLAY_SOLO = 32771, ID_PLAY = 32772, ID_STOP = 32803,
    ID_ADD_TRACK = 32794, ID_EDIT_TRACK = 32795, ID_DELETE_TRACK = 32806,
    ID_TRACK_UP = 32844, ID_TRACK_DOWN = 32845, ID_TRACK_VOLUME = 32814,
    // Auto Backing
    ID_AUTO_BACKING = 32816, ID_FIRST_BEAT = 32817, ID_SET_KEY = 32819, ID_SET_CHORDS = 32820,
    ID_BEAT_4_4 = 32821, ID_BEAT_3_4 = 32822, ID_BEAT_1_4 = 32823, ID_BEAT_2_4 = 32824,
    ID_BEAT_5_4 = 32825, ID_BEAT_12_8 = 32826, ID_BEAT_7_4 = 32827,
    // Options
    ID_SCROLL_ON_PLAY = 32804, ID_REPEAT = 32867, ID_SHOW_CHORDS = 32868,
    // Communication
    ID_READ = 32800, ID_WRITE = 32801, ID_COMM_SETTING = 32802, ID_WRITE_BUTTON = 32861,
    ID_SEND_SMS = 32828, ID_SEND_MELODY_INET = 32829, ID_SEND_RINGTONE_MAIL = 32830,
    ID_SEND_RINGTONE_INET = 32831, ID_SET_SENDING_INET = 32832, ID_TEXT_INPUT = 32813,
    ID_SHOW_MANUAL_CODE = 32815, ID_DELETE_ALL_RINGTONES = 32872, ID_STARTUP_PHONE_CHECK = 32840,
    ID_MODE_NOTES = 32873, ID_MODE_RINGTONE_FILE = 32874, ID_MODE_SMS = 32875,
    ID_MODE_MANUAL = 32876,
    ID_DEVICE_CABLE = 32855, ID_DEVICE_IRDA = 32856, ID_DEVICE_MEMORY_STICK = 32857,
    ID_DEVICE_INTERNET = 32858, ID_DEVICE_MAIL = 32859, ID_DEVICE_MANUAL = 32860,
    ID_UNUSED_32869 = 32869, ID_UNUSED_32870 = 32870,
    // Tools and help
    ID_MIDI_EDITOR = 32880, ID_MP3_EDITOR = 32881, ID_CD_RIPPER = 32887,
    ID_ONLINE_SUPPORT = 32879, ID_APP_ABOUT = 32799, ID_HELP_HOMEPAGE = 32796,
    ID_HELP_PHONE_LIST = 32797, ID_VOICE_GUIDE = 32798, ID_HELP_SUPPORT_MAIL = 32848,
};

// Controls of the window.
enum : int {
    IDC_KEYBOARD = 2014, IDC_SCORE = 2015, IDC_TEMPO = 2016, IDC_TITLE = 2017,
    IDC_NOTE_PANEL = 2018, IDC_TRACKS = 2019, IDC_VOLUME = 2020, IDC_TOOLBAR = 2133,
    IDC_STATUS = 2134, IDC_AUDIO_NOTE = 2135, IDC_WAVE_NOTE = 2136,
};

// Messages of the window.
enum : unsigned { WM_PLAYPOSITION = 0x2815, WM_UNUSED_2816 = 0x2816 };

// Removed from menu and toolbar in every edition.
extern const int kWithheldCommands[];
// Removed from the toolbar only, beside the withheld commands.
extern const int kToolbarOnlyWithheld[];
// View-only edition: toolbar list, then menu list, then the withheld list, one -1 at the end.
extern const int* const kViewOnlyToolbarIds;
extern const int* const kViewOnlyMenuIds;
// Hidden where support links are hidden; and where the audio tools are not offered.
extern const int kSupportLinkIds[];
extern const int kAudioToolIds[];

// Refused in the view-only edition whatever route sends them (keys, buttons, dispatch):
// everything that changes the song's notes, tracks or properties.
std::span<const unsigned> ViewOnlyRefusedCommands();
bool IsViewOnlyRefused(unsigned id);

// MelodyFormat values that take ready ringtone files (SMAF, standard MIDI 0 and 1).
bool TakesRingtoneFiles(int melodyFormat);

// One row of the transfer-mode table.
struct TransferMode {
    int deviceType;
    unsigned command;
    const char* text;
    int image;
};
std::span<const TransferMode> TransferModes();

// One note-entry button.
struct NoteButton {
    unsigned command;
    int bitmap;
    const char* toolTip;
    bool latching;
};
std::span<const NoteButton> NoteButtons();

} // namespace rtcmd
