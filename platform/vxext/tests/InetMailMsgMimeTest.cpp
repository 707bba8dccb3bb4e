/*
 * Checks that CInetMailMsg writes mails other programs can read, and that it reads mails back into
 * CP932, the code page its texts are held in. Round trips go through GetMimeString and
 * ParseMimeString, while hand-built mails test the parser alone. Python scripts serve as a second
 * reader, as an SMTP server and as a source of mails; their text results are mostly printed as
 * hex, so a comparison does not depend on the terminal's encoding. The count ParseMimeString fills
 * in tells how many characters changed on the way into the code page.
 */
#include "vxext/InetMailMsg.h"
#include "core/CodePage.h"
#include "vxtest/Command.h"

#include <QtCore/QString>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

// CP932 texts.
const std::string kYamada = "\x8E\x52\x93\x63\x20\x91\xBE\x98\x59";         // 山田 太郎
const std::string kSubject = "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD \x81\x60 Hello";  // こんにちは 〜 Hello
const std::string kBody = "\x96\x7B\x95\xB6\x82\xC5\x82\xB7\x81\x42\r\nline 2\r\n";  // 本文です。
const std::string kCircled = "\x87\x40";                                      // ① (not in JIS X 0208)
const std::string kAttachName = "\x93\x59\x95\x74.txt";                       // 添付.txt

// The message most tests share: a Japanese sender, subject and body, two To addresses, and one
// binary and one text attachment. The comma in the quoted name "B, Co" must not split the To list
// into three entries.
CInetMailMsg JapaneseMessage()
{
    CInetMailMsg m(kYamada + " <taro@example.jp>", "a@example.jp, \"B, Co\" <b@example.jp>",
                   "c@example.jp", "d@example.jp", kSubject, kBody, CMailTime(2003, 5, 12, 10, 20, 30));
    std::string binary;
    // All 256 byte values go in, among them NUL, CR and LF, so an attachment treated as text
    // anywhere on its way would come back changed.
    for (int i = 0; i < 256; ++i)
        binary += char(i);
    m.AddAttachment(kAttachName, binary);
    m.AddAttachment("plain.txt", "text\r\n");
    return m;
}

// Cuts before the first blank line, so the last header comes without its CRLF. When there is no
// blank line, find gives npos and the whole text is returned.
std::string HeaderBlock(const std::string& mime)
{
    return mime.substr(0, mime.find("\r\n\r\n"));
}

TEST(InetMailMsgMime, WritesJapaneseAsIso2022JpWithBase64Words)
{
    const std::string mime = JapaneseMessage().GetMimeString();
    ASSERT_FALSE(mime.empty());
    const std::string head = HeaderBlock(mime);
    EXPECT_NE(head.find("Subject: =?ISO-2022-JP?B?"), std::string::npos) << head;
    EXPECT_NE(head.find("From: =?ISO-2022-JP?B?"), std::string::npos) << head;
    EXPECT_NE(head.find("<taro@example.jp>"), std::string::npos);
    EXPECT_NE(head.find("MIME-Version: 1.0"), std::string::npos);
    EXPECT_NE(mime.find("Content-Type: multipart/mixed"), std::string::npos);
    EXPECT_NE(mime.find("charset=ISO-2022-JP"), std::string::npos);
    EXPECT_NE(mime.find("Content-Transfer-Encoding: 7bit"), std::string::npos);
    EXPECT_NE(mime.find("\x1B$B"), std::string::npos);  // JIS X 0208 in the body
    // The bytes are taken as unsigned char because, where char is signed, a byte such as 0x8E
    // would be negative and pass the comparison.
    for (unsigned char c : mime)
        ASSERT_LT(c, 0x80) << "the whole message is 7-bit";
}

TEST(InetMailMsgMime, EndsEveryLineWithCrLf)
{
    CInetMailMsg m = JapaneseMessage();
    // The body mixes the three kinds of line end: LF, a lone CR, and CRLF. The scan below looks at
    // both bytes of the pair, since a check of LF alone would miss a CR left standing by itself.
    m.SetBody("unix\nmac\rdos\r\n");
    const std::string mime = m.GetMimeString();
    for (size_t i = 0; i < mime.size(); ++i) {
        if (mime[i] == '\n') {
            ASSERT_TRUE(i > 0 && mime[i - 1] == '\r') << "bare LF at " << i;
        }
        if (mime[i] == '\r') {
            ASSERT_TRUE(i + 1 < mime.size() && mime[i + 1] == '\n') << "bare CR at " << i;
        }
    }
}

TEST(InetMailMsgMime, HeaderTextCannotAddHeaders)
{
    // The Bcc argument is empty, so a line starting with "Bcc:" could come only from the line
    // breaks inside the To and Subject texts. The search includes the CRLF, so the same letters
    // within a header value are allowed.
    CInetMailMsg m("a@b.jp", "c@d.jp\r\nBcc: evil@x.jp", "", "", "hi\r\nBcc: evil@x.jp", "", CMailTime());
    const std::string head = HeaderBlock(m.GetMimeString());
    EXPECT_EQ(head.find("\r\nBcc:"), std::string::npos) << head;
}

TEST(InetMailMsgMime, TextJisCannotCarryGoesAsUtf8)
{
    // A single character outside JIS X 0208 moves the whole text to UTF-8, and the body then goes
    // as base64. Reading it back must give the original CP932 bytes, not merely a similar
    // character.
    CInetMailMsg m("a@b.jp", "c@d.jp", "", "", kCircled + "subject", kCircled + "body", CMailTime());
    const std::string mime = m.GetMimeString();
    EXPECT_NE(mime.find("Subject: =?UTF-8?B?"), std::string::npos);
    EXPECT_NE(mime.find("charset=UTF-8"), std::string::npos);
    EXPECT_NE(mime.find("Content-Transfer-Encoding: base64"), std::string::npos);
    CInetMailMsg back;
    ASSERT_TRUE(back.ParseMimeString(mime));
    EXPECT_EQ(back.GetSubject(), kCircled + "subject");
    EXPECT_EQ(back.GetBody(), kCircled + "body");
}

class InetMailMsgRoundTrip : public testing::TestWithParam<CInetMailMsg> {};

// Compares subject, body, attachments and date with those of the message that was written.
// Addresses are left to ParsesAddressesWithDisplayNames.
TEST_P(InetMailMsgRoundTrip, ParsesWhatItWrites)
{
    CInetMailMsg back;
    ASSERT_TRUE(back.ParseMimeString(GetParam().GetMimeString()));
    EXPECT_EQ(back.GetSubject(), GetParam().GetSubject());
    EXPECT_EQ(back.GetBody(), GetParam().GetBody());
    EXPECT_EQ(back.GetAttachments(), GetParam().GetAttachments());
    EXPECT_EQ(back.GetDate(), GetParam().GetDate());
}

// Forty repeats of five bytes make 200 bytes of CP932. RFC 2047 limits an encoded word to 75
// characters, so the subject has to be split, and the split may neither cut a character in half
// nor lose a blank. The date is a leap day.
CInetMailMsg LongSubject()
{
    std::string s;
    for (int i = 0; i < 40; ++i)
        s += "\x82\xA0\x82\xA2 ";  // あい: several encoded words
    return CInetMailMsg("a@b.jp", "c@d.jp", "", "", s, "x\r\n", CMailTime(2020, 2, 29, 0, 0, 0));
}

// Lead bytes F8 and F9 lie beyond JIS row 94, whose last Shift_JIS lead byte is EF, so these
// characters have no plain JIS form and must come back through another charset.
CInetMailMsg Pictograph()
{
    // User-defined area row used by phone pictographs.
    return CInetMailMsg("a@b.jp", "c@d.jp", "", "", "\xF8\x9F", "\xF8\x9F\xF9\x40\r\n", CMailTime());
}

// The cases run from plain ASCII through an empty subject and body to texts that need ISO-2022-JP
// or UTF-8. The empty one shows that a mail without any text still parses.
INSTANTIATE_TEST_SUITE_P(Cases, InetMailMsgRoundTrip, testing::Values(
    CInetMailMsg("a@b.jp", "c@d.jp", "", "", "plain ascii", "hello\r\n", CMailTime(2001, 1, 2, 3, 4, 5)),
    CInetMailMsg("a@b.jp", "c@d.jp", "", "", "", "", CMailTime()),
    JapaneseMessage(), LongSubject(), Pictograph(),
    // NEC row and wave dash together: UTF-8 for the body, the wave dash must come back as 0x8160.
    CInetMailMsg("a@b.jp", "c@d.jp", "", "", "\x81\x60\x87\x40", "\x81\x60\x87\x40\r\n", CMailTime())));

// Display names are decoded from their encoded words, and the quotes return only where the name
// needs them: "B, Co" has a comma and keeps them, the Japanese name has none.
TEST(InetMailMsgMime, ParsesAddressesWithDisplayNames)
{
    CInetMailMsg back;
    ASSERT_TRUE(back.ParseMimeString(JapaneseMessage().GetMimeString()));
    EXPECT_EQ(back.GetFrom(), kYamada + " <taro@example.jp>");
    EXPECT_EQ(back.GetTo(), "a@example.jp, \"B, Co\" <b@example.jp>");
    EXPECT_EQ(back.GetCc(), "c@example.jp");
    EXPECT_EQ(back.GetBcc(), "d@example.jp");
}

// A typical message of another mail program: nested multipart, a quoted-printable HTML
// alternative, encoded words split over lines, an RFC 2047 file name, a base64 attachment
// and a quoted-printable text attachment, LF line ends and a +0900 date.
const char kOtherMailer[] =
    "Return-Path: <hanako@example.ne.jp>\n"
    "Received: from mx.example.ne.jp by mail.example.jp; Mon, 12 May 2003 10:20:31 +0900\n"
    "Message-ID: <20030512102030.1234@example.ne.jp>\n"
    "Date: Mon, 12 May 2003 10:20:30 +0900\n"
    "From: =?ISO-2022-JP?B?GyRCOzNFRBsoQiAbJEIyVjtSGyhC?= <hanako@example.ne.jp>\n"
    "To: taro@example.jp,\n"
    "\t\"Second, Person\" <second@example.jp>\n"
    "Cc: =?iso-2022-jp?q?=1B=24B=3B3ED=1B=28B?= <cc@example.jp>\n"
    "Subject: =?ISO-2022-JP?B?GyRCJDMkcyRLJEEkTxsoQg==?=\n"
    " =?ISO-2022-JP?B?IBskQiE8GyhCIHRlc3Q=?=\n"
    "MIME-Version: 1.0\n"
    "X-Mailer: Example Mail 6.0\n"
    "Content-Type: multipart/mixed;\n"
    "\tboundary=\"----=_NextPart_000_0001\"\n"
    "\n"
    "This is a multi-part message in MIME format.\n"
    "\n"
    "------=_NextPart_000_0001\n"
    "Content-Type: multipart/alternative;\n"
    "\tboundary=\"----=_NextPart_001_0002\"\n"
    "\n"
    "\n"
    "------=_NextPart_001_0002\n"
    "Content-Type: text/plain;\n"
    "\tcharset=\"iso-2022-jp\"\n"
    "Content-Transfer-Encoding: 7bit\n"
    "\n"
    "\x1B$BK\\J8$G$9!#\x1B(B\n"
    "second line\n"
    "\n"
    "------=_NextPart_001_0002\n"
    "Content-Type: text/html;\n"
    "\tcharset=\"iso-2022-jp\"\n"
    "Content-Transfer-Encoding: quoted-printable\n"
    "\n"
    "<html><body>=1B$BK\\J8$G$9!#=1B(B</body></html>\n"
    "\n"
    "------=_NextPart_001_0002--\n"
    "\n"
    "------=_NextPart_000_0001\n"
    "Content-Type: application/octet-stream;\n"
    "\tname=\"=?ISO-2022-JP?B?GyRCRTpJVRsoQi5iaW4=?=\"\n"
    "Content-Transfer-Encoding: base64\n"
    "Content-Disposition: attachment;\n"
    "\tfilename=\"=?ISO-2022-JP?B?GyRCRTpJVRsoQi5iaW4=?=\"\n"
    "\n"
    "AAEC/w==\n"
    "\n"
    "------=_NextPart_000_0001\n"
    "Content-Type: text/plain; charset=\"us-ascii\"; name=\"note.txt\"\n"
    "Content-Transfer-Encoding: quoted-printable\n"
    "Content-Disposition: attachment; filename=\"note.txt\"\n"
    "\n"
    "a =3D b\n"
    "soft=\n"
    "break\n"
    "\n"
    "------=_NextPart_000_0001--\n";

// The plain text alternative becomes the body, and the HTML one is neither body nor attachment, so
// exactly two attachments remain. The source has LF line ends, which the body turns into CRLF.
TEST(InetMailMsgMime, ParsesAnotherMailProgramsMessage)
{
    CInetMailMsg m;
    ASSERT_TRUE(m.ParseMimeString(kOtherMailer));
    EXPECT_EQ(m.GetFrom(), "\x8E\x52\x93\x63 \x89\xD4\x8E\x71 <hanako@example.ne.jp>");  // 山田 花子
    EXPECT_EQ(m.GetTo(), "taro@example.jp, \"Second, Person\" <second@example.jp>");
    EXPECT_EQ(m.GetCc(), "\x8E\x52\x93\x63 <cc@example.jp>");
    EXPECT_EQ(m.GetBcc(), "");
    // White space between two adjacent encoded words does not belong to the text, so the fold
    // between them vanishes. The blank seen before "test" is one carried inside a word.
    EXPECT_EQ(m.GetSubject(), "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD \x81\x5B test");  // こんにちは ー test
    EXPECT_EQ(m.GetBody(), "\x96\x7B\x95\xB6\x82\xC5\x82\xB7\x81\x42\r\nsecond line\r\n");
    // 10:20:30 at +0900 is nine hours ahead of 01:20:30 UTC. Building the expected value from a
    // time_t keeps the check independent of the zone the test runs in.
    EXPECT_EQ(m.GetDate(), CMailTime(std::time_t(1052702430)));  // 01:20:30 UTC in local time
    // The length 4 is given because the first byte is NUL and would otherwise end the string at
    // once. In the text attachment "=3D" becomes "=", and the "=" at the end of a line joins
    // "soft" and "break". Its LF line ends stay as they are, unlike those of the body.
    const std::vector<CInetMailAttachment> expected = {
        {"\x93\x59\x95\x74.bin", std::string("\x00\x01\x02\xFF", 4)},  // 添付.bin
        {"note.txt", "a = b\nsoftbreak\n"},
    };
    EXPECT_EQ(m.GetAttachments(), expected);
}

// Text from another mail program in UTF-8: what the code page cannot hold comes in as its plain
// form, "?" where none exists, and the count says how many characters changed.
struct FoldedMailCase {
    const char* name;
    const char* from;     // UTF-8 display name, sent as a "Q" word
    const char* subject;  // UTF-8, sent as a "Q" word
    const char* body;     // UTF-8, 8bit
    const char* attachment;  // UTF-8 file name (RFC 2231)
    std::string storedFrom, storedSubject, storedBody, storedAttachment;  // CP932
    // The sum over sender name, subject, body and file name, counted by source character. The
    // IssueMail row has 2 + 2 + 5 + 1 = 10, where the sharp s that becomes "ss" and the euro sign
    // that becomes "EUR" count once each.
    int folded;
};

// Writes one encoded word in which only ASCII letters and digits stand for themselves, so blanks,
// "?" and "_" need no rules of their own. The u with umlaut, bytes C3 BC, becomes "=C3=BC". The
// bytes are read as unsigned so that c >> 4 stays a valid index into hex.
std::string QWord(const std::string& utf8)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out = "=?UTF-8?Q?";
    for (unsigned char c : utf8) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out += char(c);
        } else {
            out += '=';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out + "?=";
}

// Writes the value of a "filename*" parameter: charset, an empty language between the two quotes,
// then the bytes. The dot stays readable, so 添付.bin becomes UTF-8''%E6%B7%BB%E4%BB%98.bin.
std::string Rfc2231(const std::string& utf8)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out = "UTF-8''";
    for (unsigned char c : utf8) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

class FoldedMail : public ::testing::TestWithParam<FoldedMailCase> {};

TEST_P(FoldedMail, StoresThePlainFormAndCountsTheChanges)
{
    const FoldedMailCase& c = GetParam();
    // The CRLF added after c.body belongs to the boundary line that follows, so the stored body is
    // expected without a line end.
    const std::string mime = std::string("From: ") + QWord(c.from) + " <jm@example.de>\r\n"
        "To: taro@example.jp\r\nSubject: " + QWord(c.subject) + "\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
        "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + c.body + "\r\n"
        "--b\r\nContent-Type: application/octet-stream\r\n"
        "Content-Disposition: attachment; filename*=" + Rfc2231(c.attachment) + "\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\nAAE=\r\n--b--\r\n";
    CInetMailMsg m;
    // No count can be -1, so a parser that never set the value would fail the rows that expect 0
    // as well.
    int folded = -1;
    ASSERT_TRUE(m.ParseMimeString(mime, nullptr, &folded));
    EXPECT_EQ(m.GetFrom(), c.storedFrom + " <jm@example.de>");
    EXPECT_EQ(m.GetSubject(), c.storedSubject);
    EXPECT_EQ(m.GetBody(), c.storedBody);
    ASSERT_EQ(m.GetAttachments().size(), 1u);
    EXPECT_EQ(m.GetAttachments()[0].name, c.storedAttachment);
    EXPECT_EQ(folded, c.folded);
}

// The emoji takes four bytes in UTF-8 but is one character: it becomes a single "?" and adds one
// to the count. NoPlainForm therefore has 2 + 1 + 1 + 1 = 5, the extra one being the e with
// diaeresis in the sender name.
INSTANTIATE_TEST_SUITE_P(Rows, FoldedMail, ::testing::Values(
    FoldedMailCase{"Japanese", "山田", "写真", "本文です。", "添付.bin",
                   "\x8E\x52\x93\x63", "\x8E\xCA\x90\x5E", "\x96\x7B\x95\xB6\x82\xC5\x82\xB7\x81\x42",
                   "\x93\x59\x95\x74.bin", 0},
    FoldedMailCase{"IssueMail", "Jürgen Müller", "Grüße", "Café, naïve, Zoë – 10 € and 写真", "Müller.txt",
                   "Jurgen Muller", "Grusse", "Cafe, naive, Zoe - 10 EUR and \x8E\xCA\x90\x5E", "Muller.txt", 10},
    FoldedMailCase{"NoPlainForm", "Zoë 😀", "😀 写真", "ok 😀", "😀.png",
                   "Zoe ?", "? \x8E\xCA\x90\x5E", "ok ?", "?.png", 5},
    // Å as U+00C5 is the code page's 81F0, uncounted; ö is folded and counted.
    FoldedMailCase{"RingA", "\u00C5sa", "\u00C5ngstr\u00F6m", "\u00C5sa \u00C5ngstr\u00F6m", "\u00C5sa.txt",
                   "\x81\xF0sa", "\x81\xF0ngstrom", "\x81\xF0sa \x81\xF0ngstrom", "\x81\xF0sa.txt", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// 8-bit text without a label, as older mailers send it: read as UTF-8, else the code page when
// the bytes are its characters, else Latin-1; what the code page cannot hold is counted. Bytes
// are written out from the code table: 写 8ECA, 真 905E, ① 8740, テ 8365, ス 8358, ト 8367,
// 山 8E52, 田 9363, 本 967B, 文 95B6, ～ 8160; UTF-8 and Latin-1 from their own tables.
TEST(InetMailMsgMime, UnlabelledEightBitTextIsRead)
{
    // sjis and utf8 hold the same text in two encodings, so a row fed with either one expects the
    // sjis bytes to be stored.
    const std::string sjis = "\x8E\xCA\x90\x5E\x87\x40\x83\x65\x83\x58\x83\x67";  // 写真①テスト
    const std::string utf8 = "\xE5\x86\x99\xE7\x9C\x9F\xE2\x91\xA0\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88";
    const std::string honbun = "\x96\x7B\x95\xB6";  // 本文
    const std::string yamada = "\x8E\x52\x93\x63";  // 山田
    struct Row {
        const char* what;
        std::string from, subject, contentType, body, disposition;  // raw header values and body
        std::string storedFrom, storedSubject, storedBody, storedName;
        int folded;
    };
    const std::string plain = "text/plain";
    const std::string att = "attachment; filename=\"";
    // Bytes that fit Shift_JIS count as Shift_JIS before Latin-1 is tried. "R\xE9sum\xE9" fails
    // that test because its last E9 has no trail byte after it, and "Zo\xEB " because a blank
    // cannot be one. That row counts 1 for the name and 2 each for subject, body and file name,
    // which makes 7.
    const Row rows[] = {
        {"raw Shift_JIS", yamada + " <a@example.jp>", sjis, plain, sjis + " " + honbun, att + sjis + ".txt\"",
         yamada + " <a@example.jp>", sjis, sjis + " " + honbun, sjis + ".txt", 0},
        {"raw Shift_JIS labelled us-ascii", "a@example.jp", sjis, plain + "; charset=us-ascii", honbun,
         att + "x.txt\"", "a@example.jp", sjis, honbun, "x.txt", 0},
        {"raw UTF-8", "\xE5\xB1\xB1\xE7\x94\xB0 <a@example.jp>", utf8, plain, utf8, att + utf8 + ".txt\"",
         yamada + " <a@example.jp>", sjis, sjis, sjis + ".txt", 0},
        {"raw Latin-1", "Zo\xEB <a@example.jp>", "R\xE9sum\xE9", plain, "R\xE9sum\xE9", att + "R\xE9sum\xE9.txt\"",
         "Zoe <a@example.jp>", "Resume", "Resume", "Resume.txt", 7},
        {"raw Shift_JIS beside an encoded word", "a@example.jp", sjis + " =?UTF-8?B?" + std::string("w6k=") + "?=",
         plain, honbun, att + "x.txt\"", "a@example.jp", sjis + " e", honbun, "x.txt", 1},
        // ASCII tilde and backslash, and the wave dash, as the code page holds them (a reader
        // through the other Shift_JIS table would make them an overline and a yen sign).
        {"Shift_JIS labelled, tilde, backslash, wave dash", "a@example.jp", "=?Shift_JIS?B?YX5iXGOBYA==?=",
         plain + "; charset=Shift_JIS", "a~b\\c\x81\x60", att + "x.txt\"", "a@example.jp", "a~b\\c\x81\x60",
         "a~b\\c\x81\x60", "x.txt", 0},
        {"raw Shift_JIS, tilde, backslash, wave dash", "a@example.jp", "a~b\\c\x81\x60", plain, "a~b\\c\x81\x60",
         att + "x.txt\"", "a@example.jp", "a~b\\c\x81\x60", "a~b\\c\x81\x60", "x.txt", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string mime = "From: " + r.from + "\r\nTo: b@example.jp\r\nSubject: " + r.subject +
            "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: " +
            r.contentType + "\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + r.body +
            "\r\n--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: " + r.disposition +
            "\r\nContent-Transfer-Encoding: base64\r\n\r\nAAE=\r\n--b--\r\n";
        CInetMailMsg m;
        int folded = -1;
        ASSERT_TRUE(m.ParseMimeString(mime, nullptr, &folded));
        EXPECT_EQ(m.GetFrom(), r.storedFrom);
        EXPECT_EQ(m.GetSubject(), r.storedSubject);
        EXPECT_EQ(m.GetBody(), r.storedBody);
        ASSERT_EQ(m.GetAttachments().size(), 1u);
        EXPECT_EQ(m.GetAttachments()[0].name, r.storedName);
        EXPECT_EQ(folded, r.folded);
    }
}

// A mail's date is shown in the local zone as TZ names it at the time of reading, when TZ
// changes between two mails too.
TEST(InetMailMsgMime, DatesFollowTheLocalZoneAsItChanges)
{
    // The value is copied before the first setenv, because the pointer getenv returned may no
    // longer be valid once the variable changes. Afterwards the pointer serves only to tell
    // whether TZ was set at all.
    const char* saved = std::getenv("TZ");
    const std::string restore = saved ? saved : "";
    const std::string mail = "From: a@example.jp\r\nDate: Mon, 12 May 2003 01:20:30 +0000\r\n\r\nx\r\n";
    // 01:20 UTC is 10:20 in Tokyo, and 21:20 of the day before in New York, which is four hours
    // behind in May. Tokyo comes a second time to show that no earlier zone is remembered.
    const struct {
        const char* tz;
        int hour;
    } rows[] = {{"Asia/Tokyo", 10}, {"UTC", 1}, {"America/New_York", 21}, {"Asia/Tokyo", 10}};
    for (const auto& r : rows) {
        ::setenv("TZ", r.tz, 1);
        ::tzset();
        CInetMailMsg m;
        ASSERT_TRUE(m.ParseMimeString(mail));
        EXPECT_EQ(m.GetDate().GetHour(), r.hour) << r.tz;
    }
    // Puts TZ back as it was, including the case of not being set, since the variable belongs to
    // the whole process and later tests read dates too.
    if (saved)
        ::setenv("TZ", restore.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// With no plain part to prefer, the markup itself is kept unchanged as the body and is not listed
// as an attachment as well. Compare ParsesAnotherMailProgramsMessage, where a plain alternative
// exists and the HTML is dropped.
TEST(InetMailMsgMime, HtmlOnlyMessageKeepsItsTextAsBody)
{
    CInetMailMsg m;
    ASSERT_TRUE(m.ParseMimeString("From: a@b.jp\r\nContent-Type: text/html\r\n\r\n<p>hi</p>\r\n"));
    EXPECT_EQ(m.GetBody(), "<p>hi</p>\r\n");
    EXPECT_TRUE(m.GetAttachments().empty());
}

// --- The same message read by Python's email package -------------------------------------

std::string Hex(const std::string& s)
{
    // Lower-case digits, high half first, are what Python's bytes.hex() prints, so results from
    // both sides can be compared as strings.
    static const char* digits = "0123456789abcdef";
    std::string h;
    for (unsigned char c : s) {
        h += digits[c >> 4];
        h += digits[c & 15];
    }
    return h;
}

// Prints one line per item: a key, then the value in hex. Addresses are written as display name,
// "|" and address, so one without a name starts with "|". A header that is missing prints nothing,
// and attachments give their name and their decoded bytes.
const char kPythonReader[] = R"PY(
import sys, email
from email import policy
msg = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=policy.default)
def out(key, value):
    print(key, value.encode('utf-8').hex())
out('subject', str(msg['subject']))
for key in ('from', 'to', 'cc', 'bcc'):
    for a in msg[key].addresses if msg[key] else ():
        out(key, a.display_name + '|' + a.addr_spec)
out('body', msg.get_body(('plain',)).get_content())
for part in msg.iter_attachments():
    print('attachment', part.get_filename().encode('utf-8').hex(), part.get_payload(decode=True).hex())
)PY";

// mkstemp creates a new file and writes its real name into path, which is why path is a writable
// array. The caller has to unlink the file; an empty result means that it could not be created.
std::string TempFileWith(const std::string& bytes)
{
    char path[] = "/tmp/vxmailXXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return {};
    (void)!write(fd, bytes.data(), bytes.size());
    close(fd);
    return path;
}

// Runs a Python script with the argument paths; its standard output.
std::string RunPythonScript(const char* source, const std::vector<std::string>& args)
{
    // The process id in the name keeps test processes running at the same time from overwriting
    // each other's script. Calls within one process reuse the name, each removing the file after
    // its run.
    std::string script = "/tmp/vxmailpy_" + std::to_string(getpid()) + ".py";
    std::ofstream(script) << source;
    // Arguments are wrapped in single quotes for the shell, so they may contain blanks or commas
    // but not a single quote. Error output joins the result, so a Python traceback shows up in the
    // failed comparison.
    std::string cmd = "/usr/bin/python3 " + script;
    for (const std::string& a : args)
        cmd += " '" + a + "'";
    const std::string result = vxtest::CaptureOutput(cmd + " 2>&1");
    unlink(script.c_str());
    return result;
}

std::string RunPython(const std::string& mime)
{
    const std::string path = TempFileWith(mime);
    if (path.empty())
        return {};
    std::string result = RunPythonScript(kPythonReader, {path});
    unlink(path.c_str());
    return result;
}

TEST(InetMailMsgMime, PythonEmailReadsTheSameMessage)
{
    const std::string got = RunPython(JapaneseMessage().GetMimeString());
    ASSERT_FALSE(got.empty());
    const std::string u8Yamada = "\xE5\xB1\xB1\xE7\x94\xB0 \xE5\xA4\xAA\xE9\x83\x8E";
    // Python gives U+301C for the JIS wave dash; the phone's CP932 0x8160 maps both ways.
    const std::string u8Subject = "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF \xE3\x80\x9C Hello";
    // The body is compared with LF line ends because the reader takes it as text, while plain.txt
    // below keeps its CRLF because attachments are taken as bytes.
    const std::string u8Body = "\xE6\x9C\xAC\xE6\x96\x87\xE3\x81\xA7\xE3\x81\x99\xE3\x80\x82\nline 2\n";
    const std::string u8Name = "\xE6\xB7\xBB\xE4\xBB\x98.txt";
    std::string binary;
    for (int i = 0; i < 256; ++i)
        binary += char(i);
    const std::string expected =
        "subject " + Hex(u8Subject) + "\n"
        "from " + Hex(u8Yamada + "|taro@example.jp") + "\n"
        "to " + Hex("|a@example.jp") + "\n"
        "to " + Hex("B, Co|b@example.jp") + "\n"
        "cc " + Hex("|c@example.jp") + "\n"
        "bcc " + Hex("|d@example.jp") + "\n"
        "body " + Hex(u8Body) + "\n"
        "attachment " + Hex(u8Name) + " " + Hex(binary) + "\n"
        "attachment " + Hex("plain.txt") + " " + Hex("text\r\n") + "\n";
    EXPECT_EQ(got, expected);
}

} // namespace

namespace {

// --- Japanese mail charsets: the code page's vendor characters ------------------------------

// A vendor character: its JIS row and cell bytes (NEC row 13; NEC-selected IBM rows 89-92), its
// Shift_JIS forms as mailers write them, and the CP932 bytes stored.
struct VendorChar {
    const char* name;
    std::string jis;
    // Some characters have two Shift_JIS codes in use: 髙 is written as EEE0 or FBFC. Both must end
    // up as the one code in stored, here FBFC.
    std::vector<std::string> sjis;
    std::vector<std::string> euc;  // besides the JIS row with the high bits set
    std::string stored;
};

// The JIS bytes are the row and the cell, each plus 0x20. ① at 13-01 gives 2D 21, since 13 is
// 0x0D, and 﨑 at 89-85 gives 79 75, since 89 is 0x59 and 85 is 0x55.
const VendorChar kVendorChars[] = {
    {"circled1", "\x2D\x21", {"\x87\x40"}, {}, "\x87\x40"},                   // ① 13-01
    {"kabushiki", "\x2D\x6A", {"\x87\x8A"}, {}, "\x87\x8A"},                  // ㈱ 13-74
    {"heisei", "\x2D\x5F", {"\x87\x7E"}, {}, "\x87\x7E"},                     // ㍻ 13-63
    {"roman3", "\x2D\x37", {"\x87\x56"}, {}, "\x87\x56"},                     // Ⅲ 13-23
    {"numero", "\x2D\x62", {"\x87\x82"}, {"\x8F\xA2\xF1"}, "\x87\x82"},       // № 13-66; JIS X 0212 2-81
    {"taka", "\x7C\x62", {"\xEE\xE0", "\xFB\xFC"}, {"\x8F\xF4\xFB"}, "\xFB\xFC"},  // 髙 92-66; IBM FBFC
    {"saki", "\x79\x75", {"\xED\x95", "\xFA\xB1"}, {}, "\xFA\xB1"},           // 﨑 89-85; IBM FAB1
};

const std::string kShashinJis = "\x3C\x4C\x3F\x3F";  // 写真 (JIS X 0208 28-44, 31-31)
const std::string kShashinSjis = "\x8E\xCA\x90\x5E";

// Setting the high bit of both bytes turns a JIS code into its EUC-JP form: 2D 21 becomes AD A1.
std::string High(const std::string& jis)
{
    std::string out = jis;
    for (char& c : out)
        c = char(c | 0x80);
    return out;
}

// Packs up to three bytes into 24 bits and writes them as four digits of six bits, with "=" for
// digits that have no byte behind them. The single byte 0x87 gives 33 and 48, so "hw==". This
// encoder is separate from the message class, so an error there cannot cancel itself out.
std::string B64(const std::string& bytes)
{
    static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned v = (unsigned char)bytes[i] << 16;
        if (i + 1 < bytes.size())
            v |= (unsigned char)bytes[i + 1] << 8;
        if (i + 2 < bytes.size())
            v |= (unsigned char)bytes[i + 2];
        out += a[v >> 18];
        out += a[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? a[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? a[v & 63] : '=';
    }
    return out;
}

// Unlike Rfc2231, this writes ASCII bytes as %XX too, so the escape sequences of an ISO-2022-JP
// name, with their "$" and "(", go through without special cases.
std::string Percent(const std::string& bytes)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

// A mail as Japanese mailers write it (RFC 2045-2047, 2231): subject "写真<c>" as a B word,
// the body "<c>" + CRLF, one attachment named "<c>.txt" by an encoded word and one by RFC 2231.
// text gives the charset's bytes of 写真 + c.
std::string JapaneseMail(const std::string& charset, const std::string& shashin, const std::string& c,
                         const std::string& cte)
{
    // The CRLF after the character is part of the content in both encodings. The further one put
    // before the next boundary belongs to that boundary, so the test expects exactly one.
    const std::string body = cte == "base64" ? B64(c + "\r\n") : c + "\r\n";
    return "From: a@example.jp\r\nTo: b@example.jp\r\nSubject: =?" + charset + "?B?" + B64(shashin + c) + "?=\r\n"
           "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
           "--b\r\nContent-Type: text/plain; charset=" + charset + "\r\nContent-Transfer-Encoding: " + cte +
           "\r\n\r\n" + body + "\r\n"
           "--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"=?" +
           charset + "?B?" + B64(c + ".txt") + "?=\"\r\nContent-Transfer-Encoding: base64\r\n\r\nAAE=\r\n"
           "--b\r\nContent-Type: application/octet-stream; name*=" + charset + "''" + Percent(c) + ".txt\r\n"
           "Content-Disposition: attachment\r\nContent-Transfer-Encoding: base64\r\n\r\nAAE=\r\n--b--\r\n";
}

TEST(InetMailMsgMime, JapaneseCharsetsKeepTheVendorCharacters)
{
    struct Form {
        std::string label, text, cte;
    };
    // Each character is sent in all its spellings. For 髙 that makes 8 mails: three fixed forms,
    // two transfer encodings for each of its two Shift_JIS codes, and one extra EUC-JP form.
    // ISO-2022-JP appears in upper and lower case because charset labels ignore case.
    for (const VendorChar& v : kVendorChars) {
        const std::string iso = "\x1B$B" + v.jis + "\x1B(B";
        std::vector<Form> forms{{"ISO-2022-JP", iso, "7bit"}, {"iso-2022-jp", iso, "7bit"},
                                {"EUC-JP", High(v.jis), "8bit"}};
        for (const std::string& sj : v.sjis) {
            forms.push_back({"Shift_JIS", sj, "8bit"});
            forms.push_back({"x-sjis", sj, "base64"});
        }
        for (const std::string& e : v.euc)
            forms.push_back({"euc-jp", e, "8bit"});
        for (const Form& f : forms) {
            SCOPED_TRACE(std::string(v.name) + " in " + f.label + " " + Hex(f.text));
            // The subject places 写真 before the character under test, so those two have to be
            // written in the same charset as the label says; the two flags select the matching
            // bytes.
            const bool jis = f.label == "ISO-2022-JP" || f.label == "iso-2022-jp";
            const bool euc = f.label == "EUC-JP" || f.label == "euc-jp";
            const std::string shashin = jis ? "\x1B$B" + kShashinJis + "\x1B(B" : euc ? High(kShashinJis) : kShashinSjis;
            CInetMailMsg m;
            int folded = -1;
            ASSERT_TRUE(m.ParseMimeString(JapaneseMail(f.label, shashin, f.text, f.cte), nullptr, &folded));
            EXPECT_EQ(m.GetSubject(), kShashinSjis + v.stored);
            EXPECT_EQ(m.GetBody(), v.stored + "\r\n");
            ASSERT_EQ(m.GetAttachments().size(), 2u);
            EXPECT_EQ(m.GetAttachments()[0].name, v.stored + ".txt");
            EXPECT_EQ(m.GetAttachments()[1].name, v.stored + ".txt");
            // These characters exist in the code page, so taking one in from any spelling is no
            // loss and must not be counted.
            EXPECT_EQ(folded, 0);
        }
    }
}

// What the words and parameters of these charsets carry besides: a character split across two
// adjacent words, Q words, RFC 2231 continuations, half-width katakana, and bytes that are no
// character (each stored as "?" and counted).
TEST(InetMailMsgMime, JapaneseWordsAndParametersReadWhole)
{
    struct Row {
        const char* what;
        std::string subject;  // the raw header value
        std::string disposition;
        std::string storedSubject, storedName;
        int folded;
    };
    const std::string circled = "\x87\x40", kabu = "\x87\x8A";
    // In the first row 87 ends one word and 40 starts the next, so adjacent words must be joined
    // as bytes before they are decoded; taken one by one they would give "?". In the katakana row,
    // JIS 31 and EUC-JP 8E B1 both mean B1. The last row counts 4: one for each of its three
    // subject words and one for the pair F5 A1 in the file name.
    const Row rows[] = {
        {"Shift_JIS character split across words",
         "=?Shift_JIS?B?" + B64("\x87") + "?= =?Shift_JIS?B?" + B64("\x40\x87\x8A") + "?=",
         "attachment; filename*0*=Shift_JIS''%87%40; filename*1*=%87%8A.txt", circled + kabu, circled + kabu + ".txt", 0},
        {"Q words", "=?SHIFT_JIS?Q?=87=40_x?= =?iso-2022-jp?Q?=1B$B-j=1B(B?=",
         "attachment; filename*0*=ISO-2022-JP''%1B%24B%2D%21; filename*1*=%1B%28B; filename*2=\".txt\"", circled + " x" + kabu,
         "\x87\x40.txt", 0},
        {"half-width katakana", "=?ISO-2022-JP?B?" + B64("\x1B(I\x31\x1B(B") + "?= =?EUC-JP?B?" + B64("\x8E\xB1") + "?=",
         "attachment; filename=\"=?x-sjis?B?" + B64("\xB1.txt") + "?=\"", "\xB1\xB1", "\xB1.txt", 0},
        {"raw ISO-2022-JP, no encoded words", "\x1B$B-!\x1B(B x =?Shift_JIS?B?" + B64("\x87\x8A") + "?=",
         "attachment; filename=\"\x1B$B-!\x1B(B.txt\"", circled + " x " + kabu, circled + ".txt", 0},
        {"bytes that are no character",
         "=?ISO-2022-JP?B?" + B64("\x1B$B-\x1B(B") + "?= =?EUC-JP?B?" + B64("\xA1") + "?= =?Shift_JIS?B?" +
             B64("\x87") + "?=",
         "attachment; filename*=EUC-JP''%F5%A1.txt", "???", "?.txt", 4},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string mime = "From: a@example.jp\r\nSubject: " + r.subject + "\r\nMIME-Version: 1.0\r\n"
            "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nx\r\n"
            "--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: " + r.disposition +
            "\r\nContent-Transfer-Encoding: base64\r\n\r\nAAE=\r\n--b--\r\n";
        CInetMailMsg m;
        int folded = -1;
        ASSERT_TRUE(m.ParseMimeString(mime, nullptr, &folded));
        EXPECT_EQ(m.GetSubject(), r.storedSubject);
        ASSERT_EQ(m.GetAttachments().size(), 1u);
        EXPECT_EQ(m.GetAttachments()[0].name, r.storedName);
        EXPECT_EQ(folded, r.folded);
    }
    // A body in ISO-2022-JP without a charset, or labelled us-ascii, as old mailers send it.
    for (const char* type : {"", "Content-Type: text/plain; charset=us-ascii\r\n"}) {
        CInetMailMsg m;
        int folded = -1;
        ASSERT_TRUE(m.ParseMimeString(std::string("From: a@example.jp\r\n") + type + "\r\n\x1B$B-!\x1B(B\r\n",
                                      nullptr, &folded));
        EXPECT_EQ(m.GetBody(), circled + "\r\n") << type;
        EXPECT_EQ(folded, 0);
    }
}

// Every character of the code page in a mail body of each Japanese charset, written by Python:
// Shift_JIS by its cp932 codec; ISO-2022-JP and EUC-JP from the same bytes by the arithmetic of
// JIS X 0208 Annex 1 (EUC-JP by Python's euc_jp codec where it has the character). Characters
// whose Shift_JIS bytes lie beyond row 94 have no JIS form. Characters that NFC changes are left
// to the shared rule's own table. Prints per charset: label, the mail and the expected text (hex).
const char kEveryCharacterMails[] = R"PY(
import base64, unicodedata
chars = []
for lead in list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD)):
    for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFD)):
        try:
            c = bytes([lead, trail]).decode('cp932')
        except UnicodeDecodeError:
            continue
        if 0xE000 <= ord(c) <= 0xF8FF or c in chars or unicodedata.normalize('NFC', c) != c:
            continue
        chars.append(c)
chars += [bytes([b]).decode('cp932') for b in range(0xA1, 0xE0)]
def jis(c):
    s1, s2 = c.encode('cp932')
    row = (s1 - (0x70 if s1 <= 0x9F else 0xB0)) * 2
    return bytes([row - 1, s2 - (0x1F if s2 < 0x80 else 0x20)]) if s2 < 0x9F else bytes([row, s2 - 0x7E])
def lines(cs):
    return [cs[i:i + 40] for i in range(0, len(cs), 40)]
def mail(label, body):
    return (b'Subject: all\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=' + label.encode() +
            b'\r\nContent-Transfer-Encoding: base64\r\n\r\n' + base64.encodebytes(body))
def out(label, body, text):
    print(label, mail(label, body).hex(), text.encode('utf-8').hex())
out('Shift_JIS', b''.join(c.encode('cp932') + b'\r\n' for c in chars), ''.join(c + '\r\n' for c in chars))
wide = [c for c in chars if len(c.encode('cp932')) == 2 and c.encode('cp932')[0] <= 0xEF]
kana = [c for c in chars if len(c.encode('cp932')) == 1]
iso = b''.join(b'\x1b$B' + b''.join(jis(c) for c in l) + b'\x1b(B\r\n' for l in lines(wide))
iso += b''.join(b'\x1b(I' + bytes([c.encode('cp932')[0] & 0x7F for c in l]) + b'\x1b(B\r\n' for l in lines(kana))
text = ''.join(''.join(l) + '\r\n' for l in lines(wide) + lines(kana))
out('ISO-2022-JP', iso, text)
def euc(c):
    try:
        return c.encode('euc_jp')
    except UnicodeEncodeError:
        return bytes(b | 0x80 for b in jis(c))
out('EUC-JP', b''.join(b''.join(euc(c) for c in l) + b'\r\n' for l in lines(wide) + lines(kana)), text)
)PY";

// Reads two hex digits per byte and ignores an odd one at the end. std::stoi throws when a pair
// does not start with a hex digit, so the input has to be the scripts' hex output.
std::string Unhex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

TEST(InetMailMsgMime, EveryCodePageCharacterComesBackFromEachJapaneseCharset)
{
    std::istringstream lines(RunPythonScript(kEveryCharacterMails, {}));
    int charsets = 0;
    // Label, mail and text contain no blanks, as the last two are hex, so three reads take exactly
    // one line of the script's output. The check for 3 charsets after the loop catches a script
    // that printed nothing.
    for (std::string label, mail, text; lines >> label >> mail >> text; ++charsets) {
        SCOPED_TRACE(label);
        CInetMailMsg m;
        int folded = -1;
        ASSERT_TRUE(m.ParseMimeString(Unhex(mail), nullptr, &folded));
        // Line by line, so that a miss names its characters.
        std::istringstream want(cp932::FromUtf8(Unhex(text))), got(m.GetBody());
        int rows = 0, misses = 0;
        for (std::string w, g; std::getline(want, w); ++rows) {
            std::getline(got, g);
            // The differing lines are all counted, but only the first five are printed, so a
            // broken charset table does not flood the log.
            if (w != g && ++misses <= 5)
                ADD_FAILURE() << "expected " << Hex(w) << "\n     got " << Hex(g);
        }
        // Two of the mails put 40 characters on a line, so more than 180 lines means that over
        // 7000 characters were compared. A script that found only a few characters cannot pass.
        EXPECT_GT(rows, 180);
        EXPECT_EQ(misses, 0);
        EXPECT_EQ(folded, 0);
    }
    EXPECT_EQ(charsets, 3);
}

// Seeded random texts of the code page's characters (its canonical bytes; those NFC changes are
// the shared rule's) as subject, body and attachment name: what is written reads back exactly.
TEST(InetMailMsgMime, RandomCodePageTextsReadBackAsWritten)
{
    // The pool is built from printable ASCII, half-width katakana and the double-byte characters
    // that pass the filter below. Entries are whole characters, so a random text never contains
    // half of one.
    std::vector<std::string> chars;
    for (int c = 0x20; c < 0x7F; ++c)
        chars.push_back(std::string(1, char(c)));
    for (int c = 0xA1; c < 0xE0; ++c)
        chars.push_back(std::string(1, char(c)));
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        for (int trail = 0x40; trail <= 0xFC && cp932::IsLeadByte(lead); ++trail) {
            const std::string c{char(lead), char(trail)};
            bool lossy = false;
            const std::string u = cp932::ToUtf8(c, &lossy);
            const QString q = QString::fromStdString(u);
            // A character that has two codes returns from UTF-8 as only one of them. Comparing
            // with c keeps that code and drops the other, which could not read back as the same
            // bytes. 7F is never a trail byte.
            if (!lossy && trail != 0x7F && cp932::FromUtf8(u) == c && q.normalized(QString::NormalizationForm_C) == q)
                chars.push_back(c);
        }
    }
    // Guards the filter above: if it began to reject most characters, the rounds below would still
    // pass but would test very little.
    ASSERT_GT(chars.size(), 7000u);
    // The fixed seed makes the generator give the same numbers on each run, so a failing round can
    // be repeated.
    std::mt19937 rng(83);
    auto text = [&](size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += chars[rng() % chars.size()];
        return s;
    };
    int exact = 0;
    const int rounds = 300;
    for (int i = 0; i < rounds; ++i) {
        // Subjects have 1 to 30 characters and bodies 0 to 199 before their CRLF, so the empty
        // body line is covered too. Attachment names have 1 to 12 characters and a fixed ending.
        CInetMailMsg m("a@b.jp", "c@d.jp", "", "", text(1 + rng() % 30), text(rng() % 200) + "\r\n", CMailTime());
        m.AddAttachment(text(1 + rng() % 12) + ".bin", "x");
        CInetMailMsg back;
        int folded = -1;
        ASSERT_TRUE(back.ParseMimeString(m.GetMimeString(), nullptr, &folded));
        const bool same = back.GetSubject() == m.GetSubject() && back.GetBody() == m.GetBody() &&
                          back.GetAttachments() == m.GetAttachments() && folded == 0;
        exact += same;
        if (!same && rounds - exact <= 3)
            ADD_FAILURE() << "subject " << Hex(m.GetSubject()) << " -> " << Hex(back.GetSubject()) << "\nbody "
                          << Hex(m.GetBody()) << " -> " << Hex(back.GetBody());
    }
    EXPECT_EQ(exact, rounds);
}

// Adjacent padded "B" words of one charset must decode whole (GMime alone stops at the pad).
TEST(InetMailMsgMime, AdjacentPaddedWordsDecodeWhole)
{
    const std::string mime =
        "From: =?UTF-8?B?YWI=?= =?UTF-8?B?Y2Q=?= <a@b.jp>\r\n"
        "Subject: =?UTF-8?B?YWI=?=\r\n =?UTF-8?B?Y2Q=?=\r\n"
        "Content-Type: multipart/mixed; boundary=b\r\n\r\n"
        "--b\r\nContent-Type: text/plain\r\n\r\nbody\r\n"
        "--b\r\nContent-Type: application/octet-stream\r\n"
        "Content-Disposition: attachment; filename=\"=?UTF-8?B?YWI=?= =?UTF-8?B?Y2Q=?=.txt\"\r\n\r\n"
        "x\r\n--b--\r\n";
    CInetMailMsg m;
    ASSERT_TRUE(m.ParseMimeString(mime));
    // Each word carries two letters and its own padding. The blank or the fold between the words
    // disappears, giving "abcd", and the same holds inside the quoted file name, where plain
    // ".txt" follows the second word directly.
    EXPECT_EQ(m.GetSubject(), "abcd");
    EXPECT_EQ(m.GetFrom(), "abcd <a@b.jp>");
    ASSERT_EQ(m.GetAttachments().size(), 1u);
    EXPECT_EQ(m.GetAttachments()[0].name, "abcd.txt");
}

// --- Long header fields, Message-ID and Bcc on the wire ------------------------------------

size_t LongestLine(const std::string& text)
{
    // Counts the bytes of a line without its line end: LF starts a new line and CR leaves the
    // count alone. "ab\r\nabc" gives 3. A last line without a line end is measured as well,
    // because longest is updated at each byte.
    size_t longest = 0, run = 0;
    for (char c : text) {
        run = c == '\n' ? 0 : c == '\r' ? run : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

// Only the first printed line, the subject, is compared. The Message-ID and Bcc lines are there
// for the text of a failure.
const char kPythonSubject[] = R"PY(
import sys, email
from email import policy
msg = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=policy.default)
print('subject', str(msg['subject']).encode('utf-8').hex())
print('message-id', msg['message-id'] or '')
print('bcc', msg['bcc'] or '')
)PY";

struct LongSubjectCase {
    const char* label;
    std::string subject;
    // The limit applies to the whole header block, so the other headers of the message have to
    // stay within it too.
    size_t longestHeaderLine;
};

class InetMailMsgLongSubject : public ::testing::TestWithParam<LongSubjectCase> {};

TEST_P(InetMailMsgLongSubject, FoldsWithinTheLineLimitAndReadsBack)
{
    const LongSubjectCase& c = GetParam();
    CInetMailMsg m("me@example.jp", "a@example.jp", "", "", c.subject, "body\r\n", CMailTime(2004, 1, 2, 3, 4, 5));
    const std::string mime = m.GetMimeString();
    ASSERT_FALSE(mime.empty());
    // Two limits are checked. The headers must keep to the row's own limit, mostly the 78
    // characters RFC 5322 recommends, and no line of the whole mail may pass the 998 it allows at
    // most, both without the CRLF.
    EXPECT_LE(LongestLine(HeaderBlock(mime)), c.longestHeaderLine);
    EXPECT_LE(LongestLine(mime), 998u);

    CInetMailMsg back;
    ASSERT_TRUE(back.ParseMimeString(mime));
    EXPECT_EQ(back.GetSubject(), c.subject);

    const std::string path = TempFileWith(mime);
    const std::string got = RunPythonScript(kPythonSubject, {path});
    unlink(path.c_str());
    // Python is asked as well because our parser could accept a fold that only our writer
    // produces. The comparison stops at the first LF, since the script prints further lines.
    EXPECT_EQ(got.substr(0, got.find('\n')), "subject " + Hex(c.subject)) << got;
}

// Makes text of exactly total bytes in the form "word0 word1 ...", with the digit running from 0
// to 9 and starting over, so that a lost or swapped word shows. The last word may be cut by the
// resize. total must be at least 1, because back() needs a character.
std::string Words(size_t total)
{
    std::string s;
    for (int i = 0; s.size() < total; ++i)
        s += (i ? " word" : "word") + std::to_string(i % 10);
    s.resize(total);
    if (s.back() == ' ')
        s.back() = 'x';  // readers drop a trailing blank
    return s;
}

// A word that fits on a line stays readable. In longWordAmongWords, "Subject: Re: " and 300
// letters would make 313 bytes, over the 310 allowed, so the word has to move to a line of its
// own: one blank, 300 letters and " end" make 305. For the same reason foldedLine998 has 997
// letters plus the folding blank, and one letter more forces encoded words.
INSTANTIATE_TEST_SUITE_P(
    Cases, InetMailMsgLongSubject,
    ::testing::Values(LongSubjectCase{"blanks", Words(1200), 78},
                      LongSubjectCase{"noBlank", std::string(1200, 'x'), 78},
                      LongSubjectCase{"noBlankSpecials", std::string(600, '=') + std::string(600, '?'), 78},
                      LongSubjectCase{"longWordAmongWords", "Re: " + std::string(300, 'y') + " end", 310},
                      LongSubjectCase{"doubleBlanks", Words(200) + "   tail  " + std::string(1100, 'z'), 78},
                      LongSubjectCase{"short", "Hello", 78},
                      // "Subject: " and one word: lines of 997 and 998 bytes stay as they are,
                      // 999 and 1000 would pass the limit and become encoded words.
                      LongSubjectCase{"line997", std::string(997 - 9, 'a'), 997},
                      LongSubjectCase{"line998", std::string(998 - 9, 'b'), 998},
                      LongSubjectCase{"line999", std::string(999 - 9, 'c'), 78},
                      LongSubjectCase{"line1000", std::string(1000 - 9, 'd'), 78},
                      // The same word after a first one, folded onto a line of its own.
                      LongSubjectCase{"foldedLine998", "Re: " + std::string(997, 'e'), 998},
                      LongSubjectCase{"foldedLine999", "Re: " + std::string(998, 'f'), 78}),
    [](const auto& info) { return std::string(info.param.label); });

// Prints the longest unbroken run of "x" and the number of "x" in the body. The two are equal to
// the word's length only if the word came back neither split nor shortened nor doubled.
const char kPythonBodyRun[] = R"PY(
import sys, email, re
from email import policy
msg = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=policy.default)
body = msg.get_body(('plain',)).get_content()
print(max((len(r) for r in re.findall(r'x+', body)), default=0), body.count('x'))
)PY";

// A body line of one unbreakable word at and around the limit, in an ASCII body and in one
// that goes as ISO-2022-JP: no line on the wire passes 998 bytes, and our parser and Python's
// email give the word back whole.
TEST(InetMailMsgMime, BodyLinesAroundTheLimitReadBackWhole)
{
    for (const std::string first : {"first", "\x93\xFA\x96\x7B\x8C\xEA"})  // the second: "Japanese" in CP932
    for (size_t n : {997u, 998u, 999u, 1000u}) {
        SCOPED_TRACE(first + " " + std::to_string(n));
        // The lines around the long word contain no "x", so both the run and the count have to be
        // exactly n.
        const std::string body = first + "\r\n" + std::string(n, 'x') + "\r\nlast\r\n";
        CInetMailMsg m("me@example.jp", "a@example.jp", "", "", "long line", body, CMailTime(2004, 1, 2, 3, 4, 5));
        const std::string mime = m.GetMimeString();
        ASSERT_FALSE(mime.empty());
        EXPECT_LE(LongestLine(mime), 998u);
        CInetMailMsg back;
        ASSERT_TRUE(back.ParseMimeString(mime));
        // The search proves that the word is in one piece; the count after it proves that no part
        // of it appears a second time.
        EXPECT_NE(back.GetBody().find(std::string(n, 'x')), std::string::npos);
        EXPECT_EQ(std::count(back.GetBody().begin(), back.GetBody().end(), 'x'), std::ptrdiff_t(n));
        const std::string path = TempFileWith(mime);
        const std::string got = RunPythonScript(kPythonBodyRun, {path});
        unlink(path.c_str());
        EXPECT_EQ(got, std::to_string(n) + " " + std::to_string(n) + "\n");
    }
}

TEST(InetMailMsgMime, EveryTextHasItsOwnMessageId)
{
    const CInetMailMsg m = JapaneseMessage();
    // Both texts come from the same unchanged message, so a difference in the id can come only
    // from GetMimeString making a new one at each call.
    const std::string a = HeaderBlock(m.GetMimeString());
    const std::string b = HeaderBlock(m.GetMimeString());
    const size_t at = a.find("\r\nMessage-ID: <");
    ASSERT_NE(at, std::string::npos) << a;
    // The found position is that of the CRLF before the header, so the search for the line's end
    // starts two bytes later. Without that step it would find the same CRLF again and id would be
    // empty.
    const std::string id = a.substr(at, a.find("\r\n", at + 2) - at);
    EXPECT_NE(id.find("@example.jp>"), std::string::npos) << id;
    EXPECT_EQ(b.find(id), std::string::npos) << "a new id per text";
}

// The two texts differ by purpose: GetMimeString keeps the Bcc header, so a message read back
// still has it, while GetTransportString leaves it out. The address is searched for separately, so
// that it cannot slip into another header.
TEST(InetMailMsgMime, TransportTextHasNoBcc)
{
    const CInetMailMsg m = JapaneseMessage();
    EXPECT_NE(HeaderBlock(m.GetMimeString()).find("\r\nBcc: d@example.jp"), std::string::npos);
    const std::string wire = m.GetTransportString();
    EXPECT_EQ(HeaderBlock(wire).find("Bcc:"), std::string::npos);
    EXPECT_EQ(HeaderBlock(wire).find("d@example.jp"), std::string::npos);
}

// A real SMTP server on loopback takes the text as it is; Bcc travels in the envelope only.
const char kSmtpRoundTrip[] = R"PY(
import sys, socket, smtplib
from aiosmtpd.controller import Controller
got = []
class Handler:
    async def handle_DATA(self, server, session, envelope):
        got.append(envelope)
        return '250 OK'
s = socket.socket()
s.bind(('127.0.0.1', 0))
port = s.getsockname()[1]
s.close()
controller = Controller(Handler(), hostname='127.0.0.1', port=port)
controller.start()
try:
    data = open(sys.argv[1], 'rb').read()
    with smtplib.SMTP('127.0.0.1', port) as smtp:
        smtp.sendmail(sys.argv[2], sys.argv[3].split(','), data)
    e = got[0]
    print('accepted')
    print('rcpt', ','.join(e.rcpt_tos))
    print('same', e.original_content.rstrip(b'\r\n') == data.rstrip(b'\r\n'))
except Exception as ex:
    print('refused', repr(ex))
finally:
    controller.stop()
)PY";

TEST(InetMailMsgMime, LoopbackSmtpServerAcceptsTheText)
{
    // A subject of 1200 bytes and a body line of 3000 are both longer than the 998 bytes a mail
    // line may have, so the writer has to fold or encode them before the server sees the text.
    CInetMailMsg m = JapaneseMessage();
    m.SetSubject(Words(1200));
    m.SetBody(std::string(3000, 'b') + "\r\n" + kBody);
    const std::string wire = m.GetTransportString();
    const std::string path = TempFileWith(wire);
    const std::string got = RunPythonScript(
        kSmtpRoundTrip, {path, "taro@example.jp", "a@example.jp,b@example.jp,c@example.jp,d@example.jp"});
    unlink(path.c_str());
    EXPECT_EQ(got, "accepted\nrcpt a@example.jp,b@example.jp,c@example.jp,d@example.jp\nsame True\n");
}

} // namespace
