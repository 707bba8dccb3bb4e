#pragma once
// The image editor's toolbar strips: square images side by side, one strip per toolbar and
// button state, drawn here and shipped as "Screen/Toolbar<Bar><State>.bmp".

#include <QtGui/QPixmap>

#include <string>

namespace screenart {

enum Bar { mainBar = 0, editBar, drawBar, viewBar };
enum State { normalState = 0, hotState, disabledState };

inline constexpr int kImageSize = 24;

// Images per strip. Main: New, Open, Save, Write, two spare, then the device images 6-12
// (cable, IrDA, Memory Stick, Internet, Mail, Manual, Bluetooth). Edit: Cut, Copy, Paste, Undo,
// Redo, selection (rectangle), Move Selected Area, then Select Rectangle, Select Ellipse,
// Select, Select Same Color. Draw: drawing tool (pen), Fill With, Gradation, Pick Color, Pick
// Colour, Text, Stamp, Frame, Animation Editor, then Pen, Line, Rectangle, Circle/Ellipse.
// View: Zoom In, Zoom Out, Preview.
int ImageCount(Bar bar);
QPixmap DrawStrip(Bar bar, State state);
// "Toolbar<Main|Edit|Draw|View><Normal|Hot|Disable>.bmp".
std::string StripFileName(Bar bar, State state);

} // namespace screenart
