#pragma once
// The programs' window icons: one rounded badge in the program's colours with its sign in white,
// drawn at the sizes a desktop asks for. A program sets it as the application's icon, so its main
// window and every child window and dialog carry it.

#include <QtGui/QIcon>

enum class VxProgram { Ringtone, Mail, Schedule, Screen };

QIcon VxDrawProgramIcon(VxProgram program);
