#!/usr/bin/python3
"""A mail server on 127.0.0.1 that breaks one transfer: prints its port and serves until ended.

usage: cut_server.py pop3|imap USER PASSWORD MODE [MESSAGE.eml ...]
       cut_server.py smtp FOLDER MODE

MODE is "none", "<what>" or "<what>:<n>", n counting from 1. A stall keeps the connection open
and sends nothing more (nor reads, for SMTP) until the server is ended:
  pop3  cut-retr:n    RETR n sends half the message, then closes
        short-list:n  LIST gives message n as 10 octets shorter than it is (the message is whole)
        cut-list:n    LIST sends the lines before message n's and half of that one, then closes
        end-list:n    LIST sends the lines before message n's whole, then closes
        close-retr:n  RETR n is read, then the connection closes unanswered
        stall-list    LIST is read, then stalls
        stall-retr:n  RETR n sends half the message, then stalls
        trail-X-Y:n   RETR n writes X in the same write after the terminating "." line, X: none,
                      err ("-ERR Disconnected for inactivity."), ok ("+OK ready"), partial
                      ("-ERR Disc", no line end), fake ("+OK" and an empty message's
                      terminator), random (64 seeded bytes with CR, LF and dots) or long (one
                      line of 8 MB); Y: close (then closes) or open (then serves on)
        long-list:n:k LIST gives message n as k octets longer than it is (the message is whole)
        flood-retr:n  RETR n sends the message and then 300 MB of 1000-byte lines without the
                      terminating line, then stalls
        long-stat     STAT is answered by 8 MB with no line end, then the server serves on
        split-retr:n  RETR n's status line is written alone, the message a tenth of a second later
        late-X-Y:n    RETR n is answered whole; X (as for trail) is written only when the next
                      command has arrived, before its answer; Y: close (then closes unanswered)
                      or open (then answers it)
  imap  late-bye-Y:n  "* BYE Disconnected for inactivity." is written when the command after the
                      n-th one following LOGIN has arrived, before its answer; Y as for late
        cut-fetch:n   a FETCH of message n sends half its literal, then closes
        stall-fetch:n a FETCH of message n sends half its literal, then stalls
        close-after:n a FETCH sends message n whole, then closes (once: a new connection is
                      served in full)
        more-literal:n, less-literal:n  message n's literal is announced 60 bytes longer
                      (shorter) than the bytes sent
        skip-fetch:n  a FETCH leaves message n out, then answers OK
        expunge-fetch:n  as skip-fetch, with "* n EXPUNGE" after the last message
        repeat-fetch:n  a FETCH answers message n twice
        last-first-close  a FETCH answers the last message asked, then the first, then
                      closes (once)
        long-line:n   a FETCH is first answered by an untagged line of n MB outside any
                      literal, then served on
  smtp  cut-data:n    the n-th message's DATA is read half-way, then the connection closes
        late-reply:n:s  the n-th message is read to its end and answered s seconds later (stored
                      and answered 250 only when the client has not closed meanwhile)
        refuse-data:n the n-th DATA command is answered 554
        no-reply:n    the n-th message is read to its end, then the connection closes unanswered
        stall-data:n  the n-th message's DATA is read half-way, then stalls
  all   stall-connect the connection is taken, then stalls before the greeting
        slow-login    the replies before the mail commands come at one byte a second, cut short
                      (POP3: the greeting; IMAP: the greeting and LOGIN's; SMTP: the first
                      connection's greeting and EHLO's)
        stall-quit    every command is answered but the closing one (QUIT, LOGOUT), which is
                      read, then stalls
SMTP stores each message it answers 250 as FOLDER/<k>.eml with its envelope in <k>.env (sender,
then one recipient a line), as smtp_sink.py does. Messages are served with CRLF line ends;
a wrong password gets the server's refusal. With VX_CUT_CERT and VX_CUT_KEY (PEM files) POP3 and
IMAP are served over TLS from the first byte (pop3s, imaps)."""
import asyncio
import os
import random
import re
import ssl
import sys

proto = sys.argv[1]


def parse_mode(text):
    if text == "none":
        return "", 0
    what, _, n = text.partition(":")
    n, _, seconds = n.partition(":")
    global delay
    delay = float(seconds) if seconds else 0.0
    return what, int(n) if n else 0


delay = 0.0


def trailer(kind):
    if kind == "random":
        rng = random.Random(90)
        return bytes(rng.choice(b"\r\n.+-OKERR x\x00\xff") for _ in range(64))
    if kind == "long":
        return b"x" * (8 << 20) + b"\r\n"
    return {"none": b"", "err": b"-ERR Disconnected for inactivity.\r\n", "ok": b"+OK ready\r\n",
            "partial": b"-ERR Disc", "fake": b"+OK\r\n.\r\n"}[kind]


async def stall():
    await asyncio.sleep(3600)


async def trickle(writer, data):
    for i in range(len(data)):
        if i:
            await asyncio.sleep(1)
        writer.write(data[i:i + 1])
        await writer.drain()


async def greet(writer, normal, short, slow=True):
    if mode[0] == "slow-login" and slow:
        await trickle(writer, short)
    else:
        writer.write(normal)


async def closing(writer, reply):
    if mode[0] == "stall-quit":
        await stall()
    writer.write(reply)
    await writer.drain()


def crlf(data):
    return re.sub(rb"\r?\n", b"\r\n", data)


def load(paths):
    out = []
    for p in paths:
        with open(p, "rb") as f:
            data = crlf(f.read())
        out.append(data if data.endswith(b"\r\n") else data + b"\r\n")
    return out


def stuffed(data):
    return b"".join(b"." + line if line.startswith(b".") else line for line in data.splitlines(keepends=True))


async def serve(handler):
    context = None
    if os.environ.get("VX_CUT_CERT"):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.environ["VX_CUT_CERT"], os.environ["VX_CUT_KEY"])
    server = await asyncio.start_server(handler, "127.0.0.1", 0, ssl=context)
    print(server.sockets[0].getsockname()[1], flush=True)
    async with server:
        await server.serve_forever()


async def pop3(reader, writer):
    what, n = mode
    authed = False
    late = None  # what to write when the next command arrives
    if what == "stall-connect":
        await stall()
    await greet(writer, b"+OK ready\r\n", b"+OK\r\n")
    while line := await reader.readline():
        if late:
            kind, then = late
            late = None
            writer.write(trailer(kind))
            await writer.drain()
            if then == "close":
                break
        words = line.decode("latin-1").strip().split(" ", 1)
        cmd, arg = words[0].upper(), words[1] if len(words) > 1 else ""
        if cmd == "CAPA":
            writer.write(b"+OK\r\nUSER\r\n.\r\n")
        elif cmd == "USER":
            writer.write(b"+OK\r\n")
        elif cmd == "PASS":
            authed = arg == password
            writer.write(b"+OK logged in\r\n" if authed else b"-ERR [AUTH] Authentication failed.\r\n")
        elif cmd == "QUIT":
            await closing(writer, b"+OK bye\r\n")
            break
        elif not authed:
            writer.write(b"-ERR not logged in\r\n")
        elif cmd == "STAT" and what == "long-stat":
            writer.write(b"+OK " + b"x" * (8 << 20))
        elif cmd == "STAT":
            writer.write(b"+OK %d %d\r\n" % (len(messages), sum(len(m) for m in messages)))
        elif cmd == "LIST":
            head = b"+OK %d messages\r\n" % len(messages)
            off = {"short-list": -10, "long-list": int(delay)}.get(what, 0)  # long-list's k
            lines = [b"%d %d\r\n" % (i, len(m) + (off if i == n else 0)) for i, m in enumerate(messages, 1)]
            if what == "cut-list":
                writer.write(head + b"".join(lines[: n - 1]) + lines[n - 1][: len(lines[n - 1]) // 2])
                await writer.drain()
                break
            if what == "end-list":
                writer.write(head + b"".join(lines[: n - 1]))
                await writer.drain()
                break
            if what == "stall-list":
                await stall()
            writer.write(head + b"".join(lines) + b".\r\n")
        elif cmd == "RETR" and arg.isdigit() and 1 <= int(arg) <= len(messages):
            i = int(arg)
            m = messages[i - 1]
            if what == "close-retr" and i == n:
                break
            if what in ("cut-retr", "stall-retr") and i == n:
                writer.write(b"+OK\r\n" + stuffed(m[: len(m) // 2]))
                await writer.drain()
                if what == "stall-retr":
                    await stall()
                break
            if what == "flood-retr" and i == n:
                writer.write(b"+OK\r\n" + stuffed(m))
                try:
                    for _ in range(300 << 10):
                        writer.write(b"y" * 998 + b"\r\n")
                        await writer.drain()
                except ConnectionError:
                    break
                await stall()
            answer = b"+OK %d octets\r\n" % len(m) + stuffed(m) + b".\r\n"
            if what == "split-retr" and i == n:
                status, _, rest = answer.partition(b"\n")
                writer.write(status + b"\n")
                await writer.drain()
                await asyncio.sleep(0.1)
                writer.write(rest)
                continue
            if what.startswith("trail-") and i == n:
                _, kind, then = what.split("-")
                writer.write(answer + trailer(kind))
                await writer.drain()
                if then == "close":
                    break
                continue
            if what.startswith("late-") and i == n:
                late = what.split("-")[1:]
            writer.write(answer)
        elif cmd == "NOOP":
            writer.write(b"+OK\r\n")
        else:
            writer.write(b"-ERR unknown command\r\n")
        await writer.drain()
    writer.close()


def sequence(text):
    """The message numbers of an IMAP sequence set ("2", "1:3", "1:*", "1,3"); empty when any
    is out of range."""
    out = []
    for part in text.split(","):
        first, _, last = part.partition(":")
        ends = [len(messages) if e == "*" else int(e) if e.isdigit() else 0 for e in (first, last or first)]
        if not all(1 <= e <= len(messages) for e in ends):
            return []
        out += range(min(ends), max(ends) + 1)
    return out


closed_once = []


async def imap(reader, writer):
    what, n = mode
    authed = False
    after_login = 0  # commands since LOGIN
    if what == "stall-connect":
        await stall()
    await greet(writer, b"* OK [CAPABILITY IMAP4rev1] ready\r\n", b"* OK\r\n")
    while line := await reader.readline():
        if authed:
            after_login += 1
            if what.startswith("late-bye-") and after_login == n + 1:
                writer.write(b"* BYE Disconnected for inactivity.\r\n")
                await writer.drain()
                if what.endswith("-close"):
                    break
        words = line.decode("latin-1").strip().split(" ")
        tag, cmd, args = words[0], words[1].upper() if len(words) > 1 else "", words[2:]
        if cmd == "CAPABILITY":
            writer.write(b"* CAPABILITY IMAP4rev1\r\n%s OK done\r\n" % tag.encode())
        elif cmd == "LOGIN":
            given = [a.strip('"') for a in args]
            authed = given == [user, password]
            if authed and what == "slow-login":
                await trickle(writer, b"%s OK\r\n" % tag.encode())
            else:
                writer.write(b"%s OK logged in\r\n" % tag.encode() if authed
                             else b"%s NO [AUTHENTICATIONFAILED] Authentication failed.\r\n" % tag.encode())
        elif cmd == "LOGOUT":
            await closing(writer, b"* BYE\r\n%s OK bye\r\n" % tag.encode())
            break
        elif cmd == "NOOP":
            writer.write(b"%s OK done\r\n" % tag.encode())
        elif not authed:
            writer.write(b"%s NO not logged in\r\n" % tag.encode())
        elif cmd in ("SELECT", "EXAMINE"):
            writer.write(b"* %d EXISTS\r\n* OK [UIDVALIDITY 1] ok\r\n%s OK [READ-WRITE] done\r\n"
                         % (len(messages), tag.encode()))
        elif cmd == "SEARCH":
            numbers = b" ".join(b"%d" % i for i in range(1, len(messages) + 1))
            writer.write(b"* SEARCH %s\r\n%s OK done\r\n" % (numbers, tag.encode()))
        elif cmd == "FETCH" and args and sequence(args[0]):
            order = sequence(args[0])
            if what == "skip-fetch" or what == "expunge-fetch":
                order = [i for i in order if i != n]
            elif what == "repeat-fetch":
                order = [j for i in order for j in ([i, i] if i == n else [i])]
            elif what == "last-first-close" and not closed_once and len(order) > 1:
                order = [order[-1], order[0]]
            elif what == "long-line":
                try:
                    writer.write(b"* OK ")
                    for _ in range(n):
                        writer.write(b"z" * (1 << 20))
                        await writer.drain()
                    writer.write(b"\r\n")
                except ConnectionError:
                    break
            for i in order:
                m = messages[i - 1]
                size = len(m) + {"more-literal": 60, "less-literal": -60}.get(what, 0) * (i == n)
                head = b"* %d FETCH (BODY[] {%d}\r\n" % (i, size)
                if what in ("cut-fetch", "stall-fetch") and i == n:
                    writer.write(head + m[: len(m) // 2])
                    await writer.drain()
                    if what == "stall-fetch":
                        await stall()
                    break
                writer.write(head + m + b")\r\n")
                if what == "close-after" and i == n and not closed_once:
                    closed_once.append(True)
                    await writer.drain()
                    break
            else:
                if what == "last-first-close" and not closed_once:
                    closed_once.append(True)
                    await writer.drain()
                    break
                if what == "expunge-fetch":
                    writer.write(b"* %d EXPUNGE\r\n" % n)
                writer.write(b"%s OK done\r\n" % tag.encode())
                await writer.drain()
                continue
            break
        else:
            writer.write(b"%s BAD unknown command\r\n" % tag.encode())
        await writer.drain()
    writer.close()


class SmtpCounter:
    connections = 0
    data_commands = 0
    stored = 0


async def smtp(reader, writer):
    what, n = mode
    envelope = []
    if what == "stall-connect":
        await stall()
    SmtpCounter.connections += 1
    slow = SmtpCounter.connections == 1
    await greet(writer, b"220 cut.example ESMTP\r\n", b"220\r\n", slow)
    while line := await reader.readline():
        text = line.decode("latin-1").strip()
        cmd = text.split(" ", 1)[0].upper()
        if cmd in ("MAIL", "RCPT"):
            envelope = ([] if cmd == "MAIL" else envelope) + [text[text.find("<") + 1:text.rfind(">")]]
        if cmd == "EHLO" and what == "slow-login" and slow:
            await trickle(writer, b"250\r\n")
        elif cmd == "EHLO":
            writer.write(b"250-cut.example\r\n250 8BITMIME\r\n")
        elif cmd in ("HELO", "MAIL", "RCPT", "RSET", "NOOP"):
            writer.write(b"250 OK\r\n")
        elif cmd == "QUIT":
            await closing(writer, b"221 bye\r\n")
            break
        elif cmd == "DATA":
            SmtpCounter.data_commands += 1
            k = SmtpCounter.data_commands
            if what == "refuse-data" and k == n:
                writer.write(b"554 5.7.1 Second message refused\r\n")
                await writer.drain()
                continue
            writer.write(b"354 go ahead\r\n")
            await writer.drain()
            if what in ("cut-data", "stall-data") and k == n:
                await reader.read(64)
                if what == "stall-data":
                    await stall()
                break
            data = await reader.readuntil(b"\r\n.\r\n")
            if what == "no-reply" and k == n:
                break
            if what == "late-reply" and k == n:
                await asyncio.sleep(delay)
                if reader.at_eof():
                    break
            SmtpCounter.stored += 1
            base = os.path.join(folder, "%03d" % SmtpCounter.stored)
            with open(base + ".eml", "wb") as f:
                f.write(data[:-3])
            with open(base + ".env.tmp", "w") as f:
                f.write("\n".join(envelope) + "\n")
            os.rename(base + ".env.tmp", base + ".env")
            writer.write(b"250 2.0.0 stored\r\n")
        else:
            writer.write(b"502 unknown command\r\n")
        await writer.drain()
    writer.close()


if proto == "smtp":
    folder = sys.argv[2]
    mode = parse_mode(sys.argv[3])
    os.makedirs(folder, exist_ok=True)
    asyncio.run(serve(smtp))
else:
    user, password = sys.argv[2], sys.argv[3]
    mode = parse_mode(sys.argv[4])
    messages = load(sys.argv[5:])
    asyncio.run(serve(pop3 if proto == "pop3" else imap))
