#!/usr/bin/python3
"""POP3 and IMAP on 127.0.0.1 through dovecot, with its own configuration in FOLDER.

usage: mail_server.py USER PASSWORD [MESSAGE.eml ...]

The messages go into USER's Maildir in the order given (Python's email module checks each
one parses). Prints "<pop3 port> <imap port>" once dovecot listens and runs until ended, then
removes its folder. Dovecot's folder is a fresh temporary one (short socket paths); as root,
dovecot runs as the unprivileged user "nobody", which then owns that folder. The environment
variable VX_MAIL_LISTEN names one more address to listen on (tests of the TLS rule). With
VX_MAIL_CERT and VX_MAIL_KEY (PEM files) dovecot requires TLS: STARTTLS on the POP3 and IMAP
ports, and it listens for POP3S and IMAPS too, printed as a third and fourth port. With
VX_MAIL_LOG, dovecot's log is copied there when the server ends (its logins say "TLS")."""
import email
import email.policy
import grp
import mailbox
import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

user, password = sys.argv[1], sys.argv[2]
messages = sys.argv[3:]

dovecot = shutil.which("dovecot") or "/usr/sbin/dovecot"
if not os.path.exists(dovecot):
    sys.exit("dovecot is not installed (scripts/setup installs dovecot-imapd and dovecot-pop3d)")


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


folder = tempfile.mkdtemp(prefix="vx-dovecot-")
home = os.path.join(folder, "home")
os.makedirs(home, exist_ok=True)
maildir = mailbox.Maildir(os.path.join(home, "Maildir"), create=True)
for path in messages:
    with open(path, "rb") as f:
        msg = email.message_from_binary_file(f, policy=email.policy.compat32)
    maildir.add(mailbox.MaildirMessage(msg))

if os.getuid() == 0:
    account = pwd.getpwnam("nobody")
else:
    account = pwd.getpwuid(os.getuid())
uid, gid, login = account.pw_uid, account.pw_gid, account.pw_name

with open(os.path.join(folder, "passwd"), "w") as f:
    f.write("%s:{PLAIN}%s:%d:%d::%s::\n" % (user, password, uid, gid, home))

pop3_port, imap_port = free_port(), free_port()
cert, key = os.environ.get("VX_MAIL_CERT"), os.environ.get("VX_MAIL_KEY")
pop3s_port, imaps_port = (free_port(), free_port()) if cert else (0, 0)
if cert:
    # Copies dovecot can read when it runs as "nobody".
    cert, key = shutil.copy(cert, os.path.join(folder, "cert.pem")), shutil.copy(key, os.path.join(folder, "key.pem"))
    ssl = f"""ssl = required
ssl_cert = <{cert}
ssl_key = <{key}
disable_plaintext_auth = yes"""
else:
    ssl = "ssl = no\ndisable_plaintext_auth = no"
addresses = ", ".join(["127.0.0.1"] + ([os.environ["VX_MAIL_LISTEN"]] if os.environ.get("VX_MAIL_LISTEN") else []))
config = os.path.join(folder, "dovecot.conf")
with open(config, "w") as f:
    f.write(f"""
base_dir = {folder}/run
state_dir = {folder}/state
log_path = {folder}/dovecot.log
info_log_path = {folder}/dovecot.log
protocols = imap pop3
listen = {addresses}
{ssl}
auth_mechanisms = plain login
auth_failure_delay = 0
default_internal_user = {login}
default_internal_group = {grp.getgrgid(gid).gr_name}
default_login_user = {login}
first_valid_uid = {uid}
last_valid_uid = {uid}
first_valid_gid = 0
mail_location = maildir:{home}/Maildir
pop3_uidl_format = %08Xu%08Xv
passdb {{
  driver = passwd-file
  args = scheme=PLAIN username_format=%u {folder}/passwd
}}
userdb {{
  driver = passwd-file
  args = username_format=%u {folder}/passwd
}}
service anvil {{
  chroot =
}}
service imap-login {{
  chroot =
  inet_listener imap {{
    address = {addresses}
    port = {imap_port}
  }}
  inet_listener imaps {{
    address = {addresses}
    port = {imaps_port}
  }}
}}
service pop3-login {{
  chroot =
  inet_listener pop3 {{
    address = {addresses}
    port = {pop3_port}
  }}
  inet_listener pop3s {{
    address = {addresses}
    port = {pop3s_port}
  }}
}}
service submission-login {{
  inet_listener submission {{
    port = 0
  }}
}}
service lmtp {{
  unix_listener lmtp {{
    mode = 0600
  }}
}}
""")

for root, dirs, files in os.walk(folder):
    for name in dirs + files:
        os.chown(os.path.join(root, name), uid, gid)
os.chown(folder, uid, gid)


def drop():
    if os.getuid() == 0:
        os.setgroups([])
        os.setgid(gid)
        os.setuid(uid)


server = subprocess.Popen([dovecot, "-F", "-c", config], preexec_fn=drop, stdin=subprocess.DEVNULL)


def stop(*_):
    # Only ends dovecot: the main flow reaps it (a wait here would contend with the main one).
    server.terminate()


signal.signal(signal.SIGTERM, stop)
signal.signal(signal.SIGINT, stop)

deadline = time.time() + 20
while True:
    if server.poll() is not None:
        log = open(os.path.join(folder, "dovecot.log")).read() if os.path.exists(os.path.join(folder, "dovecot.log")) else ""
        shutil.rmtree(folder, ignore_errors=True)
        sys.exit("dovecot ended: " + log[-2000:])
    try:
        for port in (pop3_port, imap_port, pop3s_port, imaps_port):
            if not port:
                continue
            socket.create_connection(("127.0.0.1", port), 1).close()
        break
    except OSError:
        if time.time() > deadline:
            server.terminate()
        time.sleep(0.05)

print(pop3_port, imap_port, *((pop3s_port, imaps_port) if cert else ()), flush=True)
server.wait()
if os.environ.get("VX_MAIL_LOG") and os.path.exists(os.path.join(folder, "dovecot.log")):
    shutil.copy(os.path.join(folder, "dovecot.log"), os.environ["VX_MAIL_LOG"])
shutil.rmtree(folder, ignore_errors=True)
