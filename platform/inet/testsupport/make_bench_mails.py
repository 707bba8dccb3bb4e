#!/usr/bin/python3
"""Writes COUNT mails of 2 to 20 KB with Python's email module into FOLDER as 0.eml, 1.eml, ...:
make_bench_mails.py FOLDER COUNT SEED

A third each: English in ASCII, Japanese in ISO-2022-JP (7bit), Japanese in UTF-8 (base64),
as mail programs send them; sizes drawn from the seed."""
import os
import random
import sys
from email.header import Header
from email.message import EmailMessage
from email.utils import formatdate

folder, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(seed)
english = ["The meeting moved to Thursday afternoon, please bring the figures.",
           "Thanks for the photos from the weekend, they came out well.",
           "Could you send me the address of the new office before Friday?",
           "The train was late again, so I will be there about ten minutes after six."]
japanese = ["明日の会議は午後三時からに変更になりました。資料の準備をお願いします。",
            "週末の写真をありがとうございました。とてもきれいに撮れていますね。",
            "新しい事務所の住所を金曜日までに送っていただけますか。",
            "電車が遅れているので、六時十分ごろに着く予定です。よろしくお願いします。"]
os.makedirs(folder, exist_ok=True)
for i in range(count):
    kind = i % 3
    size = rng.randint(2048, 20480)
    lines = english if kind == 0 else japanese
    body, length = [], 0
    while length < size * (1 if kind == 0 else 0.45 if kind == 1 else 0.7):
        line = rng.choice(lines)
        body.append(line)
        length += len(line.encode("utf-8" if kind == 0 else "iso-2022-jp"))
    text = "\n".join(body) + "\n"
    subject = "mail %d" % i if kind == 0 else "連絡 %d" % i
    msg = EmailMessage()
    msg["From"] = "sender%d@example.jp" % (i % 17)
    msg["To"] = "taro@example.jp"
    msg["Date"] = formatdate(1700000000 + i * 60, localtime=False)
    if kind == 0:
        msg["Subject"] = subject
        msg.set_content(text)
    elif kind == 1:
        msg["Subject"] = Header(subject, "iso-2022-jp").encode()
        msg.set_content(text, charset="iso-2022-jp", cte="7bit")
    else:
        msg["Subject"] = subject
        msg.set_content(text, charset="utf-8", cte="base64")
    with open(os.path.join(folder, "%d.eml" % i), "wb") as f:
        f.write(bytes(msg))
