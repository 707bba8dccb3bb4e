#pragma once
// The program side of the cable's COM port: loads a driver image into the kernel stand-in in
// real-time mode, plugs a simulated loop-back cable, starts it through Plug and Play so that its
// child node gets a "PortName", opens the port through the driver's export and offers it as a
// pseudo-terminal linked as COM<n> in the runtime folder.
//
// Everything runs on the thread that called Start: the kernel stand-in's harness thread. The
// driver's callbacks run inside the kernel's steps on that thread's behalf, one at a time, and
// only touch the queues below.

#include "usbcable/UsbCable.h"
#include "wdm/Cm.h"
#include "wdm/PnpManager.h"
#include "wdm/SimCables.h"

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>

namespace cableport {

class CablePortHost {
public:
    // The link made goes to log, one flushed line; with verbose also the transfer log (control
    // requests, line coding, modem status) and the terminal's opens and closes.
    CablePortHost(FILE* log, bool verbose);
    CablePortHost(const CablePortHost&) = delete;
    CablePortHost& operator=(const CablePortHost&) = delete;
    ~CablePortHost();

    // Loads the image (a path to BRNWUCAM.so or BRNWUCAP.so), starts the device, opens the port,
    // creates the pseudo-terminal and its link in linkFolder. The live COM<n> links already in
    // linkFolder are ports in use, so the driver names the next free one; programs started at
    // once take turns at this (a lock on linkFolder/.VxCablePort.lock), and a live link in the way
    // of the one chosen refuses the start. False with error set on failure; what was made is
    // undone by the destructor.
    bool Start(const std::string& imagePath, const std::string& linkFolder, std::string& error);
    // Serves the terminal until signalFd (a signalfd for SIGINT, SIGTERM and SIGUSR1) reports a
    // signal: SIGINT and SIGTERM close the port and remove the device, SIGUSR1 pulls the simulated
    // cable. Then hangs the terminal up and removes the link. Returns the exit code: 0 when the
    // kernel stand-in saw no broken rule and the driver left nothing behind.
    int Run(int signalFd);

    int ComNumber() const { return m_comNumber; }
    const std::string& TerminalPath() const { return m_slavePath; }
    const std::string& LinkPath() const { return m_linkPath; }

private:
    static ULONG OnTransmit(PVOID context, PUCHAR buffer, ULONG maximum);
    static LONG OnReceive(PVOID context, PUCHAR data, ULONG length);
    static void OnStatus(PVOID context, UCHAR modem, UCHAR line);
    static void OnGone(PVOID context);

    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Log, with verbose only.
    void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void LogLine(const char* format, va_list args);
    // A node in the configuration manager's tree for each live link, so that the driver counts
    // its port as used.
    void MarkLinkedPortsUsed(const std::string& linkFolder);
    // Runs the kernel until nothing is left to do, then logs the control requests that went out.
    void Pump();
    bool OpenTerminal(const std::string& linkFolder, std::string& error);
    // Compares whether a program holds the terminal open with what we last saw and acts on it.
    void CheckTerminalOpen();
    void ReadTerminal();
    // True when it restarted the paused receive loop.
    bool WriteTerminal();
    void SendLineCoding();
    void SetControlLines(UCHAR lines);
    void Unplug();
    void Shutdown();
    void HangUp();

    FILE* m_log;
    bool m_verbose;
    void* m_image = nullptr;
    std::unique_ptr<wdm::Kernel> m_kernel;
    std::unique_ptr<wdm::PnpManager> m_pnp;
    std::unique_ptr<wdm::SimUsbDevice> m_bus;
    std::unique_ptr<wdm::cables::CableBehaviour> m_cable;
    decltype(&WdmExportIoctlFunc) m_export = nullptr;
    DEVNODE m_child = nullptr;
    PortFunctionTable m_table{};
    bool m_portOpen = false;
    bool m_deviceAdded = false;
    int m_comNumber = 0;

    int m_master = -1;
    int m_watch = -1;  // inotify on the terminal's device file: wakes us on its opens and closes
    std::string m_slavePath;
    std::string m_linkPath;
    bool m_terminalOpen = false;
    bool m_gone = false;
    bool m_receivePaused = false;
    std::deque<UCHAR> m_toDevice;    // read from the terminal, not yet handed to the driver
    std::deque<UCHAR> m_toTerminal;  // received, not yet written to the terminal
    CDC_LINE_CODING m_lineCoding{};
};

}  // namespace cableport
