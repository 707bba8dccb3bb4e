#!/usr/bin/python3
"""Prints a markup page as Python's html.parser sees it: "<tag attr=value ...>", "</tag>" and
"text:..." lines, in order."""
import sys
from html.parser import HTMLParser


class Dump(HTMLParser):
    def handle_starttag(self, tag, attrs):
        print("<" + " ".join([tag] + ["%s=%s" % (k, v) for k, v in attrs]) + ">")

    def handle_endtag(self, tag):
        print("</%s>" % tag)

    def handle_data(self, data):
        print("text:" + data)


with open(sys.argv[1], encoding="latin-1") as f:
    Dump(convert_charrefs=True).feed(f.read())
