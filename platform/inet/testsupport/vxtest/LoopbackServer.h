#pragma once
// Real servers on loopback for tests of the internet library and its users: the SMTP sink
// (python3-aiosmtpd), the PUT server (Python's http.server) and a POP3 and IMAP server
// (dovecot, its own configuration in a temporary folder), and a small server that breaks one
// POP3, IMAP or SMTP transfer half-way, refuses a DATA or answers slowly (cut_server.py), and a proxy
// that moves bytes at a slow steady rate (slow_proxy.py). Each binds 127.0.0.1 on free ports
// and prints them; the object ends it by its process id.

#include <QtCore/QProcess>

#include <memory>
#include <string>
#include <vector>

namespace vxtest {

class LoopbackServer {
public:
    enum class Kind { smtp, put, mail };
    // Starts the server storing into folder; Port() is 0 when it did not start (the reason in
    // Error()). extraEnv: "NAME=value" entries.
    LoopbackServer(Kind kind, const std::string& folder, const std::vector<std::string>& extraEnv = {});
    // The POP3 and IMAP server with one user whose Maildir holds the message files (in order).
    static std::unique_ptr<LoopbackServer> StartMail(const std::string& user, const std::string& password,
                                                     const std::vector<std::string>& messageFiles,
                                                     const std::vector<std::string>& extraEnv = {});
    // The server of cut_server.py that breaks one transfer as mode says ("none" or, e.g.,
    // "cut-retr:2"; the modes are listed in the script): POP3 ("pop3") or IMAP ("imap") with one
    // user whose mailbox holds the message files, in order.
    static std::unique_ptr<LoopbackServer> StartCutMail(const std::string& protocol, const std::string& user,
                                                        const std::string& password, const std::string& mode,
                                                        const std::vector<std::string>& messageFiles,
                                                        const std::vector<std::string>& extraEnv = {});
    // Its SMTP side, storing the messages it confirms into folder (read with Mails()).
    static std::unique_ptr<LoopbackServer> StartCutSmtp(const std::string& folder, const std::string& mode);
    // A proxy to the loopback port that moves bytes both ways at a steady bytesPerSecond
    // (slow_proxy.py); with buffer, a hop that takes up to that many bytes from the client at
    // once and passes them on at the rate.
    static std::unique_ptr<LoopbackServer> StartSlowProxy(int port, int bytesPerSecond, int buffer = 0);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return m_port; }  // mail: POP3
    int ImapPort() const { return m_port2; }
    // With VX_MAIL_CERT and VX_MAIL_KEY: the ports of POP3 and IMAP over TLS from the first byte.
    int Pop3sPort() const { return m_port3; }
    int ImapsPort() const { return m_port4; }
    const std::string& Error() const { return m_error; }
    // Ends the server now (a later transfer finds nothing listening).
    void Stop();

    // The messages the SMTP sink stored so far, in arrival order.
    struct Mail {
        std::vector<std::string> envelope;  // sender, then recipients
        std::string path;                   // the stored message
    };
    std::vector<Mail> Mails() const;

    // The lines Python's email module reads from a stored message: From, To, Subject, body,
    // then "name size" per attachment.
    // With saveFolder, each attachment's bytes are written there under its name.
    static std::vector<std::string> ReadMail(const std::string& path, const std::string& saveFolder = {});
    // This machine's first IPv4 address outside loopback (a host the internet library reaches
    // only over TLS); empty when it has none.
    static std::string OutsideAddress();
    // Writes with openssl a certificate authority (folder/ca.pem) and a server certificate it
    // signed for the IP addresses (folder/cert.pem, its key folder/key.pem); empty, or why not.
    static std::string MakeCertificates(const std::string& folder, const std::vector<std::string>& addresses);
    // Runs a helper script of this folder with python3; its standard output.
    static std::string RunScript(const std::string& script, const std::vector<std::string>& args, int* exitCode);

private:
    LoopbackServer() = default;
    void Start(const QStringList& args, const QProcessEnvironment& env);

    QProcess m_process;
    std::string m_folder;
    int m_port = 0;
    int m_port2 = 0;
    int m_port3 = 0;
    int m_port4 = 0;
    std::string m_error;
};

} // namespace vxtest
