#!/usr/bin/python3
"""SMTP sink on 127.0.0.1, a free port: prints the port, stores each message in FOLDER as
<n>.eml with its envelope in <n>.env (sender, then one recipient a line). The recipient named
by the environment variable VX_SMTP_REFUSE is refused (550). VX_SMTP_TIMEOUT sets aiosmtpd's
limit in seconds (300 unless set), which counts from the last command, DATA's too, so a mail
that takes longer to arrive needs more."""
import asyncio
import os
import sys

from aiosmtpd.smtp import SMTP

folder = sys.argv[1]
refused = os.environ.get("VX_SMTP_REFUSE", "")
timeout = float(os.environ.get("VX_SMTP_TIMEOUT", "300"))


class Store:
    def __init__(self):
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if refused and address.lower() == refused.lower():
            return "550 5.1.1 Recipient refused"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(folder, "%03d" % self.count)
        with open(base + ".env.tmp", "w") as f:
            f.write("\n".join([envelope.mail_from] + list(envelope.rcpt_tos)) + "\n")
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        os.rename(base + ".env.tmp", base + ".env")
        return "250 OK"


async def main():
    loop = asyncio.get_running_loop()
    handler = Store()
    server = await loop.create_server(lambda: SMTP(handler, enable_SMTPUTF8=True, timeout=timeout), "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


asyncio.run(main())
