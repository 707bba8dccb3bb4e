// Unlabelled 8-bit text as mailers send it. Every fixture's bytes are written by Python's codecs
// (latin-1, cp1252, cp932, euc_jp, utf-8) from the texts given here; the words of the property
// come from Debian's word lists (wfrench, wngerman, wspanish, wportuguese) and SKK's dictionary.
#include "vxext/InetMailMsg.h"
#include "vxext/UnlabelledText.h"

#include "core/CodePage.h"
#include "ui/Cp932Text.h"
#include "vxtest/Command.h"

#include <QtCore/QString>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace {

std::string Unhex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Output of a Python script given on standard input, each argument quoted.
std::string RunPython(const char* source, const std::string& input = {})
{
    const std::string dir = "/tmp/vxunlabelled_" + std::to_string(getpid());
    const std::string script = dir + ".py", in = dir + ".in";
    std::ofstream(script) << source;
    std::ofstream(in, std::ios::binary) << input;
    const std::string out = vxtest::CaptureOutput("/usr/bin/python3 " + script + " < " + in + " 2>&1");
    unlink(script.c_str());
    unlink(in.c_str());
    return out;
}

// Reads lines "codec text" (text UTF-8, "\n" and "\t" escaped); prints the hex of the bytes in
// that codec per line. "cut" cuts the last byte, "undefined-sjis" puts the undefined code 85 40
// before the text's last character.
const char kEncode[] = R"PY(
import sys
for line in sys.stdin.buffer.read().decode('utf-8').split('\n'):
    if not line:
        continue
    codec, text = line.split(' ', 1)
    text = text.replace('\\n', '\n').replace('\\t', '\t')
    if codec == 'utf-8-cut':
        data = text.encode('utf-8')[:-1]
    elif codec == 'cp932-undefined':
        data = text[:-1].encode('cp932') + b'\x85\x40' + text[-1].encode('cp932')
    elif codec.startswith('cp932-undefined@'):
        at = int(codec[16:])
        data = text[:at].encode('cp932') + b'\x85\x40' + text[at:].encode('cp932')
    elif codec.startswith('utf-8-cut@'):
        at = int(codec[10:])
        data = text[:at].encode('utf-8') + text[at].encode('utf-8')[:-1] + text[at + 1:].encode('utf-8')
    else:
        data = text.encode(codec)
    print(data.hex())
)PY";

struct Row {
    const char* text;   // UTF-8, as the sender typed it
    const char* codec;  // Python's codec that writes the bytes sent
    int guessed;        // characters told as read by a guess (per field)
    int replaced = 0;   // bad sequences, each one character
};

// The issue's Latin-1 and CP1252 rows, Western words of French, German, Spanish, Portuguese and
// the Scandinavian languages, Japanese in each charset, and texts with one bad sequence.
const Row kRows[] = {
    {"Crème brûlée", "latin-1", 0},
    {"Über uns", "latin-1", 0},
    {"Ärger", "latin-1", 0},
    {"Straße", "latin-1", 0},
    {"Señorita", "latin-1", 0},
    {"Résumé", "latin-1", 0},
    {"It’s done", "cp1252", 0},
    {"Noël à Paris où?", "latin-1", 0},
    {"Grüße aus Köln", "latin-1", 0},
    {"¿Mañana en España?", "latin-1", 0},
    {"Não é obrigação", "latin-1", 0},
    {"Smørrebrød og blåbær", "latin-1", 0},
    {"Åsa Öberg", "latin-1", 0},
    {"„Grüße“ – 10 €…", "cp1252", 0},
    {"Œuvre d’art", "cp1252", 0},
    {"Crème brûlée", "utf-8", 0},
    {"Straße", "utf-8", 0},
    {"会議の件について", "cp932", 0},
    {"写真を送ります", "cp932", 0},
    {"①②③ ㈱テスト", "cp932", 0},
    {"ｶﾗｵｹ ﾃｽﾄ", "cp932", 0},
    {"ｶﾗｵｹ ﾃｽﾄ", "euc_jp", 0},
    {"会議の件について", "euc_jp", 0},
    {"東京都の天気", "euc_jp", 0},
    {"東京", "utf-8", 0},
    {"花", "utf-8", 0},
    {"日本語のメール", "utf-8", 0},
    // One letter alone weighs alike in several readings: read, and told.
    {"Ü", "latin-1", 1},
    // One bad sequence in a body of 96 characters: the reading holds, the sequence is one character.
    {"本日の会議は十時から始まります。資料は事前にお送りしますので、ご確認の上ご参加ください。よろしくお願いいたします。なお、会場は本社三階の第一会議室です。ご不明な点は山田までご連絡くださいね。", "cp932-undefined", 0, 1},
    {"本日の会議は十時から始まります。資料は事前にお送りしますので、ご確認の上ご参加ください。よろしくお願いいたします。なお、会場は本社三階の第一会議室です。ご不明な点は山田までご連絡くださいね。", "utf-8-cut", 0, 1},
};

std::vector<std::string> Encoded(const std::vector<std::pair<std::string, std::string>>& texts)
{
    std::string input;
    for (const auto& [codec, text] : texts)
        input += codec + " " + text + "\n";
    std::istringstream out(RunPython(kEncode, input));
    std::vector<std::string> bytes;
    for (std::string hex; std::getline(out, hex);)
        bytes.push_back(Unhex(hex));
    return bytes;
}

// The text as the reader should hand it on: the sender's text, its last character one U+FFFD
// for a row with a bad sequence before it or in it.
std::string Expected(const Row& r)
{
    std::string text = r.text;
    if (r.replaced) {
        size_t last = text.size() - 1;
        while ((static_cast<unsigned char>(text[last]) & 0xC0) == 0x80)
            --last;
        text = std::string(r.codec) == "utf-8-cut" ? text.substr(0, last) + "\xEF\xBF\xBD"
                                                    : text.substr(0, last) + "\xEF\xBF\xBD" + text.substr(last);
    }
    return text;
}

// The bytes of each row of kRows, as its codec writes them.
std::vector<std::string> RowBytes()
{
    std::vector<std::pair<std::string, std::string>> texts;
    for (const Row& r : kRows)
        texts.emplace_back(r.codec, r.text);
    return Encoded(texts);
}

TEST(UnlabelledText, RowsReadAsSentAndGuessesAreCounted)
{
    const std::vector<std::string> bytes = RowBytes();
    ASSERT_EQ(bytes.size(), std::size(kRows));
    for (size_t i = 0; i < bytes.size(); ++i) {
        const Row& r = kRows[i];
        SCOPED_TRACE(std::string(r.text) + " in " + r.codec);
        const vxcharset::UnlabelledText t = vxcharset::ReadUnlabelled(bytes[i]);
        EXPECT_EQ(t.utf8, Expected(r));
        EXPECT_EQ(t.guessed, r.guessed);
        EXPECT_EQ(t.replaced, r.replaced);
    }
}

// The same rows as subject, sender name, body and attachment name of one mail with no charset
// anywhere: what is stored, and the count told (what folding changed plus what was guessed).
TEST(UnlabelledText, MailFieldsStoreTheReadingAndTellTheCount)
{
    const std::vector<std::string> bytes = RowBytes();
    ASSERT_EQ(bytes.size(), std::size(kRows));
    for (size_t i = 0; i < bytes.size(); ++i) {
        const Row& r = kRows[i];
        if (r.replaced)  // a name or subject is one line: the body rows below
            continue;
        SCOPED_TRACE(std::string(r.text) + " in " + r.codec);
        const std::string& b = bytes[i];
        const std::string mime = "From: " + b + " <a@example.jp>\r\nTo: b@example.jp\r\nSubject: " + b +
            "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
            "Content-Type: text/plain\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + b +
            "\r\n--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"" + b +
            ".txt\"\r\nContent-Transfer-Encoding: base64\r\n\r\nAAE=\r\n--b--\r\n";
        CInetMailMsg m;
        int told = -1;
        ASSERT_TRUE(m.ParseMimeString(mime, nullptr, &told));
        int folded = 0;
        const std::string stored = vxtext::FoldUtf8ToCp932(r.text, &folded);
        EXPECT_EQ(m.GetSubject(), stored);
        EXPECT_EQ(m.GetFrom(), stored + " <a@example.jp>");
        EXPECT_EQ(m.GetBody(), stored);
        ASSERT_EQ(m.GetAttachments().size(), 1u);
        EXPECT_EQ(m.GetAttachments()[0].name, stored + ".txt");
        EXPECT_EQ(told, 4 * (folded + r.guessed));
    }
}

// Mixed fields: each is read by itself (a UTF-8 subject beside a Shift_JIS body), and a body with
// one bad sequence keeps its reading with one "?" counted.
TEST(UnlabelledText, EachFieldIsReadByItself)
{
    const std::string body96 = kRows[std::size(kRows) - 2].text;
    const std::vector<std::string> b = Encoded({{"utf-8", "日本語のメール"}, {"cp932", "会議の件について"},
                                                {"latin-1", "Grüße aus Köln"}, {"cp932-undefined", body96},
                                                {"utf-8-cut", body96}});
    ASSERT_EQ(b.size(), 5u);
    const auto mail = [](const std::string& subject, const std::string& body) {
        return "From: a@example.jp\r\nSubject: " + subject + "\r\n\r\n" + body + "\r\n";
    };
    struct Case {
        std::string mime, subject, body;
        int told;
    };
    const std::string cut = cp932::FromUtf8(body96.substr(0, body96.size() - 3)) + "?";
    const std::string undefined = cp932::FromUtf8(body96.substr(0, body96.size() - 3)) + "?" +
                                  cp932::FromUtf8(body96.substr(body96.size() - 3));
    const Case cases[] = {
        {mail(b[0], b[1]), cp932::FromUtf8("日本語のメール"), cp932::FromUtf8("会議の件について"), 0},
        {mail(b[2], b[0]), "Grusse aus Koln", cp932::FromUtf8("日本語のメール"), 3},
        {mail(b[1], b[3]), cp932::FromUtf8("会議の件について"), undefined, 1},
        {mail(b[2], b[4]), "Grusse aus Koln", cut, 4},
    };
    for (const Case& c : cases) {
        CInetMailMsg m;
        int told = -1;
        ASSERT_TRUE(m.ParseMimeString(c.mime, nullptr, &told));
        EXPECT_EQ(m.GetSubject(), c.subject);
        EXPECT_EQ(m.GetBody(), c.body + "\r\n");
        EXPECT_EQ(told, c.told);
    }
}

// A body longer than the part that decides is read whole in the reading taken, also where no
// blank or line end falls within a piece.
TEST(UnlabelledText, LongTextsReadWhole)
{
    const std::string line = "ﾃｽﾄ会議の件について、資料をお送りします。";  // odd bytes in CP932
    std::string lines, unbroken;
    for (int i = 0; i < 4000; ++i) {
        lines += line + "\\n";
        unbroken += line;
    }
    const std::string french = "Crème brûlée et gâteau à la française\\n";
    std::string frenchLines;
    for (int i = 0; i < 4000; ++i)
        frenchLines += french;
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"cp932", lines}, {"euc_jp", lines}, {"utf-8", lines}, {"cp932", unbroken}, {"latin-1", frenchLines}};
    const std::vector<std::string> bytes = Encoded(texts);
    ASSERT_EQ(bytes.size(), texts.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        SCOPED_TRACE(texts[i].first);
        ASSERT_GT(bytes[i].size(), 100000u);
        std::string want = texts[i].second;
        for (size_t at = want.find("\\n"); at != std::string::npos; at = want.find("\\n", at))
            want.replace(at, 2, "\n");
        const vxcharset::UnlabelledText t = vxcharset::ReadUnlabelled(bytes[i]);
        EXPECT_TRUE(t.utf8 == want);
        EXPECT_EQ(t.replaced, 0);
        EXPECT_EQ(t.guessed, 0);
    }
}

// The bad sequence swept over the body: wherever it stands, it is one character and the rest
// reads as sent.
TEST(UnlabelledText, OneBadSequenceAnywhereCostsOneCharacter)
{
    const std::u32string body = QString::fromUtf8(kRows[std::size(kRows) - 1].text).toStdU32String();
    std::vector<std::pair<std::string, std::string>> texts;
    std::vector<std::string> wants;
    for (size_t at = 0; at < body.size(); at += 7) {
        const std::string before = QString::fromStdU32String(body.substr(0, at)).toStdString();
        const std::string after = QString::fromStdU32String(body.substr(at)).toStdString();
        const std::string rest = QString::fromStdU32String(body.substr(at + 1)).toStdString();
        texts.emplace_back("cp932-undefined@" + std::to_string(at), kRows[std::size(kRows) - 1].text);
        wants.push_back(before + "\xEF\xBF\xBD" + after);
        texts.emplace_back("utf-8-cut@" + std::to_string(at), kRows[std::size(kRows) - 1].text);
        wants.push_back(before + "\xEF\xBF\xBD" + rest);
    }
    const std::vector<std::string> bytes = Encoded(texts);
    ASSERT_EQ(bytes.size(), texts.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        SCOPED_TRACE(texts[i].first);
        const vxcharset::UnlabelledText t = vxcharset::ReadUnlabelled(bytes[i]);
        EXPECT_EQ(t.utf8, wants[i]);
        EXPECT_EQ(t.replaced, 1);
        EXPECT_EQ(t.guessed, 0);
    }
}

// Labels Windows mailers put on windows-1252 text: bytes 80-9F are its signs, in a body, an
// encoded word and an RFC 2231 name alike; a us-ascii label on 8-bit text is no label.
TEST(UnlabelledText, Latin1AndAsciiLabelsReadAsWindows1252)
{
    const std::string text = "\x80 \x96 \x92quoted\x93 \x94 \x85";  // windows-1252 bytes
    int folded = 0;
    const std::string stored = vxtext::FoldUtf8ToCp932("€ – ’quoted“ ” …", &folded);
    ASSERT_EQ(folded, 2);  // € and – have no place in the code page
    for (const char* label : {"iso-8859-1", "ISO-8859-1", "latin1", "us-ascii", "windows-1252"}) {
        SCOPED_TRACE(label);
        std::string q;
        for (unsigned char c : text) {
            static const char* hex = "0123456789ABCDEF";
            q += c == ' ' ? std::string("_") : std::string{'=', hex[c >> 4], hex[c & 15]};
        }
        std::string pct;
        for (unsigned char c : text) {
            static const char* hex = "0123456789ABCDEF";
            pct += std::string{'%', hex[c >> 4], hex[c & 15]};
        }
        const std::string mime = std::string("From: a@example.jp\r\nSubject: =?") + label + "?Q?" + q +
            "?=\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
            "Content-Type: text/plain; charset=" + label + "\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + text +
            "\r\n--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename*=" +
            label + "''" + pct + "\r\nContent-Transfer-Encoding: base64\r\n\r\nAAE=\r\n--b--\r\n";
        CInetMailMsg m;
        int told = -1;
        ASSERT_TRUE(m.ParseMimeString(mime, nullptr, &told));
        EXPECT_EQ(m.GetSubject(), stored);
        EXPECT_EQ(m.GetBody(), stored);
        ASSERT_EQ(m.GetAttachments().size(), 1u);
        EXPECT_EQ(m.GetAttachments()[0].name, stored);
        EXPECT_EQ(told, 3 * folded);
    }
}

// Words and phrases of the word lists, encoded each way a mailer sends them without a label.
// Phrases join two to four words, some with typographic quotes, a dash, an ellipsis or a price;
// the Japanese ones join two dictionary words with a particle and an ending, and some katakana
// words are written in half-width forms. Prints: language codec hex-of-bytes hex-of-text.
const char kProperty[] = R"PY(
import random, unicodedata
rng = random.Random(96)
def western(path, extra):
    pool = [w.strip() for w in open(path, encoding='utf-8')]
    pool = [w for w in pool if any(ord(c) > 127 for c in w) and all(c.isalpha() or c in "'-" for c in w)]
    texts = rng.sample(pool, 800)
    for _ in range(400):
        p = ' '.join(rng.sample(pool, rng.randint(2, 4)))
        r = rng.random()
        if r < 0.15: p = '\u201c' + p + '\u201d'
        elif r < 0.25: p = p + '\u2026'
        elif r < 0.35: p = p.replace(' ', ' \u2013 ', 1)
        elif r < 0.45: p = p + ' ' + str(rng.randint(2, 99)) + ' \u20ac'
        elif r < 0.55: p = extra + p
        texts.append(p)
    return texts
rows = []
for lang, path, extra in [('fr', '/usr/share/dict/french', 'L\u2019'), ('de', '/usr/share/dict/ngerman', '\u201e'),
                          ('es', '/usr/share/dict/spanish', '\u00bf'), ('pt', '/usr/share/dict/portuguese', '\u00c0 ')]:
    for t in western(path, extra):
        for codec in ('latin-1', 'cp1252', 'utf-8'):
            try:
                rows.append((lang, codec, t.encode(codec), t))
            except UnicodeEncodeError:
                pass
words, readings, katakana = [], [], []
for line in open('/usr/share/skk/SKK-JISYO.L', encoding='euc-jp', errors='replace'):
    if line.startswith(';') or ' /' not in line:
        continue
    reading, rest = line.split(' /', 1)
    cands = [c.split(';')[0] for c in rest.split('/')[:-1]]
    katakana += [c for c in cands if len(c) >= 2 and all('\u30a1' <= ch <= '\u30fc' for ch in c)
                 and c[0] != '\u30fc' and '\u30fb' not in c]
    if not all('\u3041' <= ch <= '\u309f' for ch in reading) or not cands:
        continue
    c = cands[0]
    if not c or any(not ('\u3041' <= ch <= '\u30ff' or '\u4e00' <= ch <= '\u9fff') for ch in c):
        continue
    try:
        c.encode('cp932'); c.encode('euc_jp')
    except UnicodeEncodeError:
        continue
    words.append(c); readings.append(reading)
pick = rng.sample(range(len(words)), 700)
ja = [words[i] for i in pick[:500]] + [readings[i] for i in pick[500:]]
for _ in range(500):
    a, b = rng.sample(words, 2)
    ja.append(a + rng.choice('\u306e\u3092\u3068\u306f\u306b\u3067') + b +
              rng.choice(['\u3067\u3059', '\u306b\u3064\u3044\u3066', '\u3092\u9001\u308a\u307e\u3059', '', '\u3002']))
half = {}
for cp in range(0xFF61, 0xFFA0):
    half[unicodedata.normalize('NFKC', chr(cp))] = chr(cp)
    for mark in ('\uff9e', '\uff9f'):
        n = unicodedata.normalize('NFKC', chr(cp) + mark)
        if len(n) == 1:
            half[n] = chr(cp) + mark
for _ in range(150):
    k = ' '.join(rng.sample(katakana, rng.randint(1, 2)))
    h = ''.join(half.get(ch, ch) for ch in k)
    if all(ord(ch) >= 0xFF61 or ch == ' ' for ch in h):
        ja.append(h)
for t in ja:
    for codec in ('cp932', 'euc_jp', 'utf-8'):
        rows.append(('ja', codec, t.encode(codec), t))
for lang, codec, b, t in rows:
    print(lang, codec, b.hex(), t.encode('utf-8').hex())
)PY";

TEST(UnlabelledText, RealisticWordsReadRightAndEveryMissIsTold)
{
    std::istringstream lines(RunPython(kProperty));
    struct Tally {
        int texts = 0, right = 0, wrongTold = 0, rightTold = 0;
    };
    std::map<std::string, Tally> byLanguage, byWay;
    std::vector<std::string> untold;
    for (std::string lang, codec, bytes, text; lines >> lang >> codec >> bytes >> text;) {
        const vxcharset::UnlabelledText t = vxcharset::ReadUnlabelled(Unhex(bytes));
        const bool right = t.utf8 == Unhex(text);
        const bool told = t.guessed + t.replaced > 0;
        for (Tally* s : {&byLanguage[lang], &byWay[lang + " " + codec]}) {
            ++s->texts;
            s->right += right;
            s->wrongTold += !right && told;
            s->rightTold += right && told;
        }
        if (!right && !told)
            untold.push_back(lang + " " + codec + " " + Unhex(text) + " read as " + t.utf8);
    }
    for (const auto& [way, s] : byWay) {
        std::cout << way << ": " << s.texts << " texts, " << s.right << " right (" << 100.0 * s.right / s.texts
                  << " %), wrong " << s.texts - s.right << " of which told " << s.wrongTold << ", right but told "
                  << s.rightTold << "\n";
        EXPECT_GE(s.right * 100, s.texts * 99) << way;
    }
    for (const char* lang : {"fr", "de", "es", "pt", "ja"})
        EXPECT_GE(byLanguage[lang].texts, lang == std::string("ja") ? 3 * 1000 : 2 * 1000) << lang;
    EXPECT_TRUE(untold.empty()) << untold.size() << " misread without a word, first: " << untold.front();
}

} // namespace
