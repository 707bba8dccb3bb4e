#include "calendar/ItemText.h"

#include "core/CodePage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Lengths around each length prefix's limits, and a CP932 text.
struct TextCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

std::string Text(size_t n)
{
    std::string s(n, 'a');
    for (size_t i = 0; i < n; ++i)
        s[i] = char('a' + i % 23);
    return s;
}

class ItemTextCases : public ::testing::TestWithParam<TextCase> {};

TEST_P(ItemTextCases, HoldsCopiesAndComparesTheBytes)
{
    const std::string& bytes = GetParam().bytes;
    CItemText t(bytes);
    EXPECT_EQ(t.size(), bytes.size());
    EXPECT_EQ(t.empty(), bytes.empty());
    EXPECT_EQ(std::string(t), bytes);
    EXPECT_EQ(t, bytes);
    EXPECT_FALSE(t.IsStored());

    CItemText copy = t;
    EXPECT_EQ(copy, t);
    CItemText moved = std::move(copy);
    EXPECT_EQ(moved.view(), bytes);
    moved += "z";
    EXPECT_EQ(moved.view(), bytes + "z");
    EXPECT_LT(t, moved);
    moved = moved.view().substr(1);  // from its own bytes
    EXPECT_EQ(moved.view(), (bytes + "z").substr(1));
    moved.clear();
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(moved.size(), 0u);
}

// Texts a load points at in a kept copy of the bytes, in the file's counted form.
TEST_P(ItemTextCases, StoredTextReadsItsCountedFormAndCopiesOut)
{
    const std::string& bytes = GetParam().bytes;
    auto store = std::make_unique<CItemTextStore>();
    CItemText added, pointed;
    std::memcpy(store->Add(added, bytes.size()), bytes.data(), bytes.size());
    EXPECT_EQ(added.view(), bytes);
    EXPECT_EQ(added.IsStored(), !bytes.empty());

    // The counted form as the file has it: 1, 3 or 7 bytes of length, then the bytes.
    std::vector<uint8_t> form;
    const size_t n = bytes.size();
    if (n < 255) {
        form = {uint8_t(n)};
    } else if (n < 65534) {
        form = {0xFF, uint8_t(n), uint8_t(n >> 8)};
    } else {
        form = {0xFF, 0xFF, 0xFF, uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    }
    form.insert(form.end(), bytes.begin(), bytes.end());
    const uint8_t* kept = store->Keep(form);
    CItemTextStore::Point(pointed, kept, n);
    EXPECT_EQ(pointed.view(), bytes);
    EXPECT_EQ(pointed.empty(), bytes.empty());

    CItemText copy = pointed, moved = std::move(added);
    EXPECT_FALSE(copy.IsStored());
    EXPECT_FALSE(moved.IsStored());
    store.reset();  // the copies have bytes of their own
    EXPECT_EQ(copy.view(), bytes);
    EXPECT_EQ(moved.view(), bytes);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ItemTextCases, ::testing::Values(
    TextCase{"Empty", ""},
    TextCase{"Japanese", cp932::FromUtf8("会議室Ａ 打ち合わせ")},
    TextCase{"Len254", Text(254)},
    TextCase{"Len255", Text(255)},
    TextCase{"Len65533", Text(65533)},
    TextCase{"Len65534", Text(65534)},
    TextCase{"Len70000", Text(70000)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
