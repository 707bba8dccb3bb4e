/*
 * Holds the window's menus and keyboard shortcuts as tables of command ids. Nested rows describe
 * the menus, and one recursive function turns them into Qt menus, giving each command action its
 * id as control id. Shortcuts are a separate table that is searched by key and yields the same
 * kind of id. No slot is connected and no key is bound to an action here, so the code that uses
 * these functions has to carry the commands out. A shortcut named in a menu text is therefore
 * display only and must be kept in step with the shortcut table by hand.
 */
#include "ringtone/RingtoneMenus.h"

#include "ringtone/RingtoneCommands.h"
#include "ui/ControlId.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include <initializer_list>

namespace rtmenu {

namespace {

using namespace rtcmd;

// One menu row: a command (id != 0), a separator (id 0, no text) or a popup (id 0, text,
// items).
struct Item {
    // Decides the kind of row before anything else: when it is not 0 the row is a command and its
    // items are ignored.
    unsigned id;
    // UTF-8. An ampersand marks the mnemonic letter, and Qt shows what follows a tab as the
    // shortcut column, as in Undo with Ctrl+Z.
    const char* text;
    // An initializer_list only refers to its rows and does not own them. Copying an Item does not
    // copy its sub-rows, so a table must be used up while the braces that made it are still alive.
    std::initializer_list<Item> items;
};

// The null text is what makes this a separator; with id 0 and a text it would become a popup.
const Item kSep{0, nullptr, {}};

// Appends the rows in table order and calls itself for popups, so menus can nest to any depth. For
// the File menu it adds New, then meets Open with (id 0, with a text), makes a submenu and fills
// it with three commands before going on to Play Sample.
void AddItems(QMenu* menu, std::initializer_list<Item> items)
{
    for (const Item& it : items) {
        if (it.id != 0) {
            QAction* a = menu->addAction(QString::fromUtf8(it.text));
            // The id is the only link between the action and its command; an action without it
            // could not be told apart except by its text.
            SetControlId(a, int(it.id));
        } else if (!it.text) {
            // The pointer is tested, not the length: an empty string would give a popup without a
            // name, not a separator.
            menu->addSeparator();
        } else {
            // The new submenu belongs to the menu it is added to, so nothing has to be deleted
            // here. A popup row without items gives an empty submenu.
            AddItems(menu->addMenu(QString::fromUtf8(it.text)), it.items);
        }
    }
}

} // namespace

// Adds to whatever the bar already holds, so a second call on the same bar would double the menus.
void BuildMainMenu(QMenuBar* bar)
{
    // The nested rows live as long as this variable, which covers the loop below; the texts are
    // copied into QString, so the menus do not depend on the table afterwards. Midi Editor and MP3
    // Editor appear both under File and under Tools, so two actions carry the same id: code that
    // enables or checks a command by id must reach both of them.
    const std::initializer_list<Item> menu = {
        {0, "&File", {
            {ID_FILE_NEW, "New", {}},
            {0, "Open with", {
                {ID_FILE_OPEN, "Vereruvi Rozuveve", {}},
                {ID_MIDI_EDITOR, "Midi Editor", {}},
                {ID_MP3_EDITOR, "MP3 Editor", {}},
            }},
            {ID_PLAY_SAMPLE, "Play Sample...", {}},
            {0, "Import", {
                {ID_IMPORT_MIDI, "MIDI File...", {}},
                {ID_IMPORT_RTTTL, "RTTTL File...", {}},
                {ID_IMPORT_IMELODY, "&iMelody File...", {}},
                {ID_IMPORT_EMELODY, "&eMelody File...", {}},
                {ID_IMPORT_KWS, "&Kyocera KWS File...", {}},
                {ID_IMPORT_VRT, "&Velantrix VRT file...", {}},
            }},
            kSep,
            {ID_FILE_SAVE, "Save", {}},
            {ID_FILE_SAVE_AS, "Save As...", {}},
            kSep,
            {0, "Export", {
                {ID_EXPORT_MFI1, "To MFi ver 1 (DoCoMo 502i/209i)...", {}},
                {ID_EXPORT_MFI2, "To MFi ver 2 (DoCoMo 503i or later)...", {}},
                {ID_EXPORT_SMF0, "To MIDI Format0...", {}},
                {ID_EXPORT_SMF1, "To MIDI Format1...", {}},
                {ID_EXPORT_SMAF, "To SMAF MA2...", {}},
                {ID_EXPORT_RTTTL, "To RTTTL Format...", {}},
                {ID_EXPORT_IMELODY, "To iMelody Format...", {}},
                {ID_EXPORT_EMELODY, "To eMelody Format...", {}},
                {ID_EXPORT_KWS, "To Kyocera KWS Format...", {}},
            }},
        }},
        {0, "&Edit", {
            {ID_EDIT_UNDO, "Undo\tCtrl+Z", {}},
            {ID_EDIT_REDO, "Redo\tCtrl+Y", {}},
            kSep,
            {ID_EDIT_CUT, "Cut\tCtrl+X", {}},
            {ID_EDIT_COPY, "Copy\tCtrl+C", {}},
            {ID_EDIT_PASTE, "Paste\tCtrl+V", {}},
            {ID_EDIT_DELETE, "Delete\tDel", {}},
            {ID_EDIT_SELECT_ALL, "Select All\tCtrl+A", {}},
            kSep,
            {ID_RAISE_HALF, "Raise Half Tone\tCtrl+R", {}},
            {ID_LOWER_HALF, "Lower Half Tone\tCtrl+L", {}},
            {ID_EXTEND, "Extend Tone\tCtrl+E", {}},
            {ID_SHORTEN, "Shorten Tone\tCtrl+S", {}},
        }},
        {0, "&Input Note", {
            {0, "Note Mode", {
                {ID_NOTE_WHOLE, "Whole Note", {}},
                {ID_NOTE_2, "2 Note", {}},
                {ID_NOTE_4, "4 Note", {}},
                {ID_NOTE_8, "8 Note", {}},
                {ID_NOTE_16, "16 Note", {}},
                {ID_NOTE_32, "32 Note", {}},
            }},
            {0, "Input Rest", {
                {ID_REST_WHOLE, "Whole Rest", {}},
                {ID_REST_2, "2 Rest", {}},
                {ID_REST_4, "4 Rest", {}},
                {ID_REST_8, "8 Rest", {}},
                {ID_REST_16, "16 Rest", {}},
                {ID_REST_32, "32 Rest", {}},
            }},
            kSep,
            {ID_DOTTED, "Dotted Mode", {}},
            {ID_TRIPLET, "Triplet", {}},
            {ID_TENUTO, "Tenuto", {}},
            {ID_STACCATO, "Staccato", {}},
            {ID_TIE, "Tie", {}},
            {ID_SLUR, "Slur", {}},
        }},
        {0, "&Melody", {
            {ID_PLAY_SOLO, "Play Solo\tCtrl+Enter", {}},
            {ID_PLAY, "Play\tEnter", {}},
            {ID_STOP, "Stop\tSpace", {}},
            kSep,
            {ID_ADD_TRACK, "Add Track...", {}},
            {ID_EDIT_TRACK, "Edit Track...", {}},
            {ID_DELETE_TRACK, "Delete Track...", {}},
            {ID_TRACK_UP, "Move Selected Track Up\tAlt+Up", {}},
            {ID_TRACK_DOWN, "Move Selected Track Down\tAlt+Down", {}},
            {ID_TRACK_VOLUME, "Track Volume Balance...", {}},
            kSep,
            {ID_TITLE_ARTIST, "Title and Artist...", {}},
            {ID_INPUT_RTTTL, "Input RTTTL...", {}},
        }},
        {0, "&Auto Backing", {
            {ID_AUTO_BACKING, "Add Auto Backing", {}},
            kSep,
            {0, "Beat", {
                {ID_BEAT_1_4, "1/4 Beat", {}},
                {ID_BEAT_2_4, "2/4 Beat", {}},
                {ID_BEAT_3_4, "3/4 Beat", {}},
                {ID_BEAT_4_4, "4/4 Beat", {}},
                {ID_BEAT_5_4, "5/4 Beat", {}},
                {ID_BEAT_12_8, "12/8 Beat", {}},
                {ID_BEAT_7_4, "7/4 Beat", {}},
            }},
            {ID_FIRST_BEAT, "Locate Cursor at First Beat", {}},
            {ID_SET_KEY, "Set Key...", {}},
            {ID_SET_CHORDS, "Set Chord Progression...", {}},
        }},
        {0, "&Communication", {
            {ID_COMM_SETTING, "Communication Setting", {}},
            {0, "Connection Device", {
                {ID_DEVICE_CABLE, "&Cable", {}},
                {ID_DEVICE_IRDA, "&IrDA", {}},
                {ID_DEVICE_MANUAL, "Manual &Entry", {}},
                {ID_DEVICE_MAIL, "&Mail", {}},
                {ID_DEVICE_MEMORY_STICK, "Memory Stick", {}},
                {ID_DEVICE_INTERNET, "&Internet", {}},
            }},
            {0, "Communication Mode", {
                {ID_MODE_NOTES, "Transfer &Notes from Composer", {}},
                {ID_MODE_RINGTONE_FILE, "Transfer &Ringtone File", {}},
                {ID_MODE_SMS, "SMS Transfer", {}},
                {ID_MODE_MANUAL, "Manual Entry", {}},
            }},
            kSep,
            {ID_READ, "Read...", {}},
            {ID_WRITE, "Write...", {}},
            {ID_SEND_RINGTONE_FILE, "Send Ringtone File", {}},
            {ID_DELETE_ALL_RINGTONES, "Delete All Downloadable Ringtones...", {}},
            kSep,
            {ID_SEND_SMS, "Send Melody via SMS...", {}},
            {ID_SEND_MELODY_INET, "Send Melody via Internet...", {}},
            {ID_SEND_RINGTONE_MAIL, "Send RingTone via Mail...", {}},
            {ID_SEND_RINGTONE_INET, "Send RingTone via Internet...", {}},
            {ID_SET_SENDING_INET, "Set Sending via Internet...", {}},
            kSep,
            {ID_TEXT_INPUT, "&Text Input...", {}},
            {ID_SHOW_MANUAL_CODE, "Display Manual Entry Code", {}},
        }},
        {0, "&Tools", {
            {ID_MIDI_EDITOR, "Midi Editor", {}},
            {ID_MP3_EDITOR, "Mp3 Editor", {}},
            {ID_CD_RIPPER, "CD Ripper", {}},
        }},
        {0, "&Option", {
            {ID_SCROLL_ON_PLAY, "Scroll Note During Playback", {}},
            {ID_REPEAT, "&Repeat Playback", {}},
            {ID_SHOW_CHORDS, "Show Code Name", {}},
            kSep,
            {ID_VOICE_GUIDE, "Use Audio Guidance", {}},
        }},
        {0, "&Help", {
            {ID_HELP_HOMEPAGE, "Homepage", {}},
            {ID_ONLINE_SUPPORT, "Online Tech Support", {}},
            {ID_HELP_SUPPORT_MAIL, "Tech Support Mail...", {}},
            {ID_HELP_PHONE_LIST, "Supported Model Phone List", {}},
            kSep,
            {ID_APP_ABOUT, "About....", {}},
        }},
    };
    // The outermost rows go straight to the bar and their id is not looked at, so each must be a
    // popup with a text. A command or a separator placed at this level would not be treated as
    // one.
    for (const Item& top : menu)
        AddItems(bar->addMenu(QString::fromUtf8(top.text)), top.items);
}

// Makes a new menu on each call. The parent deletes it; with a null parent that falls to the
// caller.
QMenu* BuildWriteModeMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // These are the rows of the Communication Mode submenu without Manual Entry, under the same
    // ids, so a check mark for the mode has to be set on both menus. The braces last until the
    // call ends, which is long enough because AddItems keeps no reference to them.
    AddItems(menu, {
        {ID_MODE_NOTES, "Transfer &Notes from Composer", {}},
        {ID_MODE_RINGTONE_FILE, "Transfer &Ringtone File", {}},
        {ID_MODE_SMS, "SMS Transfer", {}},
    });
    return menu;
}

// The span points into a static table, so it stays valid after the return and the caller frees
// nothing.
std::span<const Accelerator> Accelerators()
{
    // Several keys may share a command, but each key should be listed once, since the search stops
    // at the first match. Return and Enter are different keys in Qt, the second being the one on
    // the keypad, so both are listed. Shift counts as part of the key: Shift+Left has its own row,
    // while Shift+Home has none and finds nothing. Ctrl+S shortens a tone here; saving has no key.
    static const Accelerator table[] = {
        {Qt::Key_Return, ID_PLAY},
        {Qt::Key_Enter, ID_PLAY},
        {Qt::CTRL | Qt::Key_Return, ID_PLAY_SOLO},
        {Qt::CTRL | Qt::Key_Enter, ID_PLAY_SOLO},
        {Qt::Key_Space, ID_STOP},
        {Qt::Key_Delete, ID_EDIT_DELETE},
        {Qt::Key_Backspace, ID_EDIT_BACKSPACE},
        {Qt::Key_Left, ID_CURSOR_LEFT},
        {Qt::SHIFT | Qt::Key_Left, ID_CURSOR_LEFT},
        {Qt::Key_Right, ID_CURSOR_RIGHT},
        {Qt::SHIFT | Qt::Key_Right, ID_CURSOR_RIGHT},
        {Qt::Key_Home, ID_CURSOR_START},
        {Qt::Key_End, ID_CURSOR_END},
        {Qt::CTRL | Qt::Key_Up, ID_RAISE_HALF},
        {Qt::CTRL | Qt::Key_R, ID_RAISE_HALF},
        {Qt::CTRL | Qt::Key_Down, ID_LOWER_HALF},
        {Qt::CTRL | Qt::Key_L, ID_LOWER_HALF},
        {Qt::CTRL | Qt::Key_Right, ID_EXTEND},
        {Qt::CTRL | Qt::Key_E, ID_EXTEND},
        {Qt::CTRL | Qt::Key_Left, ID_SHORTEN},
        {Qt::CTRL | Qt::Key_S, ID_SHORTEN},
        {Qt::ALT | Qt::Key_Up, ID_TRACK_UP},
        {Qt::ALT | Qt::Key_Down, ID_TRACK_DOWN},
        {Qt::CTRL | Qt::Key_Z, ID_EDIT_UNDO},
        {Qt::CTRL | Qt::Key_Y, ID_EDIT_REDO},
        {Qt::CTRL | Qt::Key_X, ID_EDIT_CUT},
        {Qt::CTRL | Qt::Key_C, ID_EDIT_COPY},
        {Qt::CTRL | Qt::Key_V, ID_EDIT_PASTE},
        {Qt::CTRL | Qt::Key_A, ID_EDIT_SELECT_ALL},
        {Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_O, ID_OFFSCREEN_PAINT},
    };
    return table;
}

// Returns the command for a key, or 0 when there is none, which works because 0 is not used as a
// command id in the menus either. Ctrl with the keypad's Enter arrives with the keypad flag set;
// once that is removed it equals the Ctrl+Enter row and gives ID_PLAY_SOLO.
unsigned FindAccelerator(QKeyCombination key)
{
    // The keypad flag does not make a different key.
    const QKeyCombination plain(key.keyboardModifiers() & ~Qt::KeypadModifier, key.key());
    // All other modifiers must match exactly, so Ctrl+Shift+Z does not count as Ctrl+Z.
    for (const Accelerator& a : Accelerators())
        if (a.key == plain)
            return a.command;
    return 0;
}

} // namespace rtmenu
