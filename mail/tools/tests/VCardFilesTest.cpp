// vCard files as other address books write them: Google and Apple 3.0 (groups, custom labels,
// folded photos, company cards), 4.0 (tel: scheme), Outlook 2.1 (CHARSET, quoted-printable,
// photos indented), values without CHARSET, every line end, byte-order marks, UTF-16, a cut
// last card, big files; the entries made and what the import says.
#include "mailtools/AddressBook.h"
#include "mailtools/AddressExchange.h"

#include "core/CodePage.h"
#include "core/StringTable.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vcardfiles {

namespace fs = std::filesystem;

// CP932 of Yamada; Taro; "Yamada Taro"; Tokyo (Outlook writes its cards in the code page).
const std::string kYamadaSjis = "\x8E\x52\x93\x63";
const std::string kTaroSjis = "\x91\xBE\x98\x59";

class VCardFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mailtools::AddAddressExchangeStrings(CStringTable::Current());
        std::string tmpl = (fs::path(::testing::TempDir()) / "vx_vcard_files_XXXXXX").string();
        ASSERT_TRUE(mkdtemp(tmpl.data()));
        m_dir = tmpl;
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const fs::path p = m_dir / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    fs::path m_dir;
};

// glibc's own conversion of UTF-8 text into another encoding, for the fixtures.
std::string Encode(const std::string& utf8, const char* to)
{
    iconv_t cd = iconv_open(to, "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string out(utf8.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size(), outLeft = out.size();
    char* dst = out.data();
    EXPECT_NE(iconv(cd, &in, &inLeft, &dst, &outLeft), size_t(-1));
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

std::string Lines(const std::string& crlf, const char* eol)
{
    std::string out;
    for (size_t pos = 0; pos < crlf.size();) {
        const size_t end = crlf.find("\r\n", pos);
        out += crlf.substr(pos, end - pos) + eol;
        pos = end + 2;
    }
    return out;
}

// A base64 photo of n bytes, folded as Apple folds it (75 columns, a blank before each).
std::string ApplePhoto(size_t n)
{
    std::string line = "PHOTO;ENCODING=b;TYPE=JPEG:";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        if (line.size() == 75) {
            out += line + "\r\n";
            line = " ";
        }
        line += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[i % 64];
    }
    return out + line + "\r\n";
}

// As Google Contacts exports: 3.0, its custom labels as groups, several numbers and mails.
const std::string kGoogle =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:John Doe\r\nN:Doe;John;;;\r\n"
    "EMAIL;TYPE=INTERNET;TYPE=HOME:john@example.com\r\nEMAIL;TYPE=INTERNET;TYPE=WORK:jdoe@work.example.com\r\n"
    "TEL;TYPE=CELL:+1 555-0100\r\nitem1.TEL:+1 555-0199\r\nitem1.X-ABLabel:Pager\r\n"
    "ADR;TYPE=HOME:;;1 Main St;Springfield;;12345;US\r\nNOTE:Met at the fair\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Hanako Suzuki\r\nN:Suzuki;Hanako;;;\r\n"
    "item1.EMAIL;TYPE=INTERNET:hanako@example.jp\r\nitem1.X-ABLabel:Club\r\n"
    "item2.TEL:090-1234-5678\r\nitem2.X-ABLabel:Custom\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:山田 太郎\r\nN:山田;太郎;;;\r\nitem1.EMAIL;TYPE=INTERNET:taro@example.jp\r\n"
    "item1.X-ABLabel:\r\nEND:VCARD\r\n";

// As Apple Contacts exports: labelled values in groups, a company card with N of separators
// only, and a photo folded over many lines.
const std::string kApple =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Apple Inc.//macOS 13.4//EN\r\nN:;;;;\r\nFN:Acme Inc.\r\n"
    "ORG:Acme Inc.;\r\nitem1.EMAIL;type=INTERNET;type=pref:info@acme.example\r\nitem1.X-ABLabel:_$!<Other>!$_\r\n"
    "TEL;type=WORK;type=VOICE;type=pref:03-5555-0000\r\n" + ApplePhoto(3000) + "X-ABShowAs:COMPANY\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Apple Inc.//iPhone OS 17.1//EN\r\nN:;;;;\r\nFN:\r\n"
    "item1.TEL;type=pref:+81 90 0000 1111\r\nitem1.X-ABLabel:_$!<Mobile>!$_\r\nEND:VCARD\r\n";

// As Outlook exports: 2.1 in the code page with its CHARSET, a quoted-printable label, and a
// photo of lines indented by two blanks, ended by an empty line.
const std::string kOutlook =
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN;LANGUAGE=ja;CHARSET=shift_jis:" + kYamadaSjis + ";" + kTaroSjis + "\r\n"
    "FN;CHARSET=shift_jis:" + kYamadaSjis + " " + kTaroSjis + "\r\nTEL;CELL;VOICE:090-1111-2222\r\n"
    "TEL;HOME;VOICE:03-1111-2222\r\n"
    "LABEL;HOME;ENCODING=QUOTED-PRINTABLE;CHARSET=shift_jis:=93=8C=8B=9E=0D=0A=\r\n1-1\r\n"
    "EMAIL;PREF;INTERNET:taro@example.jp\r\nPHOTO;TYPE=JPEG;ENCODING=BASE64:\r\n  /9j/4AAQSkZJRgABAQEAYABgAAD\r\n"
    "  2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8UHRofHh0aHBwgJC4nICIsIxwcKDcp\r\n\r\n"
    "REV:20240101T000000Z\r\nEND:VCARD\r\n";

struct EntryRow {
    std::string name, tel, email;
};

struct FileRow {
    const char* what;
    std::string bytes;
    std::vector<EntryRow> entries;
    std::string told;  // the import report
    std::string notice = {};  // characters replaced
};

const std::string kGoogleTold =
    "1 card holds values an entry cannot hold, which were left out:\n"
    "Doe;John;;;: a second number, a second e-mail address, an address, a note";
const std::vector<EntryRow> kGoogleEntries = {{"Doe;John;;;", "+1 555-0100", "john@example.com"},
                                              {"Suzuki;Hanako;;;", "090-1234-5678", "hanako@example.jp"},
                                              {kYamadaSjis + ";" + kTaroSjis + ";;;", "", "taro@example.jp"}};

std::vector<FileRow> FileRows()
{
    const std::string googleLast = kGoogle.substr(0, kGoogle.rfind("END:VCARD"));
    std::vector<FileRow> rows = {
        {"google, CR LF", kGoogle, kGoogleEntries, kGoogleTold},
        {"google, LF", Lines(kGoogle, "\n"), kGoogleEntries, kGoogleTold},
        {"google, CR only", Lines(kGoogle, "\r"), kGoogleEntries, kGoogleTold},
        {"google, UTF-8 byte-order mark", "\xEF\xBB\xBF" + kGoogle, kGoogleEntries, kGoogleTold},
        {"google, UTF-16LE with a byte-order mark", Encode(kGoogle, "UTF-16"), kGoogleEntries, kGoogleTold},
        {"google, UTF-16BE with a byte-order mark", "\xFE\xFF" + Encode(kGoogle, "UTF-16BE"), kGoogleEntries,
         kGoogleTold},
        {"google, UTF-16LE without a byte-order mark", Encode(Lines(kGoogle, "\n"), "UTF-16LE"), kGoogleEntries,
         kGoogleTold},
        {"google, the last card cut", googleLast,
         {kGoogleEntries[0], kGoogleEntries[1]},
         "The file ends inside its last card (山田;太郎;;;), which was not added.\n\n" + kGoogleTold},
        {"google, cut inside a value line", googleLast.substr(0, googleLast.size() - 40),
         {kGoogleEntries[0], kGoogleEntries[1]},
         "The file ends inside its last card (山田;太郎;;;), which was not added.\n\n" + kGoogleTold},
        // A cut file with another joined after it: the card cut is told by name, not as the file's end.
        {"a cut card, then another file", googleLast + kApple,
         {kGoogleEntries[0], kGoogleEntries[1], {"Acme Inc.", "03-5555-0000", "info@acme.example"}},
         "1 card has neither a name nor an e-mail address, and was not added.\n\n"
         "1 card has no END:VCARD before the next card, and was not added:\n山田;太郎;;;: no END:VCARD\n\n" +
             kGoogleTold},
        {"apple: groups, company card, photo", kApple,
         {{"Acme Inc.", "03-5555-0000", "info@acme.example"}},
         "1 card has neither a name nor an e-mail address, and was not added."},
        {"outlook 2.1 in the code page", kOutlook,
         {{kYamadaSjis + ";" + kTaroSjis, "090-1111-2222", "taro@example.jp"}},
         "1 card holds values an entry cannot hold, which were left out:\n山田;太郎: a second number"},
        {"outlook 2.1 utf-8 quoted-printable",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=utf-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen\r\n"
         "EMAIL;PREF;INTERNET:j@example.de\r\nEND:VCARD\r\n",
         {{"Muller;Jurgen", "", "j@example.de"}}, "", "2 characters that cannot be stored were replaced:\nMuller;Jurgen: 2"},
        // Values without CHARSET: read as mail reads unlabelled text, stored as code-page text.
        {"2.1 utf-8 without CHARSET",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Müller;Jürgen\r\nEMAIL:j@example.de\r\nEND:VCARD\r\n",
         {{"Muller;Jurgen", "", "j@example.de"}}, "", "2 characters that cannot be stored were replaced:\nMuller;Jurgen: 2"},
        {"2.1 utf-8 Japanese without CHARSET",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:山田;太郎\r\nEMAIL:taro@example.jp\r\nEND:VCARD\r\n",
         {{kYamadaSjis + ";" + kTaroSjis, "", "taro@example.jp"}}, ""},
        {"2.1 code page without CHARSET",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:" + kYamadaSjis + ";" + kTaroSjis + "\r\nEMAIL:taro@example.jp\r\nEND:VCARD\r\n",
         {{kYamadaSjis + ";" + kTaroSjis, "", "taro@example.jp"}}, ""},
        {"2.1 windows-1252 quoted-printable without CHARSET",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrgen\r\nEMAIL:j@example.de\r\nEND:VCARD\r\n",
         {{"Muller;Jurgen", "", "j@example.de"}}, "", "2 characters that cannot be stored were replaced:\nMuller;Jurgen: 2"},
        {"2.1 latin-1 and windows-1252 without CHARSET",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Stra\xDF" "e;Se\xF1orita\r\nEMAIL:s@example.es\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:\xC4rger \x96 It\x92s done\r\nEMAIL:a@example.de\r\nEND:VCARD\r\n",
         {{"Strasse;Senorita", "", "s@example.es"}, {"Arger - It\x81\x66s done", "", "a@example.de"}}, "",
         "4 characters that cannot be stored were replaced:\nStrasse;Senorita: 2\nArger - It’s done: 2"},
        // 3.0 and 4.0: a line break in a name, the tel: scheme.
        {"3.0 \\n in a name", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:;;;;\r\nFN:First\\nSecond\r\nTEL:1\r\nEND:VCARD\r\n",
         {{"First\r\nSecond", "1", ""}}, ""},
        {"4.0 tel: scheme",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Taro\r\nTEL;VALUE=uri;TYPE=\"cell,voice\":tel:+81-90-1111-2222\r\n"
         "EMAIL:taro@example.jp\r\nEND:VCARD\r\n",
         {{"Taro", "+81-90-1111-2222", "taro@example.jp"}}, ""},
        {"N of separators and blanks, no FN, an e-mail",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nN: ; ;;;\r\nEMAIL:x@example.com\r\nEND:VCARD\r\n",
         {{"x@example.com", "", "x@example.com"}}, ""},
        // An e-mail address whose plain form is another mailbox is left out and named.
        {"e-mail the code page cannot hold",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=UTF-8:Jürgen\r\nTEL:0301\r\nEMAIL;CHARSET=UTF-8:jürgen@x.jp\r\nEND:VCARD\r\n",
         {{"Jurgen", "0301", ""}}, "E-mail addresses the code page cannot hold were left out:\nJurgen: jürgen@x.jp",
         "1 character that cannot be stored was replaced:\nJurgen: 1"},
        {"e-mail the code page cannot hold, no name",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:jürgen@x.jp\r\nEND:VCARD\r\n", {},
         "1 card has neither a name nor an e-mail address, and was not added.\n\n"
         "E-mail addresses the code page cannot hold were left out:\njürgen@x.jp: jürgen@x.jp"},
    };
    return rows;
}

std::vector<EntryRow> Entries(const CAddressBook& book)
{
    std::vector<EntryRow> out;
    for (int i = 0; i < book.GetCount(); ++i)
        out.push_back({book.GetAt(i)->GetName(), book.GetAt(i)->GetTel(), book.GetAt(i)->GetEmail()});
    return out;
}

bool operator==(const EntryRow& a, const EntryRow& b)
{
    return a.name == b.name && a.tel == b.tel && a.email == b.email;
}

void PrintTo(const EntryRow& e, std::ostream* os)
{
    *os << "{" << cp932::ToUtf8(e.name) << " | " << e.tel << " | " << e.email << "}";
}

TEST_F(VCardFilesTest, FilesAsOtherAddressBooksWriteThem)
{
    for (const FileRow& r : FileRows()) {
        CAddressBook book;
        ASSERT_TRUE(book.ImportVCard(Write("in.vcf", r.bytes))) << r.what;
        EXPECT_EQ(Entries(book), r.entries) << r.what;
        EXPECT_EQ(book.GetVCardReport().Text(), r.told) << r.what;
        EXPECT_EQ(book.GetImportNotice().Text().toStdString(), r.notice) << r.what;
        EXPECT_EQ(book.GetVCardReport().added, r.entries.size()) << r.what;

        // The same bytes handed over one at a time read the same cards.
        std::vector<std::string> whole, pieces;
        const auto keep = [](std::vector<std::string>& to) {
            return [&to](const mailtools::VCardValues& v) {
                to.push_back(v.n + "|" + v.fn + "|" + v.tel + "|" + v.email + "|" + std::to_string(v.cut) +
                             std::to_string(v.unended));
            };
        };
        mailtools::ReadVCard21(r.bytes, keep(whole));
        mailtools::CVCardReader reader(keep(pieces));
        for (const char c : r.bytes)
            reader.Feed(std::string_view(&c, 1));
        reader.Finish();
        EXPECT_EQ(pieces, whole) << r.what;
    }
}

// Nothing added: the report says why; a card the address book refuses as a duplicate is not
// counted as imported, and its replaced characters are not told.
TEST_F(VCardFilesTest, NothingAddedSaysWhy)
{
    const std::string path = Write("twice.vcf", FileRows()[12].bytes + kGoogle);
    CAddressBook book;
    ASSERT_TRUE(book.ImportVCard(path));
    EXPECT_EQ(book.GetVCardReport().added, 4u);
    EXPECT_FALSE(book.GetVCardReport().NoneAdded());
    ASSERT_TRUE(book.ImportVCard(path));
    EXPECT_EQ(book.GetCount(), 4);
    EXPECT_TRUE(book.GetVCardReport().NoneAdded());
    EXPECT_EQ(book.GetVCardReport().Text(), "4 cards are already in the address book.");
    EXPECT_TRUE(book.GetImportNotice().Empty());

    ASSERT_TRUE(book.ImportVCard(Write("empty.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nTEL:1\r\nEND:VCARD\r\n")));
    EXPECT_TRUE(book.GetVCardReport().NoneAdded());
    EXPECT_EQ(book.GetVCardReport().Text(), "1 card has neither a name nor an e-mail address, and was not added.");
}

// Photos are passed over whatever their size: 130 cards with 100 KB photos (13 MB), and a card
// whose photo is one unfolded line of 17 MiB, all come in; a kept value over the line limit is
// left out and told.
TEST_F(VCardFilesTest, BigFilesComeInWhole)
{
    std::string text;
    for (int i = 0; i < 130; ++i)
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Card;" + std::to_string(i) + ";;;\r\nFN:x\r\n" + ApplePhoto(100000) +
                "item1.EMAIL;type=INTERNET:c" + std::to_string(i) + "@example.com\r\nEND:VCARD\r\n";
    text += "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Long Photo\r\nPHOTO;ENCODING=BASE64;TYPE=JPEG:" +
            std::string(17u << 20, 'A') + "\r\n\r\nTEL:0300\r\nEND:VCARD\r\n";
    text += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Long Note\r\nMEMO:" + std::string(mailtools::kMaxVCardLineBytes, 'm') +
            "\r\nTEL:0400\r\nEND:VCARD\r\n";
    CAddressBook book;
    ASSERT_TRUE(book.ImportVCard(Write("big.vcf", text)));
    ASSERT_EQ(book.GetCount(), 132);
    EXPECT_EQ(book.GetAt(0)->GetName(), "Card;0;;;");
    EXPECT_EQ(book.GetAt(129)->GetEmail(), "c129@example.com");
    EXPECT_EQ(Entries(book)[130], (EntryRow{"Long Photo", "0300", ""}));
    EXPECT_EQ(Entries(book)[131], (EntryRow{"Long Note", "0400", ""}));
    EXPECT_EQ(book.GetVCardReport().Text(),
              "1 card holds values an entry cannot hold, which were left out:\nLong Note: a value over 64 KiB");
}

// What a 2.1 value without CHARSET becomes is code-page text: the export's
// CHARSET=SHIFT_JIS cards read back by python3-vobject as the names were typed.
TEST_F(VCardFilesTest, ValuesWithoutCharsetExportAsCodePageText)
{
    CAddressBook book;
    ASSERT_TRUE(book.ImportVCard(Write("in.vcf",
                                       "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:山田\\;太郎\r\nEMAIL:t@example.jp\r\nEND:VCARD\r\n"
                                       "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:M\xFCller\r\nEMAIL:m@example.de\r\nEND:VCARD\r\n")));
    const std::string out = (m_dir / "out.vcf").string();
    ASSERT_TRUE(book.ExportVCard(out));
    const std::string script = (m_dir / "read.py").string();
    std::ofstream(script) << "import sys, vobject\n"
                             "text = open(sys.argv[1], 'rb').read().decode('shift_jis')\n"
                             "for c in vobject.readComponents(text):\n"
                             "    sys.stdout.buffer.write((c.fn.value + '\\n').encode('utf-8'))\n";
    FILE* pipe = popen(("/usr/bin/python3 " + script + " " + out + " 2>&1").c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string read;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, pipe))
        read.append(buf, n);
    EXPECT_EQ(pclose(pipe), 0) << read;
    EXPECT_EQ(read, "山田;太郎\nMuller\n");
}

} // namespace vcardfiles
