#!/usr/bin/python3
"""Prints the mails of a Maildir folder as JSON, sorted by subject: From, To, Cc, Bcc,
Subject, the body and the attachments (file name and size) in order. Uses Python's mailbox and
email only."""
import email.policy
import json
import mailbox
import sys

box = mailbox.Maildir(sys.argv[1], factory=None, create=False)
out = []
for key in box.iterkeys():
    msg = email.message_from_bytes(box.get_bytes(key), policy=email.policy.default)
    body = msg.get_body(preferencelist=("plain",))
    out.append({
        "from": str(msg.get("From", "")),
        "to": str(msg.get("To", "")),
        "cc": str(msg.get("Cc", "")),
        "bcc": str(msg.get("Bcc", "")),
        "subject": str(msg.get("Subject", "")),
        "body": body.get_content() if body is not None else "",
        "attachments": [[p.get_filename(), len(p.get_payload(decode=True))] for p in msg.iter_attachments()],
    })
out.sort(key=lambda m: m["subject"])
print(json.dumps(out, ensure_ascii=False, sort_keys=True))
