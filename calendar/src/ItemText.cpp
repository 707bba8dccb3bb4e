/*
 * Each text is one word, m_bits: zero for an empty text, else the address of a length prefix with
 * the characters behind it. The kOwned bit marks a text with its own heap block. Texts filled
 * through the store's Add lack the bit and point into the store's blocks, so the store must
 * outlive them. Moving takes over an owned block but copies a store text, so the target never
 * depends on a store.
 */
#include "calendar/ItemText.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <stdexcept>

// The prefix takes 1, 3 or 7 bytes: 254 is one byte, 255 to 65533 are 0xFF and two bytes, and from
// 65534 on three 0xFF bytes precede four length bytes.
size_t CItemText::PutPrefix(uint8_t* out, size_t size)
{
    if (size < 0xFF) {
        out[0] = uint8_t(size);
        return 1;
    }
    out[0] = 0xFF;
    if (size < 0xFFFE) {
        const auto n16 = uint16_t(size);
        std::memcpy(out + 1, &n16, 2);
        return 3;
    }
    out[1] = out[2] = 0xFF;
    const auto n32 = uint32_t(size);
    std::memcpy(out + 3, &n32, 4);
    return 7;
}

CItemText::CItemText(CItemText&& other)
{
    if (other.m_bits & kOwned) {
        m_bits = other.m_bits;
        other.m_bits = 0;
    } else {
        Assign(other.view());
    }
}

CItemText& CItemText::operator=(CItemText&& other)
{
    if (this == &other)
        return *this;
    if (other.m_bits & kOwned) {
        Release();
        m_bits = other.m_bits;
        other.m_bits = 0;
        return *this;
    }
    return *this = other.view();
}

CItemText& CItemText::operator=(std::string_view s)
{
    // s may point into this text's own bytes: the new block is made before the old one goes.
    CItemText fresh(s);
    // Only making fresh can throw, so a text that is too long leaves the old one in place.
    Release();
    m_bits = fresh.m_bits;
    fresh.m_bits = 0;
    return *this;
}

CItemText& CItemText::operator+=(std::string_view s)
{
    if (s.empty())
        return *this;
    std::string joined;
    joined.reserve(size() + s.size());
    joined.append(view()).append(s);
    return *this = std::string_view(joined);
}

void CItemText::Assign(std::string_view s)
{
    // An earlier block is not freed here, so callers must hold none.
    m_bits = 0;
    if (s.empty())
        return;
    if (s.size() > kMaxSize)
        throw std::length_error("text too long");
    auto* block = static_cast<uint8_t*>(::operator new(PrefixSize(s.size()) + s.size()));
    std::memcpy(block + PutPrefix(block, s.size()), s.data(), s.size());
    m_bits = reinterpret_cast<uintptr_t>(block) | kOwned;
}

std::ostream& operator<<(std::ostream& os, const CItemText& t)
{
    return os << t.view();
}

const uint8_t* CItemTextStore::Keep(std::span<const uint8_t> bytes)
{
    m_blocks.emplace_back(new uint8_t[std::max<size_t>(bytes.size(), 1)]);
    if (!bytes.empty())
        std::memcpy(m_blocks.back().get(), bytes.data(), bytes.size());
    return m_blocks.back().get();
}

// Returns where the caller must write exactly size characters; text already points there.
char* CItemTextStore::Add(CItemText& text, size_t size, size_t sizeHint)
{
    text.clear();
    if (size == 0) {
        static char nothing;
        return &nothing;
    }
    if (size > CItemText::kMaxSize)
        throw std::length_error("text too long");
    const size_t need = CItemText::PrefixSize(size) + size;
    if (size_t(m_end - m_next) < need) {
        // The usual size (smaller when the hint says less will come), or the text alone when
        // it is larger. What is left of the old block stays unused.
        const size_t hinted = std::max(need, sizeHint + 8);
        const size_t blockSize = std::max(need, std::min(kBlockSize, hinted));
        m_blocks.emplace_back(new uint8_t[blockSize]);
        m_next = m_blocks.back().get();
        m_end = m_next + blockSize;
    }
    uint8_t* form = m_next;
    m_next += need;
    text.m_bits = reinterpret_cast<uintptr_t>(form);
    return reinterpret_cast<char*>(form + CItemText::PutPrefix(form, size));
}
