/*
 * Table-driven checks of the address-list helpers in CVxEmailUtil: splitting a list into entries,
 * parsing one entry into address and display name, and appending an entry to a list. Each suite
 * pairs a case struct with one parameterised test, so new behaviour is covered by adding a row.
 * Texts are byte strings, and some hold CP932 names.
 */
#include "vxext/VxEmailUtil.h"

#include <gtest/gtest.h>

namespace {

// parts holds the expected entries in order, trimmed, with their quotes and brackets kept; empty
// entries are dropped, so " , ;; " gives none.
struct SplitCase {
    std::string text;
    std::vector<std::string> parts;
};

class EmailSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(EmailSplit, SplitsOutsideQuotesAndBrackets)
{
    EXPECT_EQ(CVxEmailUtil::SplitEmailAddress(GetParam().text), GetParam().parts);
}

// A C++ hex escape runs on over every following hex digit, so the space after \x63 and \x5C
// matters. 5C is also the ASCII backslash, and that entry must still come back whole.
INSTANTIATE_TEST_SUITE_P(Cases, EmailSplit, testing::Values(
    SplitCase{"", {}},
    SplitCase{" , ;; ", {}},
    SplitCase{"a@b.jp", {"a@b.jp"}},
    SplitCase{" a@b.jp , c@d.jp;e@f.jp ", {"a@b.jp", "c@d.jp", "e@f.jp"}},
    SplitCase{"a@b.jp,,;c@d.jp", {"a@b.jp", "c@d.jp"}},
    SplitCase{"\"Yamada, Taro\" <t@y.jp>, x@y.jp", {"\"Yamada, Taro\" <t@y.jp>", "x@y.jp"}},
    SplitCase{"\"a;b\" <a@b.jp>", {"\"a;b\" <a@b.jp>"}},
    SplitCase{"Odd <a,b@c.jp>; d@e.jp", {"Odd <a,b@c.jp>", "d@e.jp"}},
    // CP932 text in the display name (trail bytes 0x40-0xFC never look like separators).
    SplitCase{"\x8E\x52\x93\x63 <y@j.jp>,\x83\x5C <s@j.jp>", {"\x8E\x52\x93\x63 <y@j.jp>", "\x83\x5C <s@j.jp>"}},
    // An unclosed quote keeps the rest together.
    SplitCase{"\"open, a@b.jp", {"\"open, a@b.jp"}}));

struct ParseCase {
    std::string text;
    std::string address;
    std::string name;
};

class EmailParse : public testing::TestWithParam<ParseCase> {};

TEST_P(EmailParse, GivesAddressThenName)
{
    const auto r = CVxEmailUtil::ParseMailAddress(GetParam().text);
    EXPECT_EQ(r.address, GetParam().address);
    EXPECT_EQ(r.name, GetParam().name);
}

// Quotes around a name are removed, and brackets inside them do not start an address. Without a
// closing bracket the whole text counts as the address and the name stays empty.
INSTANTIATE_TEST_SUITE_P(Cases, EmailParse, testing::Values(
    ParseCase{"Name <user@host>", "user@host", "Name"},
    ParseCase{"  Taro Yamada   < t@y.jp >  ", "t@y.jp", "Taro Yamada"},
    ParseCase{"\"Yamada, Taro\" <t@y.jp>", "t@y.jp", "Yamada, Taro"},
    ParseCase{"<t@y.jp>", "t@y.jp", ""},
    ParseCase{"  user@host  ", "user@host", ""},
    ParseCase{"09012345678", "09012345678", ""},
    ParseCase{"\"a <b>\" <c@d.jp>", "c@d.jp", "a <b>"},
    ParseCase{"broken <user@host", "broken <user@host", ""},
    ParseCase{"", "", ""}));

} // namespace

namespace {

struct ConcatCase {
    std::string list;
    std::string address;
    std::string joined;
};

class EmailConcat : public testing::TestWithParam<ConcatCase> {};

TEST_P(EmailConcat, JoinsWithCommaAndSkipsEmpty)
{
    // ConcatEmailAddress changes its first argument in place, and the parameter is const, so the
    // test works on a copy.
    std::string list = GetParam().list;
    CVxEmailUtil::ConcatEmailAddress(list, GetParam().address);
    EXPECT_EQ(list, GetParam().joined);
}

INSTANTIATE_TEST_SUITE_P(Cases, EmailConcat, testing::Values(
    ConcatCase{"", "", ""},
    ConcatCase{"", "a@b.jp", "a@b.jp"},
    ConcatCase{"a@b.jp", "", "a@b.jp"},
    ConcatCase{"a@b.jp", "c@d.jp", "a@b.jp,c@d.jp"},
    ConcatCase{"a@b.jp,c@d.jp", "\x8E\x52\x93\x63 <y@j.jp>", "a@b.jp,c@d.jp,\x8E\x52\x93\x63 <y@j.jp>"}));

} // namespace
