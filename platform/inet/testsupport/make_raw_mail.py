#!/usr/bin/python3
"""Writes mails as older mailers send them, with 8-bit text and no charset anywhere:
make_raw_mail.py OUT CODEC TEXT

TEXT (UTF-8) is written in CODEC (a Python codec: latin-1, cp1252, cp932, euc_jp, utf-8) as the
sender's display name, the subject, the body of a text/plain part without a charset parameter,
and an attachment's file name (TEXT + ".txt", quoted, unencoded). The attachment holds "data"."""
import base64
import sys

out, codec, text = sys.argv[1:4]
raw = text.encode(codec)
mail = (b"From: " + raw + b" <sender@example.com>\r\n"
        b"To: taro@example.jp\r\n"
        b"Subject: " + raw + b"\r\n"
        b"Date: Mon, 12 May 2003 10:20:30 +0900\r\n"
        b"MIME-Version: 1.0\r\n"
        b"Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
        b"--b\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + raw + b"\r\n"
        b"--b\r\nContent-Type: application/octet-stream\r\n"
        b"Content-Disposition: attachment; filename=\"" + raw + b".txt\"\r\n"
        b"Content-Transfer-Encoding: base64\r\n\r\n" + base64.b64encode(b"data") + b"\r\n--b--\r\n")
with open(out, "wb") as f:
    f.write(mail)
