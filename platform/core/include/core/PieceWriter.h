#pragma once
// Gathers records a caller lays out itself into pieces handed to a sink (a CFile or a CArchive:
// anything with Write(const void*, size_t)), so the sink sees few, large writes instead of one
// per field. A record larger than a piece goes out on its own.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>

template <typename Sink>
class CPieceWriter {
public:
    CPieceWriter(Sink& sink, size_t pieceSize)
        : m_sink(sink), m_size(pieceSize), m_buffer(std::make_unique_for_overwrite<uint8_t[]>(pieceSize)) {}

    // store(out) lays out exactly size bytes at out and returns their end.
    template <typename Store>
    void Put(size_t size, Store store)
    {
        if (size > m_size - m_held) {
            Flush();
            if (size > m_size) {
                const auto whole = std::make_unique_for_overwrite<uint8_t[]>(size);
                Check(store(whole.get()), whole.get(), size);
                m_sink.Write(whole.get(), size);
                return;
            }
        }
        uint8_t* out = m_buffer.get() + m_held;
        Check(store(out), out, size);
        m_held += size;
    }

    // Hands the pending piece to the sink.
    void Flush()
    {
        if (m_held != 0)
            m_sink.Write(m_buffer.get(), std::exchange(m_held, 0));
    }

private:
    // A record laid out other than its size would shift every byte after it: never written.
    static void Check(const uint8_t* end, const uint8_t* begin, size_t size)
    {
        if (size_t(end - begin) != size)
            throw std::logic_error("a record laid out other than its size");
    }

    Sink& m_sink;
    size_t m_size;
    std::unique_ptr<uint8_t[]> m_buffer;  // not zero-filled
    size_t m_held = 0;
};
