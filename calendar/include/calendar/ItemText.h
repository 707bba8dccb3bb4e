#pragma once
// Text field of a schedule item: CP932 bytes behind one pointer.
//
// A text is empty (no pointer), owns its bytes (a heap block of its own), or points into a
// CItemTextStore: a load keeps the bytes it reads in the store and its texts point there, so
// a load makes no buffer per text and freeing the items frees no texts. Only a load makes
// stored texts, and only in items of the list that keeps the store; copying or moving a stored
// text gives the copy bytes of its own, so no text outlives its store.
//
// The pointer is to the bytes in the file's counted form (a 1-, 3- or 7-byte length prefix,
// then the bytes), so a text can point straight at a string of the stored list.
//
// Reads like a const std::string_view (size, data, comparisons, conversion to std::string and
// std::string_view; data() is not NUL-terminated); assigning replaces the bytes.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CItemText {
public:
    using size_type = size_t;
    using const_iterator = const char*;

    CItemText() noexcept = default;
    CItemText(std::string_view s) { Assign(s); }
    CItemText(const std::string& s) : CItemText(std::string_view(s)) {}
    CItemText(const char* s) : CItemText(std::string_view(s)) {}
    CItemText(const CItemText& other) : CItemText(other.view()) {}
    // Takes other's own bytes; a stored text is copied.
    CItemText(CItemText&& other);
    ~CItemText() { Release(); }

    CItemText& operator=(std::string_view s);
    CItemText& operator=(const std::string& s) { return *this = std::string_view(s); }
    CItemText& operator=(const char* s) { return *this = std::string_view(s); }
    CItemText& operator=(const CItemText& other) { return this == &other ? *this : *this = other.view(); }
    CItemText& operator=(CItemText&& other);
    CItemText& operator+=(std::string_view s);
    CItemText& operator+=(char c) { return *this += std::string_view(&c, 1); }
    void clear() noexcept
    {
        Release();
        m_bits = 0;
    }

    bool empty() const noexcept { return m_bits == 0; }
    std::string_view view() const noexcept
    {
        if (!m_bits)
            return {};
        const auto* p = reinterpret_cast<const uint8_t*>(m_bits & ~kOwned);
        if (p[0] < 0xFF)
            return {reinterpret_cast<const char*>(p + 1), p[0]};
        uint16_t n16;
        std::memcpy(&n16, p + 1, 2);
        if (n16 != 0xFFFF)
            return {reinterpret_cast<const char*>(p + 3), n16};
        uint32_t n32;
        std::memcpy(&n32, p + 3, 4);
        return {reinterpret_cast<const char*>(p + 7), n32};
    }
    size_t size() const noexcept { return view().size(); }
    size_t length() const noexcept { return size(); }
    const char* data() const noexcept { return view().data(); }
    const char* begin() const noexcept { return view().data(); }
    const char* end() const noexcept { const auto v = view(); return v.data() + v.size(); }
    char operator[](size_t i) const noexcept { return view()[i]; }
    char front() const noexcept { return view().front(); }
    char back() const noexcept { return view().back(); }
    std::string str() const { return std::string(view()); }
    std::string substr(size_t pos = 0, size_t n = std::string_view::npos) const
    {
        return std::string(view().substr(pos, n));
    }
    operator std::string_view() const noexcept { return view(); }
    operator std::string() const { return str(); }

    // True when the bytes live in a store (for tests of the store's use).
    bool IsStored() const noexcept { return m_bits != 0 && (m_bits & kOwned) == 0; }

    friend bool operator==(const CItemText& a, const CItemText& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const CItemText& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const CItemText& a, const std::string& b) noexcept { return a.view() == b; }
    friend bool operator==(const CItemText& a, const char* b) noexcept { return a.view() == b; }
    friend std::strong_ordering operator<=>(const CItemText& a, const CItemText& b) noexcept
    {
        return a.view() <=> b.view();
    }
    friend std::ostream& operator<<(std::ostream& os, const CItemText& t);

private:
    friend class CItemTextStore;
    // User-space addresses leave the top bit clear; it marks a block of the text's own.
    static_assert(sizeof(uintptr_t) == 8);
    static constexpr uintptr_t kOwned = uintptr_t(1) << 63;
    static constexpr size_t kMaxSize = 0xFFFFFFFEu;  // the longest counted form

    // Writes the counted form of size bytes' prefix at out; returns the prefix's length.
    static size_t PutPrefix(uint8_t* out, size_t size);
    static size_t PrefixSize(size_t size) { return size < 0xFF ? 1 : size < 0xFFFE ? 3 : 7; }
    void Assign(std::string_view s);
    // Inlined even at low optimisation: loading and deleting an item tests it for every text.
    [[gnu::always_inline]] void Release() noexcept
    {
        if (m_bits & kOwned)
            ::operator delete(reinterpret_cast<void*>(m_bits & ~kOwned));
    }

    uintptr_t m_bits = 0;  // address of the counted form, | kOwned for the text's own; 0 when empty
};

// Bytes that the texts of one load point into. Every list holding an item whose texts point
// here keeps the store (shared_ptr), so it lives as long as those items can.
class CItemTextStore {
public:
    CItemTextStore() = default;
    CItemTextStore(const CItemTextStore&) = delete;
    CItemTextStore& operator=(const CItemTextStore&) = delete;

    // A copy of bytes kept by the store (a loader then points texts at the strings in it).
    const uint8_t* Keep(std::span<const uint8_t> bytes);
    // Keeps owner, which holds bytes a loader points texts at, alive with the store.
    void Hold(std::shared_ptr<const void> owner) { m_held.push_back(std::move(owner)); }
    // Makes text a stored text whose counted form (of size bytes) starts at countedForm, in
    // bytes kept here; size 0 leaves it empty.
    static void Point(CItemText& text, const uint8_t* countedForm, size_t size) noexcept
    {
        if (text.m_bits)
            text.clear();
        if (size != 0)
            text.m_bits = reinterpret_cast<uintptr_t>(countedForm);
    }
    // Makes text a stored text of size bytes and returns where its bytes go (the caller fills
    // them before anything reads text). sizeHint: about how many bytes later texts will take,
    // so the first block fits a small load. Throws std::length_error above kMaxSize.
    char* Add(CItemText& text, size_t size, size_t sizeHint = 0);

private:
    static constexpr size_t kBlockSize = 60 * 1024;  // below the size at which freeing a block makes glibc consolidate

    std::vector<std::unique_ptr<uint8_t[]>> m_blocks;
    std::vector<std::shared_ptr<const void>> m_held;
    uint8_t* m_next = nullptr;
    uint8_t* m_end = nullptr;
};
