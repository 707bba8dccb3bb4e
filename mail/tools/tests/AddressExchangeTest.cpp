// The address book's exchange: vCard 2.1 files (reader rules, decoded values, writer) and the
// desktop address book over hand-written contact cards; exports read back by python3-vobject.
#include "mailtools/AddressBook.h"
#include "mailtools/AddressExchange.h"
#include "mailtools/PhoneBookServer.h"
#include "mailtools/WabLoader.h"

#include "core/CodePage.h"
#include "core/Profile.h"
#include "core/StringTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// CP932 and UTF-8 of the same name (Yamada Taro).
const std::string kYamadaSjis = "\x8E\x52\x93\x63\x91\xBE\x98\x59";
// Three bytes a character, so the first six bytes are the family name alone; the gammu test cuts
// it out with substr(0, 6).
const std::string kYamadaUtf8 = "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E";
// Katakana "so" and kanji "hyou": CP932 double-byte characters whose second byte is 0x5C, the
// byte of a backslash.
const std::string kSoHyouSjis = "\x83\x5C\x95\x5C";
// No byte here is 0x5C: the clash with the backslash exists only in the CP932 form, which is why
// the tests run both.
const std::string kSoHyouUtf8 = "\xE3\x82\xBD\xE8\xA1\xA8";

// Each test works in its own temporary directory with XDG_DATA_HOME pointing into it, so the
// desktop address book and the Outlook store are found below m_dir/data and the user's own data is
// left alone. The variable belongs to the whole process, so two of these tests cannot run at once
// in threads of one process.
class AddressExchangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mailtools::AddAddressExchangeStrings(CStringTable::Current());
        std::string tmpl = (fs::path(::testing::TempDir()) / "vx_addr_exchange_XXXXXX").string();
        // mkdtemp replaces the X's in the buffer it is given, so it needs writable storage, and
        // tmpl holds the real name only after the call.
        ASSERT_TRUE(mkdtemp(tmpl.data()));
        m_dir = tmpl;
        const char* old = std::getenv("XDG_DATA_HOME");
        // Copied before setenv below, because the pointer from getenv may no longer be valid once
        // the environment changes.
        m_oldData = old ? old : "";
        // Kept beside the text, since an empty m_oldData alone could mean either unset or set to
        // nothing.
        m_hadData = old != nullptr;
        setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
    }
    void TearDown() override
    {
        // The environment outlives the fixture; a variable that was unset must be unset again, not
        // left empty.
        if (m_hadData)
            setenv("XDG_DATA_HOME", m_oldData.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        fs::remove_all(m_dir);
    }
    // Writes the bytes to a file below m_dir, making the folders in the name and replacing an
    // earlier file of that name. Binary mode keeps CRLF and CP932 bytes as given, and the
    // temporary stream is closed at the end of its statement, so the file is complete when the
    // path is returned.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const fs::path p = m_dir / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    // Gives the bytes unchanged, so line ends can be compared; a file that cannot be opened reads
    // as an empty string.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Runs python3 on a script; its standard output, failing the test on a non-zero exit.
    std::string Python(const std::string& script, const std::string& arg)
    {
        const std::string path = Write("check.py", script);
        // The argument goes through the shell as it stands: several arguments can be passed in one
        // string, and a caller whose path has blanks must quote it. Error output is merged in, so
        // a traceback shows in the failure message, but a mere warning would also end up in the
        // text the tests compare.
        FILE* pipe = popen(("/usr/bin/python3 " + path + " " + arg + " 2>&1").c_str(), "r");
        EXPECT_TRUE(pipe);
        std::string out;
        char buf[512];
        // Read to the end before pclose, or a script with much output could block on a full pipe
        // while we wait for it.
        while (size_t n = fread(buf, 1, sizeof buf, pipe))
            out.append(buf, n);
        // pclose waits for the shell and returns its wait status, which is 0 only after a normal
        // exit with code 0.
        EXPECT_EQ(pclose(pipe), 0) << out;
        return out;
    }
    // The folder used when no profile names another one; it follows from the XDG_DATA_HOME set in
    // SetUp.
    std::string WabFolder() const { return (m_dir / "data" / "Velantrix" / "AddressBook").string(); }

    fs::path m_dir;
    std::string m_oldData;
    bool m_hadData = false;
};

// What one entry should hold, in the book's own encoding: the expected names are CP932 bytes, not
// UTF-8.
struct ExchangeRow {
    std::string name, tel, email, memo;
};

// Compares the book with the rows in order, so a changed import order fails as well. The ASSERT on
// the count leaves only this function, before an index could run past the shorter list; the
// calling test goes on.
void ExpectEntries(const CAddressBook& book, const std::vector<ExchangeRow>& rows)
{
    ASSERT_EQ(book.GetCount(), int(rows.size()));
    for (int i = 0; i < book.GetCount(); ++i) {
        EXPECT_EQ(book.GetAt(i)->GetName(), rows[size_t(i)].name) << i;
        EXPECT_EQ(book.GetAt(i)->GetTel(), rows[size_t(i)].tel) << i;
        EXPECT_EQ(book.GetAt(i)->GetEmail(), rows[size_t(i)].email) << i;
        EXPECT_EQ(book.GetAt(i)->GetMemo(), rows[size_t(i)].memo) << i;
    }
}

TEST_F(AddressExchangeTest, VCardReaderRules)
{
    // Five cards and some stray lines give four entries. In the first card N is taken although FN
    // follows, with its semicolons kept, and the first number, 111, wins over 999. The second card
    // has lower-case keywords and bare LF line ends. The third has only a number and is dropped
    // without failing the import.
    const std::string text =
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;John;;;\r\nFN:John Doe\r\nTEL;TYPE=HOME:111\r\nTEL;CELL:999\r\n"
        "EMAIL;PREF;INTERNET:john@example.com\r\nMEMO:ignored\r\nEND:VCARD\r\n"
        "\r\n"
        "begin:vcard\nFN:Only Fn\nemail:fn@example.com\nend:vcard\n"
        "BEGIN:VCARD\r\nTEL:222\r\nEND:VCARD\r\n"                        // neither name nor e-mail
        "BEGIN:VCARD\r\nEMAIL:solo@example.com\r\nEND:VCARD\r\n"         // e-mail becomes the name
        "FN:Outside a card\r\nEND:VCARD\r\n"                              // values outside: nothing
        "BEGIN:VCARD\r\nFN:Third\r\nTEL:333\r\nEND:VCARD\r\n";
    CAddressBook book;
    ASSERT_TRUE(book.ImportVCard(Write("rules.vcf", text)));
    // The memo is the import's fixed mark "vCard"; the MEMO line of the first card does not reach
    // the book.
    ExpectEntries(book, {{"Doe;John;;;", "111", "john@example.com", "vCard"},
                         {"Only Fn", "", "fn@example.com", "vCard"},
                         {"solo@example.com", "", "solo@example.com", "vCard"},
                         {"Third", "333", "", "vCard"}});
    // The stray FN and END between these two cards use up no sequence number.
    EXPECT_EQ(book.GetAt(3)->GetSeqNo(), book.GetAt(2)->GetSeqNo() + 1);
    EXPECT_FALSE(book.ImportVCard((m_dir / "missing.vcf").string()));
    // A number alone is not enough for an entry: with name and e-mail both empty the call refuses
    // it, the same rule that dropped the card with 222.
    EXPECT_FALSE(book.AddVCardEntry("", "123", "", "m"));
}

TEST_F(AddressExchangeTest, VCardValuesAreDecoded)
{
    struct Row {
        const char* what;
        // One property with its own line ends, so that a row can spread it over folded or
        // soft-broken lines.
        std::string line;
        std::string name;
        const char* notice = "";  // the import's notice of replaced characters
    };
    // Some rows traced: "=3D" decodes to "=", so A=3DB becomes A=B. In the folded row one blank
    // goes from each continued line, so "Lo", "ng" and " Name" join to "Long Name". An escaped
    // semicolon, comma or backslash loses its backslash, while a backslash before n stays with its
    // n. The euro sign grows to three letters but counts as one replaced character, so accent,
    // dash and euro make 3.
    const Row rows[] = {
        {"utf-8 quoted-printable with a soft break",
         "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=B1=B1=E7=94=B0=\r\n=E5=A4=AA=E9=83=8E\r\n", kYamadaSjis},
        {"bare QUOTED-PRINTABLE parameter", "FN;QUOTED-PRINTABLE:A=3DB\r\n", "A=B"},
        {"plain utf-8", "FN;CHARSET=UTF-8:" + kYamadaUtf8 + "\r\n", kYamadaSjis},
        {"shift_jis taken as it stands", "FN;CHARSET=SHIFT_JIS:" + kYamadaSjis + "\r\n", kYamadaSjis},
        {"no charset taken as it stands", "FN:" + kYamadaSjis + "\r\n", kYamadaSjis},
        {"another charset through iconv", "FN;CHARSET=EUC-JP:\xBB\xB3\xC5\xC4\r\n", "\x8E\x52\x93\x63"},
        {"folded line joined, one blank dropped", "FN:Lo\r\n ng\r\n\t Name\r\n", "Long Name"},
        {"escaped text", "FN:Semi\\;Colon\\,Comma\\\\Back\\n\r\n", "Semi;Colon,Comma\\Back\\n"},
        {"escapes after utf-8 double-byte characters", "FN;CHARSET=UTF-8:" + kSoHyouUtf8 + "\\;\\\\\r\n",
         kSoHyouSjis + ";\\"},
        {"a double-byte 0x5C before ';' escapes nothing", "FN:" + kSoHyouSjis + ";x\r\n", kSoHyouSjis + ";x"},
        {"utf-8 accents lose them", "FN;CHARSET=UTF-8:Jürgen Müller\r\n", "Jurgen Muller",
         "2 characters that cannot be stored were replaced:\nJurgen Muller: 2"},
        {"quoted-printable utf-8 dash and euro", "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Caf=C3=A9 =E2=80=93 10 =E2=82=AC\r\n",
         "Cafe - 10 EUR", "3 characters that cannot be stored were replaced:\nCafe - 10 EUR: 3"},
        {"latin-1 through iconv", "FN;CHARSET=ISO-8859-1:Zo\xEB\r\n", "Zoe",
         "1 character that cannot be stored was replaced:\nZoe: 1"},
        {"no plain form", "FN;CHARSET=UTF-8:" + kYamadaUtf8 + " 😀\r\n", kYamadaSjis + " ?",
         "1 character that cannot be stored was replaced:\n山田太郎 ?: 1"},
    };
    for (const Row& r : rows) {
        // A new book for each row, so the count of 1 and the notice belong to this row alone.
        CAddressBook book;
        // The EMAIL line directly follows the tested value: a reader that joined one line too many
        // would swallow it, and the e-mail check below would fail.
        ASSERT_TRUE(book.ImportVCard(Write("dec.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\n" + r.line +
                                                         "EMAIL:a@example.com\r\nEND:VCARD\r\n")));
        ASSERT_EQ(book.GetCount(), 1) << r.what;
        EXPECT_EQ(book.GetAt(0)->GetName(), r.name) << r.what;
        EXPECT_EQ(book.GetAt(0)->GetEmail(), "a@example.com") << r.what;
        // The notice is compared as UTF-8 while the name above is CP932, so the same name appears
        // in two encodings in the last row.
        EXPECT_EQ(book.GetImportNotice().Text().toStdString(), r.notice) << r.what;
    }
}

// vCard 3.0 and 4.0 are UTF-8 by their standards, with or without CHARSET; a charset the
// reader does not know is told in the notice, never taken as it stands.
TEST_F(AddressExchangeTest, VCard3And4ValuesAreUtf8)
{
    // An ordinary address book's 3.0 card, written by vobject.
    auto vobject = [&](const std::string& family, const std::string& given) {
        // The names are put in single quotes for the shell, so they must not contain one. The
        // script writes encoded bytes to stdout.buffer, which keeps the result UTF-8 whatever the
        // locale.
        return Python("import sys, vobject\n"
                      "c = vobject.vCard()\n"
                      "c.add('n').value = vobject.vcard.Name(family=sys.argv[1], given=sys.argv[2])\n"
                      "c.add('fn').value = sys.argv[1] + ' ' + sys.argv[2]\n"
                      "c.add('email').value = 'a@example.com'\n"
                      "sys.stdout.buffer.write(c.serialize().encode('utf-8'))\n",
                      "'" + family + "' '" + given + "'");
    };
    struct Row {
        const char* what;
        // A whole card here, unlike the single line of the test above, because the place and value
        // of VERSION are part of what is tested.
        std::string card;
        std::string name;
        const char* notice;
    };
    // Ends a card and gives it an e-mail address; the rows add their VERSION and name lines in
    // front.
    const std::string tail = "EMAIL:a@example.com\r\nEND:VCARD\r\n";
    // Only characters of the value that is kept are counted: vobject writes the two accents in
    // both N and FN, yet the notice says 2, and the accents in NOTE and MEMO add nothing. With
    // VERSION after N, the value can only be decoded once the version is known. A CHARSET given in
    // a 3.0 card wins over the UTF-8 rule. With an unknown charset, or a byte that does not fit
    // its charset, the ASCII part "Zo" stays and the odd byte becomes "?".
    const Row rows[] = {
        {"3.0 by vobject, accents (N and FN): N taken, N counted", vobject("Müller", "Jürgen"), "Muller;Jurgen;;;",
         "2 characters that cannot be stored were replaced:\nMuller;Jurgen;;;: 2"},
        {"FN taken without N, a note not kept",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Jürgen Müller\r\nNOTE:Zoë\r\nMEMO:Zoë\r\nEMAIL:a@example.com\r\nEND:VCARD\r\n",
         "Jurgen Muller", "2 characters that cannot be stored were replaced:\nJurgen Muller: 2"},
        {"3.0 by vobject, Japanese", vobject("山田", "太郎"), "\x8E\x52\x93\x63;\x91\xBE\x98\x59;;;", ""},
        {"4.0", "BEGIN:VCARD\r\nVERSION:4.0\r\nN:山田;太郎;;;\r\nFN:山田 太郎\r\n" + tail,
         "\x8E\x52\x93\x63;\x91\xBE\x98\x59;;;", ""},
        {"3.0, VERSION after the values", "BEGIN:VCARD\r\nN:Müller;Jürgen;;;\r\nVERSION:3.0\r\n" + tail,
         "Muller;Jurgen;;;", "2 characters that cannot be stored were replaced:\nMuller;Jurgen;;;: 2"},
        {"3.0 with a CHARSET", "BEGIN:VCARD\r\nVERSION:3.0\r\nN;CHARSET=SHIFT_JIS:" + kYamadaSjis + "\r\n" + tail,
         kYamadaSjis, ""},
        {"2.1 without CHARSET stays the code page", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:" + kYamadaSjis + "\r\n" + tail,
         kYamadaSjis, ""},
        {"unknown charset", "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=X-NO-SUCH:Zo\xEB\r\n" + tail, "Zo?",
         "1 character that cannot be stored was replaced:\nZo?: 1"},
        {"bytes not of their charset", "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=EUC-JP:Zo\xEB\r\n" + tail, "Zo?",
         "1 character that cannot be stored was replaced:\nZo?: 1"},
    };
    for (const Row& r : rows) {
        CAddressBook book;
        ASSERT_TRUE(book.ImportVCard(Write("v3.vcf", r.card))) << r.what;
        ASSERT_EQ(book.GetCount(), 1) << r.what;
        EXPECT_EQ(book.GetAt(0)->GetName(), r.name) << r.what;
        EXPECT_EQ(book.GetImportNotice().Text().toStdString(), r.notice) << r.what;
        // The export writes the code page's bytes under its label.
        const std::string out = (m_dir / "v3out.vcf").string();
        ASSERT_TRUE(book.ExportVCard(out));
        // The stored name goes out as one escaped FN value, so the semicolons between the parts of
        // N get a backslash: Muller;Jurgen;;; is written as Muller\;Jurgen\;\;\; here.
        EXPECT_NE(Read(out).find("FN;CHARSET=SHIFT_JIS:" + mailtools::EscapeVCardText(r.name) + "\r\n"),
                  std::string::npos)
            << r.what;
    }
}

TEST_F(AddressExchangeTest, VCardExportReadsBack)
{
    CAddressBook book;
    // The six entries cover a full one, each kind of missing field, line breaks and escaped
    // characters; their order fixes the indexes and the expected output further down.
    book.AddNew(kYamadaSjis, "090-1", "taro@example.jp", "memo");
    book.AddNew("Mail Only", "", "m@example.com", "");
    book.AddNew("Nothing", "", "", "");
    book.AddNew("Two\r\nLines", "03-9", "", "line1\nline2");
    // Text values with the characters a vCard escapes; a double-byte 0x5C is no backslash.
    book.AddNew("Semi;Colon,Comma\\Back", "", "s@example.com", "a;b,c\\d");
    book.AddNew(kSoHyouSjis + ";" + kSoHyouSjis, "", "j@example.jp", kSoHyouSjis + "\\");
    const std::string path = (m_dir / "out.vcf").string();
    ASSERT_TRUE(book.ExportVCard(path));
    const std::string bytes = Read(path);
    // One full card and the start of the next: this pins the order FN, EMAIL, TEL, MEMO, the CRLF
    // line ends and the blank line between cards. The bytes after it are checked by search only.
    const std::string first = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=SHIFT_JIS:" + kYamadaSjis +
                              "\r\nEMAIL;PREF;INTERNET:taro@example.jp\r\nTEL;TYPE=HOME:090-1\r\n"
                              "MEMO;CHARSET=SHIFT_JIS:memo\r\nEND:VCARD\r\n\r\nBEGIN:VCARD\r\n";
    EXPECT_EQ(bytes.substr(0, first.size()), first);
    // A bare line break would end the property, so this value switches to quoted-printable, where
    // CR LF is written =0D=0A.
    EXPECT_NE(bytes.find("FN;CHARSET=SHIFT_JIS;ENCODING=QUOTED-PRINTABLE:Two=0D=0ALines\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("FN;CHARSET=SHIFT_JIS:Semi\\;Colon\\,Comma\\\\Back\r\n"), std::string::npos);
    // The last byte of the second character is 0x5C and must stay single; only the real semicolon
    // after it gets a backslash. A writer going byte by byte would double the 0x5C and damage the
    // character.
    EXPECT_NE(bytes.find("FN;CHARSET=SHIFT_JIS:" + kSoHyouSjis + "\\;" + kSoHyouSjis + "\r\n"), std::string::npos);

    // Reading our own export adds only the entry with neither telephone nor e-mail.
    CAddressBook again = book;
    // The copy starts with the six entries, five cards are recognised as present and one is added,
    // which makes 7 and puts the new entry at index 6.
    ASSERT_TRUE(again.ImportVCard(path));
    ASSERT_EQ(again.GetCount(), 7);
    EXPECT_EQ(again.GetAt(6)->GetName(), "Nothing");
    // A fresh book gets every card whole, the line break included.
    CAddressBook fresh;
    ASSERT_TRUE(fresh.ImportVCard(path));
    // Here the names are whole again, with semicolon, comma and backslash unescaped, while every
    // memo is the import's mark and not the exported text.
    ExpectEntries(fresh, {{kYamadaSjis, "090-1", "taro@example.jp", "vCard"},
                          {"Mail Only", "", "m@example.com", "vCard"},
                          {"Nothing", "", "", "vCard"},
                          {"Two\r\nLines", "03-9", "", "vCard"},
                          {"Semi;Colon,Comma\\Back", "", "s@example.com", "vCard"},
                          {kSoHyouSjis + ";" + kSoHyouSjis, "", "j@example.jp", "vCard"}});
    // The memos (the book keeps its own) come back whole from the reader.
    std::vector<std::string> memos;
    // The reader is called directly, on the bytes instead of a path, because the book replaces the
    // memo. It calls back once a card, also for cards without a memo, so the list has six items
    // with two empty ones.
    mailtools::ReadVCard21(bytes, [&memos](const mailtools::VCardValues& v) { memos.push_back(v.memo); });
    EXPECT_EQ(memos, (std::vector<std::string>{"memo", "", "", "line1\nline2", "a;b,c\\d", kSoHyouSjis + "\\"}));

    // A second opinion from a parser that is not ours: the file is decoded as CP932, the code page
    // its labels name, and printed as UTF-8. A property the card lacks prints as nothing, so an
    // empty column means that the writer left it out or wrote it empty.
    const std::string out = Python(
        "import sys, vobject\n"
        "text = open(sys.argv[1], 'rb').read().decode('cp932')\n"
        "for c in vobject.readComponents(text):\n"
        "    get = lambda k: c.contents[k][0].value if k in c.contents else ''\n"
        "    sys.stdout.buffer.write(('%s|%s|%s|%s\\n' % (get('fn'), get('email'), get('tel'), get('memo'))).encode('utf-8'))\n",
        path);
    // The columns are name, e-mail, telephone, memo, so e-mail comes before the number here, the
    // reverse of ExchangeRow.
    EXPECT_EQ(out, kYamadaUtf8 + "|taro@example.jp|090-1|memo\nMail Only|m@example.com||\nNothing|||\n"
                   "Two\r\nLines||03-9|line1\nline2\n"
                   "Semi;Colon,Comma\\Back|s@example.com||a;b,c\\d\n" +
                   kSoHyouUtf8 + ";" + kSoHyouUtf8 + "|j@example.jp||" + kSoHyouUtf8 + "\\\n");
}

// Wraps property lines in a 3.0 card, which makes their text UTF-8 without a CHARSET. Each line of
// the body must bring its own CRLF, or END would run into the last value.
std::string Card(const std::string& body)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + body + "END:VCARD\r\n";
}

TEST_F(AddressExchangeTest, DesktopBookImport)
{
    const std::string f = WabFolder();
    // The file names are numbered because the entries are expected in name order. This first card
    // has neither number nor e-mail and gives no entry; 04 is left out as a group, and 06 is no
    // card at all, yet it does not fail the import.
    Write("data/Velantrix/AddressBook/01.vcf", Card("FN:Display Only\r\n"));
    Write("data/Velantrix/AddressBook/02.vcf", Card("FN:Mobi\r\nTEL;TYPE=CELL:090\r\n"));
    // The home number is taken although the work number stands first, so the kind decides and not
    // the place in the card.
    Write("data/Velantrix/AddressBook/03.vcf", Card("FN:Both\r\nTEL;TYPE=WORK:06\r\nTEL;TYPE=HOME:03\r\n"));
    Write("data/Velantrix/AddressBook/04.vcf", Card("FN:Group\r\nKIND:group\r\nEMAIL:g@example.com\r\n"));
    Write("data/Velantrix/AddressBook/05.vcf", Card("FN:Mail\r\nEMAIL:m@example.com\r\n"));
    Write("data/Velantrix/AddressBook/06.vcf", "not a card");
    Write("data/Velantrix/AddressBook/07.vcf", Card("EMAIL:nameless@example.com\r\n"));
    // A work number wins over the plain one before it, and of two work numbers the first is taken:
    // 02, labelled "company phone number 1".
    Write("data/Velantrix/AddressBook/08.vcf",
          Card("FN:" + kYamadaUtf8 + "\r\nEMAIL:y@example.jp\r\nTEL:01\r\nTEL;TYPE=WORK:02\r\nTEL;TYPE=WORK:03\r\n"));
    CAddressBook book;
    ASSERT_TRUE(book.ImportWab());
    const std::string memo = "Outlook Express Address Book";
    // The label joins the name without a blank, unlike the one from the Outlook import. An entry
    // without a number gets no label, and a card without a name takes its e-mail address.
    ExpectEntries(book, {{"Mobi(mobile phone number)", "090", "", memo},
                         {"Both(home phone number)", "03", "", memo},
                         {"Mail", "", "m@example.com", memo},
                         {"nameless@example.com", "", "nameless@example.com", memo},
                         {kYamadaSjis + "(company phone number 1)", "02", "y@example.jp", memo}});
    // Run twice: the duplicate rule adds nothing.
    ASSERT_TRUE(book.ImportWab());
    EXPECT_EQ(book.GetCount(), 5);
}

TEST_F(AddressExchangeTest, DesktopBookExportReadsBack)
{
    CAddressBook book;
    // Nothing to write is still a success, and the folder is created by the export itself, as the
    // test has not made it.
    EXPECT_TRUE(book.ExportWab());  // empty book, folder made
    EXPECT_TRUE(fs::is_directory(WabFolder()));
    book.AddNew(kYamadaSjis, "090-1", "taro@example.jp", "");
    book.AddNew("No Mail", "03-2", "", "");
    // Text with the characters a vCard escapes, and double-byte characters ending in 0x5C.
    book.AddNew("Semi;Colon,Comma\\Back", "03-3", "", "");
    book.AddNew(kSoHyouSjis + "\\" + kSoHyouSjis, "03-4", "", "");
    ASSERT_TRUE(book.ExportWab());
    auto files = std::vector<fs::path>(fs::directory_iterator(WabFolder()), fs::directory_iterator());
    // One file for each entry; the earlier export of the empty book left none behind.
    ASSERT_EQ(files.size(), 4u);
    std::string args;
    for (const auto& p : files)
        args += " " + p.string();
    // The files are read in whatever order the directory gives them, so the rows are sorted to
    // make the result repeatable. The script asks for the TEL type without a check, so each
    // exported entry must have a number, as the four here do.
    const std::string out = Python(
        "import sys, vobject\n"
        "rows = []\n"
        "for p in sys.argv[1:]:\n"
        "    c = vobject.readOne(open(p, encoding='utf-8').read())\n"
        "    get = lambda k: c.contents[k][0].value if k in c.contents else ''\n"
        "    rows.append('%s|%s|%s|%s' % (get('fn'), get('email'), get('tel'), c.tel.params.get('TYPE')))\n"
        "sys.stdout.buffer.write('\\n'.join(sorted(rows)).encode('utf-8'))\n",
        args);
    // The files hold UTF-8, and names come back in the sort order of their code points: Latin
    // letters, then katakana, then kanji. The telephone number has been written as a home number
    // each time.
    EXPECT_EQ(out, "No Mail||03-2|['HOME']\nSemi;Colon,Comma\\Back||03-3|['HOME']\n" + kSoHyouUtf8 + "\\" +
                       kSoHyouUtf8 + "||03-4|['HOME']\n" + kYamadaUtf8 + "|taro@example.jp|090-1|['HOME']");

    // The round trip through the desktop book: home numbers come back labelled.
    CAddressBook back;
    ASSERT_TRUE(back.ImportWab());
    // The new book holds no duplicates to drop, so each of the four files gives an entry.
    ASSERT_EQ(back.GetCount(), 4);
}

TEST_F(AddressExchangeTest, DesktopBookFolderThatIsAFile)
{
    const std::string file = Write("plain.txt", "x");
    CProfile profile = CProfile::AtPath((m_dir / "prof.ini").string());
    // The value named DLLPath is used as the address book's folder; here it names an ordinary
    // file, so no folder can be opened or made there.
    ASSERT_TRUE(profile.WriteProfileString("WAB", "DLLPath", file));
    CAddressBook book;
    book.AddNew("A", "1", "", "");
    CWabLoader importer(book, &profile);
    // Either step may be the one that fails. The && keeps ImportContents from running on a loader
    // that did not open.
    EXPECT_FALSE(importer.Open() && importer.ImportContents());
    CWabLoader exporter(book, &profile);
    EXPECT_FALSE(exporter.Open() && exporter.ExportEntries());
    // Neither failed run may have changed the book: its single entry is still there.
    EXPECT_EQ(book.GetCount(), 1);

    // A profile folder that works is used instead of the default.
    const std::string own = (m_dir / "own book").string();
    ASSERT_TRUE(profile.WriteProfileString("WAB", "DLLPath", own));
    CWabLoader other(book, &profile);
    ASSERT_TRUE(other.Open() && other.ExportEntries());
    EXPECT_FALSE(fs::is_empty(own));
    // Nothing may be written to the default folder once the profile names another, not even an
    // empty folder.
    EXPECT_FALSE(fs::exists(WabFolder()));
}

} // namespace

namespace {

TEST_F(AddressExchangeTest, OutlookContactsNameAndLabelRules)
{
    CAddressBook none;
    // The Outlook store is a folder tree below the data directory. Unlike the desktop book's
    // folder it is not made on demand, so both directions fail while it is missing.
    EXPECT_FALSE(none.ImportOutlook(0));  // no store
    EXPECT_FALSE(none.ExportOutlook());

    const std::string folder = "data/Velantrix/OutlookStore/Personal Folders/Contacts/";
    struct Row {
        std::string body;
        // The body gives one entry whose name depends on the import mode; number and e-mail are
        // the same in both.
        std::string mode0Name, mode1Name, tel, email;
    };
    // The kind of number decides before its place in the card: home wins over a mobile number
    // before it, and work over a plain one after it. Of two home numbers the first, 03, is taken.
    // A card with no number keeps its bare name, an empty FN becomes "No Name", and a contact with
    // neither number nor e-mail is still imported, unlike in the desktop book.
    const Row rows[] = {
        {"FN:Kei\r\nTEL;TYPE=CELL:090\r\nTEL;TYPE=HOME:03\r\n", "Kei (home phone number)", "Kei", "03", ""},
        {"FN:Plain\r\n", "Plain", "Plain", "", ""},
        {"FN:\r\n", "No Name", "No Name", "", ""},
        {"FN:Mail\r\nEMAIL:m@example.com\r\nTEL:01\r\n", "Mail (normal phone number)", "Mail", "01", "m@example.com"},
        {"FN:Work\r\nTEL;TYPE=WORK:06\r\nTEL:01\r\n", "Work (company phone number 1)", "Work", "06", ""},
        {"FN:Two\r\nTEL;TYPE=HOME:03\r\nTEL;TYPE=HOME:04\r\nTEL;TYPE=CELL:09\r\n", "Two (home phone number)", "Two", "03", ""},
        {"FN:Mobi\r\nTEL;TYPE=CELL:09\r\n", "Mobi (mobile phone number)", "Mobi", "09", ""},
        {"FN:" + std::string("\xE5\xB1\xB1\xE7\x94\xB0") + "\r\nTEL;TYPE=HOME:05\r\n", "\x8E\x52\x93\x63 (home phone number)",
         "\x8E\x52\x93\x63", "05", ""},
    };
    // The files are c0.vcf to c7.vcf, so name order equals row order, which the index comparison
    // below relies on. With more than ten rows c10 would sort before c2.
    for (size_t i = 0; i < std::size(rows); ++i)
        Write(folder + "c" + std::to_string(i) + ".vcf", Card(rows[i].body));
    // Mode 0 adds the label to the name and sets a memo; mode 1 leaves the name bare and the memo
    // empty.
    for (int mode : {0, 1}) {
        CAddressBook book;
        ASSERT_TRUE(book.ImportOutlook(mode));
        ASSERT_EQ(book.GetCount(), int(std::size(rows)));
        for (int i = 0; i < book.GetCount(); ++i) {
            const Row& r = rows[size_t(i)];
            EXPECT_EQ(book.GetAt(i)->GetName(), mode == 0 ? r.mode0Name : r.mode1Name) << i;
            EXPECT_EQ(book.GetAt(i)->GetTel(), r.tel) << i;
            EXPECT_EQ(book.GetAt(i)->GetEmail(), r.email) << i;
            EXPECT_EQ(book.GetAt(i)->GetMemo(), mode == 0 ? "Address for Outlook" : "") << i;
        }
    }
    // A card the store cannot read ends the walk with failure, entries so far kept.
    Write(folder + "zz.vcf", "broken");
    CAddressBook partial;
    EXPECT_FALSE(partial.ImportOutlook(0));
    EXPECT_EQ(partial.GetCount(), int(std::size(rows)));
}

TEST_F(AddressExchangeTest, OutlookContactsExport)
{
    const fs::path contacts = m_dir / "data/Velantrix/OutlookStore/Personal Folders/Contacts";
    Write("data/Velantrix/OutlookStore/Personal Folders/Contacts/a.vcf", Card("FN:Kei\r\nTEL;TYPE=HOME:03\r\n"));
    CAddressBook book;
    // Creates the labelled entry on purpose: its name now differs from that of the contact it came
    // from, so the export takes it for a new one.
    ASSERT_TRUE(book.ImportOutlook(0));
    ASSERT_EQ(book.GetAt(0)->GetName(), "Kei (home phone number)");
    book.AddNew("Kei", "03", "", "");  // the contact itself: not exported again
    book.AddNew("\x8E\x52\x93\x63", "090", "y@example.jp", "");
    ASSERT_TRUE(book.ExportOutlook());
    auto count = std::distance(fs::directory_iterator(contacts), fs::directory_iterator());
    // Traced: a.vcf was there, the labelled Kei and the CP932 name are added, the plain Kei with
    // 03 matches a.vcf, and the marker file makes 4.
    EXPECT_EQ(count, 4);  // the labelled entry became a second contact; plus the marker file
    // Exporting again adds nothing.
    ASSERT_TRUE(book.ExportOutlook());
    EXPECT_EQ(std::distance(fs::directory_iterator(contacts), fs::directory_iterator()), count);

    std::string args;
    // Picks the contacts the export has written: a.vcf is the test's own, and the marker file has
    // another extension. The quotes are needed for the blank in "Personal Folders".
    for (const auto& p : fs::directory_iterator(contacts))
        if (p.path().filename() != "a.vcf" && p.path().extension() == ".vcf")
            args += " '" + p.path().string() + "'";
    const std::string out = Python(
        "import sys, vobject\n"
        "rows = []\n"
        "for p in sys.argv[1:]:\n"
        "    c = vobject.readOne(open(p, encoding='utf-8').read())\n"
        "    get = lambda k: c.contents[k][0].value if k in c.contents else ''\n"
        "    rows.append('%s|%s|%s' % (get('fn'), get('email'), get('tel')))\n"
        "sys.stdout.buffer.write('\\n'.join(sorted(rows)).encode('utf-8'))\n",
        args);
    // The label went out as part of the name, and the CP932 name was converted to UTF-8.
    EXPECT_EQ(out, "Kei (home phone number)||03\n" + std::string("\xE5\xB1\xB1\xE7\x94\xB0") + "|y@example.jp|090");
}

} // namespace

namespace {

TEST(PhoneBookServerTest, ProgramPathOfCommandLine)
{
    // A switch begins at a dash or slash that follows a blank, so the hyphen inside phone-book and
    // the slashes of the path cut nothing. Within quotes a blank belongs to the path, and the
    // quotes themselves are removed.
    const std::pair<const char*, const char*> rows[] = {
        {"  /opt/pb/phonebook -Automation  ", "/opt/pb/phonebook"},
        {"/opt/pb/phonebook /Automation", "/opt/pb/phonebook"},
        {"/opt/pb/phone-book", "/opt/pb/phone-book"},
        {"\"/opt/my pb/phonebook\" -Automation", "/opt/my pb/phonebook"},
        {"\"/opt/pb/\x93\x64\x98\x62\"", "/opt/pb/\x93\x64\x98\x62"},  // CP932 path
        {"   ", ""},
        {" -Automation", "-Automation"},  // trimmed first, so nothing is cut
    };
    for (const auto& [line, path] : rows)
        EXPECT_EQ(mailtools::ExtractServerPath(line), path) << line;
}

TEST_F(AddressExchangeTest, PhoneBookImportWithoutAServer)
{
    // The fixture saves only XDG_DATA_HOME, so this test keeps and restores the configuration
    // variable itself.
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = oldConfig ? oldConfig : "";
    setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
    CAddressBook book;
    // With an empty configuration folder no server is registered, and Load stops there with 0,
    // before the missing book file matters.
    EXPECT_EQ(book.Load("/nowhere/book.pbk"), 0);
    EXPECT_EQ(book.GetLastError(), "Application for Phone Book is not registered in system.\n"
                                   "Resistory information of system might be broken.\nReinstall product.");
    // A failed load must not leave its path behind as the book's file.
    EXPECT_EQ(book.GetFilePath(), "");

    // The registry is an ini file whose section names are key paths. The look-up goes from
    // Velantrix.Document to the class id {1234} and from there to LocalServer32; an empty command
    // counts as not registered.
    Write("config/Velantrix/ClassesRoot.ini",
          "[Velantrix.Document\\CLSID]\nDefault={1234}\n[CLSID\\{1234}\\LocalServer32]\nDefault=\n");
    CAddressBook blank;
    EXPECT_FALSE(blank.ImportPhoneBook("/nowhere/book.pbk"));
    EXPECT_NE(blank.GetLastError().find("not registered"), std::string::npos);

    // Now the command names a program that exists but exits at once with a failure, so the error
    // must change from "not registered" to "failed to launch".
    Write("config/Velantrix/ClassesRoot.ini",
          "[Velantrix.Document\\CLSID]\nDefault={1234}\n[CLSID\\{1234}\\LocalServer32]\nDefault=/bin/false -Automation\n");
    // The whole registered command line comes back, switch included; taking the program path out
    // of it is left to ExtractServerPath.
    EXPECT_EQ(mailtools::FindPhoneBookServer(), "/bin/false -Automation");
    CAddressBook registered;
    EXPECT_FALSE(registered.ImportPhoneBook("/nowhere/book.pbk"));
    EXPECT_EQ(registered.GetLastError(), "Failed to launch phone book application.");
    // Reached even after a failed check, because the test uses only EXPECT; an ASSERT above would
    // return early and leave the changed variable to later tests.
    oldConfig ? setenv("XDG_CONFIG_HOME", saved.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}

} // namespace

namespace {

// The same phone-written cards read by gammu and by our reader: name parts, first number
// and first e-mail agree.
TEST_F(AddressExchangeTest, VCardReaderAgreesWithGammu)
{
    const std::string cards[] = {
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=B1=B1=E7=94=B0;=E5=A4=AA=\r\n"
        "=E9=83=8E\r\nTEL;CELL:090-1111-2222\r\nEMAIL;INTERNET:taro@example.jp\r\nEND:VCARD\r\n",
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8:" + kYamadaUtf8.substr(0, 6) + ";Hanako\r\n"
        "TEL;HOME;VOICE:03-1234-5678\r\nEMAIL;INTERNET:hanako@example.jp\r\nEND:VCARD\r\n",
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lee;Ann\r\nTEL;WORK:06-0000\r\nEMAIL;INTERNET:ann@exam\r\n ple.com\r\nEND:VCARD\r\n",
    };
    // gammu converts the card to its backup format, where each text is hexadecimal UTF-16 and its
    // kind is given on an earlier Type line, which the loop therefore remembers. With check=True a
    // failing gammu raises, which ends in a non-zero exit and fails the test.
    const std::string script =
        "import sys, subprocess\n"
        "subprocess.run(['gammu', 'convertbackup', sys.argv[1], sys.argv[2]], check=True, capture_output=True)\n"
        "rows = []\n"
        "for line in open(sys.argv[2], encoding='utf-8', errors='replace'):\n"
        "    k, _, v = line.strip().partition(' = ')\n"
        "    if k.endswith('Type'): kind = v\n"
        "    if k.endswith('TextUnicode'):\n"
        "        rows.append(kind + '|' + bytes.fromhex(v).decode('utf-16-be'))\n"
        "sys.stdout.buffer.write('\\n'.join(rows).encode('utf-8'))\n";
    for (const std::string& text : cards) {
        const std::string vcf = Write("g.vcf", text);
        // The name is used again for each card, so an earlier result must not be there to be read
        // in place of the new one.
        fs::remove(m_dir / "g.backup");
        const std::string out = Python(script, vcf + " " + (m_dir / "g.backup").string());
        std::string last, first, number, email;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            // Split at the first bar only, so a value that contains one stays whole.
            const std::string kind = line.substr(0, line.find('|')), value = line.substr(line.find('|') + 1);
            if (kind == "LastName")
                last = value;
            else if (kind == "FirstName")
                first = value;
            else if (kind.rfind("Number", 0) == 0 && number.empty())
                number = value;
            else if (kind == "Email" && email.empty())
                email = value;
        }
        // Without this, output that was not understood would leave all values empty and the
        // comparisons below would fail with no hint; the raw output is shown instead.
        ASSERT_FALSE(last.empty()) << out;
        CAddressBook book;
        ASSERT_TRUE(book.ImportVCard(vcf));
        ASSERT_EQ(book.GetCount(), 1);
        // Our reader keeps N as one text while gammu splits it, so the parts are joined again: Lee
        // and Ann give "Lee;Ann".
        EXPECT_EQ(cp932::ToUtf8(book.GetAt(0)->GetName()), last + ";" + first);
        EXPECT_EQ(book.GetAt(0)->GetTel(), number);
        EXPECT_EQ(book.GetAt(0)->GetEmail(), email);
    }
}

} // namespace
