// Contact card folder: fields by property and TEL type, groups, folding and escapes, folder
// order and new-card saves read back by python3-vobject.
#include "vxext/ContactCards.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The body must end its own last line with CRLF, otherwise END:VCARD would run on into the last
// property.
std::string CardText(const std::string& body)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + body + "END:VCARD\r\n";
}

// Numbers fill the fields of their type in file order: w1 and w2 take the two business fields, and
// w3 replaces neither. Type names match in either case, a comma list or repeated TYPE parameters
// still find WORK or HOME, and a prefix such as "item2." is skipped. VOICE beside WORK does not
// make a number the primary one.
TEST(ContactCardsTest, TelephonesByType)
{
    const auto c = vxcards::ParseContactCard(CardText(
        "FN:Hana\r\nTEL;TYPE=VOICE:p1\r\nTEL:p2\r\nTEL;TYPE=WORK,VOICE:w1\r\nTEL;TYPE=work:w2\r\n"
        "TEL;TYPE=WORK:w3\r\nTEL;TYPE=CELL:m1\r\nTEL;TYPE=cell:m2\r\nitem2.TEL;TYPE=HOME:h1\r\n"
        "TEL;TYPE=HOME;TYPE=VOICE:h2\r\nTEL;HOME:h3\r\nEMAIL;TYPE=INTERNET:a@x\r\nEMAIL:b@x\r\n"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->fullName, "Hana");
    EXPECT_EQ(c->email, "a@x");
    EXPECT_EQ(c->primaryTel, "p1");
    EXPECT_EQ(c->businessTel, "w1");
    EXPECT_EQ(c->business2Tel, "w2");
    EXPECT_EQ(c->mobileTel, "m1");
    EXPECT_EQ(c->homeTel, "h1");
    EXPECT_EQ(c->home2Tel, "h2");
    EXPECT_FALSE(c->isGroup);
}

TEST(ContactCardsTest, ValuesAndKinds)
{
    struct Row {
        const char* body;
        const char* fn;
        bool group;
    };
    // The second row breaks the name between two characters: the CRLF and the one blank after it
    // vanish, while the blank earlier in the name stays. The kind is compared without regard to
    // case, and a kind other than group leaves the flag off.
    const Row rows[] = {
        {"FN:Smith\\, Jo\\; \\\\x\\nnext\r\n", "Smith, Jo; \\x\nnext", false},
        {"FN:\xE5\xB1\xB1\xE7\x94\xB0 \xE5\xA4\xAA\r\n \xE9\x83\x8E\r\n", "\xE5\xB1\xB1\xE7\x94\xB0 \xE5\xA4\xAA\xE9\x83\x8E", false},
        {"FN:Team\r\nKIND:group\r\n", "Team", true},
        {"FN:Team\r\nX-ADDRESSBOOKSERVER-KIND:GROUP\r\n", "Team", true},
        {"FN:Solo\r\nKIND:individual\r\n", "Solo", false},
    };
    for (const Row& r : rows) {
        const auto c = vxcards::ParseContactCard(CardText(r.body));
        ASSERT_TRUE(c) << r.body;
        EXPECT_EQ(c->fullName, r.fn) << r.body;
        EXPECT_EQ(c->isGroup, r.group) << r.body;
    }
    EXPECT_FALSE(vxcards::ParseContactCard("FN:no card\r\n"));
    EXPECT_FALSE(vxcards::ParseContactCard("BEGIN:VCARD\r\nFN:never ends\r\n"));
    // The name alone already has kMaxCardFileBytes bytes, so with the lines around it the card is
    // over the limit and is refused.
    EXPECT_FALSE(vxcards::ParseContactCard(CardText("FN:" + std::string(vxcards::kMaxCardFileBytes, 'a') + "\r\n")));
}

TEST(ContactCardsTest, FolderOrderAndSavesReadByVobject)
{
    // mkdtemp replaces the X characters inside this buffer, so dir can be taken from it only after
    // the call.
    std::string tmpl = (fs::path(::testing::TempDir()) / "vx_cards_folder_XXXXXX").string();
    ASSERT_TRUE(mkdtemp(tmpl.data()));
    const fs::path dir = tmpl;
    // The files are written b before a, so reading First at index 0 shows that the list is ordered
    // by name and not by creation. The .txt file holds a valid card and is still left out.
    std::ofstream(dir / "b.vcf") << CardText("FN:Second\r\n");
    std::ofstream(dir / "a.vcf") << CardText("FN:First\r\n");
    std::ofstream(dir / "c.txt") << CardText("FN:Not a card file\r\n");
    auto files = vxcards::ListCardFiles(dir.string());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(vxcards::ReadCardFile(files[0])->fullName, "First");
    EXPECT_EQ(vxcards::ReadCardFile(files[1])->fullName, "Second");
    EXPECT_TRUE(vxcards::ListCardFiles((dir / "missing").string()).empty());

    vxcards::ContactCard card;
    card.fullName = "\xE5\xB1\xB1\xE7\x94\xB0, " + std::string(90, 'x');  // folded, escaped
    card.email = "yamada@example.jp";
    card.mobileTel = "090-1";
    card.homeTel = "03-2";
    card.businessTel = "06-3";
    // Saving the same card twice must give two paths, so the second save may not overwrite the
    // first file.
    const std::string p1 = vxcards::SaveNewCard(dir.string(), card);
    const std::string p2 = vxcards::SaveNewCard(dir.string(), card);
    ASSERT_FALSE(p1.empty());
    ASSERT_FALSE(p2.empty());
    EXPECT_NE(p1, p2);
    EXPECT_EQ(*vxcards::ReadCardFile(p1), card);

    // The script sorts the numbers and takes the first TYPE value in upper case, so neither the
    // order of the TEL lines nor the case of their types affects the comparison.
    const std::string script = (dir / "read.py").string();
    std::ofstream(script) << "import sys, vobject\n"
                             "c = vobject.readOne(open(sys.argv[1], encoding='utf-8').read())\n"
                             "tels = sorted((t.params.get('TYPE', [''])[0].upper(), t.value) for t in c.contents['tel'])\n"
                             "sys.stdout.buffer.write(('%s|%s|%s' % (c.fn.value, c.email.value, tels)).encode('utf-8'))\n";
    // Error output is merged into the pipe, so a Python traceback ends up in the message of the
    // exit status check.
    FILE* pipe = popen(("/usr/bin/python3 " + script + " " + p1 + " 2>&1").c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string out;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, pipe))
        out.append(buf, n);
    ASSERT_EQ(pclose(pipe), 0) << out;
    EXPECT_EQ(out, card.fullName + "|yamada@example.jp|[('CELL', '090-1'), ('HOME', '03-2'), ('WORK', '06-3')]");
    fs::remove_all(dir);
}

} // namespace
