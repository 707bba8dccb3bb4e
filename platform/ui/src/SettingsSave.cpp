/*
 * Saves profiles and reports what could not be written: in a message box when the program asks for
 * the save, on stderr when a signal ends it. The signal handler does no more than pass the
 * signal's number through a socket pair; a notifier on the other end reads it in the event loop,
 * where saving and quitting can run as ordinary code. VxQuitOnSignals needs an existing
 * application object and can be called again to arm the handlers anew.
 */
#include "ui/SettingsSave.h"

#include "core/FileError.h"
#include "core/Profile.h"
#include "ui/MessageBox.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kSettingsNotSaved =
    "The settings could not be saved. They are kept and saved again at the next change or when the program ends.";

// The last failure told: the file, its reason and how many writes had been collected then.
struct ToldFailure {
    std::string path;
    int osError = 0;
    uint64_t writes = 0;
};

ToldFailure& LastTold()
{
    static ToldFailure told;
    return told;
}

constexpr int kQuitSignals[] = {SIGTERM, SIGHUP, SIGINT};
int g_signalPipe[2] = {-1, -1};
int g_quitSignal = 0;  // the signal taken since the handlers were armed; 0: none

extern "C" void OnQuitSignal(int signal)
{
    // The interrupted code may be about to read errno, and write can change it.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    (void)!::write(g_signalPipe[1], &number, 1);
    errno = saved;
}

void SaveAndQuit(int signal)
{
    // A second signal ends the process as it would have without us.
    for (int s : kQuitSignals)
        std::signal(s, SIG_DFL);
    std::vector<ProfileSaveFailure> failures;
    if (!CProfile::FlushAll(&failures))
        for (const ProfileSaveFailure& f : failures)
            std::fprintf(stderr, "Settings not saved: %s: %s\n", f.path.c_str(), vxfs::SystemReason(f.osError).c_str());
    g_quitSignal = signal;
    // 128 plus the signal is how shells show a death by signal: SIGTERM, 15, gives 143.
    QCoreApplication::exit(128 + signal);
    // A signal taken before the program's main loop started ends that loop as soon as it runs.
    QTimer::singleShot(0, [] {
        // Tested again here because VxQuitOnSignals may have cleared the signal before the timer
        // fires.
        if (g_quitSignal)
            QCoreApplication::exit(128 + g_quitSignal);
    });
}

bool TellFailures(const std::vector<ProfileSaveFailure>& failures, QWidget* parent)
{
    const uint64_t writes = CProfile::WriteCount();
    for (const ProfileSaveFailure& f : failures) {
        ToldFailure& told = LastTold();
        // The same file, reason and write count as last told: nothing has changed for the user, so
        // the box is not repeated.
        if (told.path == f.path && told.osError == f.osError && told.writes == writes)
            continue;
        told = {f.path, f.osError, writes};
        VxFileErrorBox(kSettingsNotSaved, f.path, vxfs::SystemReason(f.osError), MB_OK | MB_ICONEXCLAMATION, parent);
    }
    return failures.empty();
}

} // namespace

bool VxSaveSettings(QWidget* parent)
{
    std::vector<ProfileSaveFailure> failures;
    // The box comes up only when the flush fails; a successful flush skips TellFailures.
    return CProfile::FlushAll(&failures) || TellFailures(failures, parent);
}

bool VxSaveProfile(CProfile& profile, QWidget* parent)
{
    int error = 0;
    return profile.Flush(&error) || TellFailures({{profile.Path(), error}}, parent);
}

void VxQuitOnSignals()
{
    static QSocketNotifier* notifier = nullptr;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (!notifier) {
        // Non-blocking, so the handler's write returns at once even when the buffer is full.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe) != 0)
            return;
        notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, app);
        QObject::connect(notifier, &QSocketNotifier::activated, app, [] {
            unsigned char number = 0;
            if (::read(g_signalPipe[0], &number, 1) != 1)
                return;
            // One signal is handled per arming; the notifier stays off until VxQuitOnSignals runs
            // again.
            notifier->setEnabled(false);
            SaveAndQuit(number);
        });
        // The application owns the notifier. Clearing the pointer when it is destroyed lets a
        // later application create its own.
        QObject::connect(notifier, &QObject::destroyed, [] { notifier = nullptr; });
    }
    notifier->setEnabled(true);
    // Keeps a timer left by an earlier SaveAndQuit from ending a new loop.
    g_quitSignal = 0;
    struct sigaction action {};
    // The handlers go in last, when the socket they write to is open.
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : kQuitSignals)
        sigaction(s, &action, nullptr);
}
