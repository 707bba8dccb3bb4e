#!/usr/bin/python3
"""Writes a mail with Python's email module: make_mail.py OUT FROM TO SUBJECT BODY [NAME DATAFILE]...

Texts are UTF-8 arguments; a subject or body that is not ASCII goes out as ISO-2022-JP
(the common Japanese mail form), or as UTF-8 when ISO-2022-JP cannot carry it (accents, the
euro sign); a From with a non-ASCII name goes out as a UTF-8 encoded word; each NAME DATAFILE
pair becomes an attachment."""
import sys
from email.message import EmailMessage
from email.utils import formatdate

out, sender, to, subject, body = sys.argv[1:6]
pairs = sys.argv[6:]

msg = EmailMessage()
msg["From"] = sender
msg["To"] = to
msg["Date"] = formatdate(1700000000 + len(subject), localtime=False)
try:
    subject.encode("ascii")
    msg["Subject"] = subject
    msg.set_content(body)
except UnicodeEncodeError:
    from email.header import Header
    try:
        (subject + body).encode("iso-2022-jp")
        msg["Subject"] = Header(subject, "iso-2022-jp").encode()
        msg.set_content(body, charset="iso-2022-jp", cte="7bit")
    except UnicodeEncodeError:
        msg["Subject"] = subject
        msg.set_content(body, charset="utf-8", cte="base64")
for name, path in zip(pairs[0::2], pairs[1::2]):
    with open(path, "rb") as f:
        msg.add_attachment(f.read(), maintype="application", subtype="octet-stream", filename=name)
with open(out, "wb") as f:
    f.write(bytes(msg))
