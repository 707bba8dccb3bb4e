#!/usr/bin/python3
"""Reads an e-mail file with Python's email module and prints, one a line: From, To, Subject,
the text body (line ends as LF, stripped), then "name size" for each attachment. With a
second argument, each attachment's decoded bytes are also written into that folder."""
import os
import sys
from email import policy
from email.parser import BytesParser

with open(sys.argv[1], "rb") as f:
    msg = BytesParser(policy=policy.default).parse(f)
print(msg["From"])
print(msg["To"])
print(msg["Subject"] or "")
body = msg.get_body(preferencelist=("plain",))
print((body.get_content() if body else "").replace("\r\n", "\n").strip())
for part in msg.iter_attachments():
    data = part.get_payload(decode=True)
    print(part.get_filename(), len(data))
    if len(sys.argv) > 2:
        with open(os.path.join(sys.argv[2], os.path.basename(part.get_filename())), "wb") as f:
            f.write(data)
