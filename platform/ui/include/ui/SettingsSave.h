#pragma once
// The program's settings on disk. A setting the user took is written to the profile and saved
// at once through VxSaveSettings, which tells a failed save naming the file and why (the writes
// stay collected for the next try). A termination signal (SIGTERM, SIGHUP, SIGINT) saves what
// was collected and ends the program through its normal quit.

class CProfile;
class QWidget;

// Saves every profile file with collected writes (CProfile::FlushAll). Each file that could not
// be saved is told in a message box over parent, once until something new is collected; false
// when one failed.
bool VxSaveSettings(QWidget* parent = nullptr);

// The same for one profile file.
bool VxSaveProfile(CProfile& profile, QWidget* parent = nullptr);

// From now on SIGTERM, SIGHUP and SIGINT save the collected writes (a failure is named on the
// standard error: nobody may be there to answer a box) and quit the application's event loops
// with 128 + the signal's number; a second signal ends the process as it would have. Needs a
// QCoreApplication; a later call arms it again.
void VxQuitOnSignals();
