#!/usr/bin/python3
"""Writes a Japanese mail as Japanese mailers do, with the code page's vendor characters:
make_jp_mail.py OUT CHARSET SUBJECT BODY NAME [NAMEFORM]

CHARSET labels the subject's encoded word, the body and the attachment name: "shift_jis" or
"x-sjis" (bytes of Python's cp932 codec), "iso-2022-jp" (JIS X 0208 rows after ESC $ B) or
"euc-jp" (Python's euc_jp codec where it has the character, which writes some
as JIS X 0212, else the JIS X 0208 row with the high bits set). NAMEFORM is "word" (filename="=?...?=", the
default) or "rfc2231" (filename*=charset''%XX). Texts are UTF-8 arguments; the attachment holds
the bytes "data"."""
import base64
import sys
from email.mime.application import MIMEApplication
from email.mime.multipart import MIMEMultipart
from email.mime.nonmultipart import MIMENonMultipart

out, charset, subject, body, name = sys.argv[1:6]
name_form = sys.argv[6] if len(sys.argv) > 6 else "word"


def jis_rows(ch):
    """Row and cell bytes (21-7E) of a double-byte character: its Shift_JIS bytes from Python's
    cp932 codec, mapped back by the arithmetic of JIS X 0208 Annex 1."""
    s1, s2 = ch.encode("cp932")
    row = (s1 - (0x70 if s1 <= 0x9F else 0xB0)) * 2
    if s2 < 0x9F:
        return row - 1, s2 - (0x1F if s2 < 0x80 else 0x20)
    return row, s2 - 0x7E


def check(ch, got, codec):
    """Where Python's own codec can write the character, the bytes must be its bytes."""
    try:
        expected = ch.encode(codec)
    except UnicodeEncodeError:
        return
    assert got == expected, (ch, got, expected)


def encode(text):
    if charset in ("shift_jis", "x-sjis"):
        return text.encode("cp932")
    if charset == "euc-jp":
        data = b""
        for ch in text:
            if ord(ch) < 0x80:
                data += ch.encode("ascii")
                continue
            try:
                data += ch.encode("euc_jp")
            except UnicodeEncodeError:
                j1, j2 = jis_rows(ch)
                data += bytes([j1 | 0x80, j2 | 0x80])
        return data
    assert charset == "iso-2022-jp"
    data, double = b"", False
    for ch in text:
        if ord(ch) < 0x80:
            if double:
                data += b"\x1b(B"
                double = False
            data += ch.encode("ascii")
            continue
        if not double:
            data += b"\x1b$B"
            double = True
        b = bytes(jis_rows(ch))
        check(ch, b"\x1b$B" + b + b"\x1b(B", "iso2022_jp")
        data += b
    return data + (b"\x1b(B" if double else b"")


def word(text):
    return "=?%s?B?%s?=" % (charset.upper(), base64.b64encode(encode(text)).decode("ascii"))


msg = MIMEMultipart()
msg["From"] = "sender@example.com"
msg["To"] = "taro@example.jp"
msg["Subject"] = word(subject)
msg["Date"] = "Tue, 14 Nov 2023 22:13:20 +0000"
text = MIMENonMultipart("text", "plain", charset=charset.upper())
data = encode(body + "\n")
if charset == "iso-2022-jp":
    text.set_payload(data.decode("ascii"))
    text["Content-Transfer-Encoding"] = "7bit"
else:
    text.set_payload(base64.encodebytes(data).decode("ascii"))
    text["Content-Transfer-Encoding"] = "base64"
msg.attach(text)
att = MIMEApplication(b"data")
if name_form == "rfc2231":
    pct = "".join("%%%02X" % b for b in encode(name))
    att["Content-Disposition"] = "attachment; filename*=%s''%s" % (charset.upper(), pct)
else:
    att["Content-Disposition"] = 'attachment; filename="%s"' % word(name)
msg.attach(att)
with open(out, "wb") as f:
    f.write(msg.as_bytes())
