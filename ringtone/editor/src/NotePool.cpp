#include "NotePool.h"

#include "ringtone/Note.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

// The sanitizers see each note as a heap block of its own, to catch use after delete.
#if defined(__SANITIZE_ADDRESS__)
#define VX_NOTE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VX_NOTE_POOL 0
#endif
#endif
#ifndef VX_NOTE_POOL
#define VX_NOTE_POOL 1
#endif

namespace notepool {

#if VX_NOTE_POOL

namespace {

constexpr size_t kSlabBytes = 64 * 1024;  // also the alignment: a slot finds its slab by mask
constexpr size_t kSlotBytes = sizeof(CNote);
static_assert(kSlotBytes >= sizeof(void*) && kSlotBytes % alignof(CNote) == 0);
static_assert(std::is_trivially_destructible_v<CNote>);

struct Slab {
    Slab* prev = nullptr;  // in the list of slabs with free slots
    Slab* next = nullptr;
    void* freeList = nullptr;  // slots deleted and not reused, linked through their first bytes
    uint32_t live = 0;         // slots in use
    uint32_t bump = 0;         // slots never handed out start here
    bool listed = false;
    bool empty = false;  // being handed back by FreeSlots
    Slab* nextEmpty = nullptr;
};

constexpr size_t kHeaderBytes = (sizeof(Slab) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t)
                                * alignof(std::max_align_t);
constexpr uint32_t kSlots = uint32_t((kSlabBytes - kHeaderBytes) / kSlotBytes);

uint8_t* Slots(Slab* s) { return reinterpret_cast<uint8_t*>(s) + kHeaderBytes; }
Slab* SlabOf(void* slot)
{
    return reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(slot) & ~uintptr_t(kSlabBytes - 1));
}

class Pool {
public:
    // Each loop keeps its work in the loop body: a note costs a few instructions.
    void AllocateMany(void** slots, size_t count)
    {
        std::lock_guard lock(m_mutex);
        size_t done = 0;
        while (done < count) {
            if (!m_partial) {
                try {
                    Link(NewSlab());
                } catch (...) {
                    auto at = [slots](size_t i) { return slots[i]; };
                    FreeSlotsLocked(at, at, done);
                    throw;
                }
            }
            Slab* s = m_partial;
            while (done < count && s->freeList) {
                void* slot = s->freeList;
                s->freeList = *static_cast<void**>(slot);
                slots[done++] = slot;
                ++s->live;
            }
            const uint32_t fresh = uint32_t(std::min<size_t>(count - done, kSlots - s->bump));
            uint8_t* next = Slots(s) + size_t(s->bump) * kSlotBytes;
            for (uint32_t i = 0; i < fresh; ++i, next += kSlotBytes)
                slots[done++] = next;
            s->bump += fresh;
            s->live += fresh;
            if (s->live == kSlots)
                Unlink(s);
        }
    }

    void* AllocateRun(size_t count, size_t& got)
    {
        std::lock_guard lock(m_mutex);
        // Only the front slab is looked at: one with no room left at its end is passed over
        // (its deleted slots still serve single notes) for a new slab.
        if (!m_partial || m_partial->bump == kSlots)
            Link(NewSlab());
        Slab* s = m_partial;
        got = std::min<size_t>(count, kSlots - s->bump);
        void* first = Slots(s) + size_t(s->bump) * kSlotBytes;
        s->bump += uint32_t(got);
        s->live += uint32_t(got);
        if (s->live == kSlots)
            Unlink(s);
        return first;
    }

    // Hands back count slots: peek(i) gives slot i, take(i) gives it for the last time.
    template <class Peek, class Take>
    void FreeSlots(Peek peek, Take take, size_t count) noexcept
    {
        std::lock_guard lock(m_mutex);
        FreeSlotsLocked(peek, take, count);
    }

private:
    template <class Peek, class Take>
    void FreeSlotsLocked(Peek peek, Take take, size_t count) noexcept
    {
        // Deaths are counted first: a slab left empty goes back whole and its slots are never
        // touched again, so freeing a song does not walk its notes' memory. Neighbouring notes
        // mostly share a slab, so the count is kept per run.
        Slab* run = nullptr;
        uint32_t dead = 0;
        for (size_t i = 0; i < count; ++i) {
            void* slot = peek(i);
            if (!slot)
                continue;
            Slab* s = SlabOf(slot);
            if (s != run) {
                if (run)
                    run->live -= dead;
                run = s;
                dead = 0;
            }
            ++dead;
        }
        if (run)
            run->live -= dead;
        Slab* empty = nullptr;  // chained through nextEmpty
        for (size_t i = 0; i < count; ++i) {
            void* slot = take(i);
            if (!slot)
                continue;
            Slab* s = SlabOf(slot);
            if (s->live == 0) {
                if (!s->empty) {
                    s->empty = true;
                    s->nextEmpty = empty;
                    empty = s;
                }
                continue;
            }
            *static_cast<void**>(slot) = s->freeList;
            s->freeList = slot;
            if (!s->listed)
                Link(s);
        }
        while (empty) {
            Slab* s = std::exchange(empty, empty->nextEmpty);
            if (s->listed)
                Unlink(s);
            if (m_spare)
                std::free(s);
            else
                m_spare = s;  // spares a trip to the heap for a single note coming and going
        }
    }

    Slab* NewSlab()
    {
        void* mem = std::exchange(m_spare, nullptr);
        if (!mem)
            mem = std::aligned_alloc(kSlabBytes, kSlabBytes);
        if (!mem)
            throw std::bad_alloc();
        return new (mem) Slab;
    }

    void Link(Slab* s)
    {
        s->prev = nullptr;
        s->next = m_partial;
        if (m_partial)
            m_partial->prev = s;
        m_partial = s;
        s->listed = true;
    }

    void Unlink(Slab* s)
    {
        if (s->prev)
            s->prev->next = s->next;
        else
            m_partial = s->next;
        if (s->next)
            s->next->prev = s->prev;
        s->prev = s->next = nullptr;
        s->listed = false;
    }

    std::mutex m_mutex;
    Slab* m_partial = nullptr;  // slabs with a free slot
    Slab* m_spare = nullptr;    // one empty slab kept back
};

// Never destroyed: songs held by statics delete their notes after every destructor has run.
Pool& ThePool()
{
    static Pool* pool = new Pool;
    return *pool;
}

} // namespace

void* Allocate()
{
    void* slot;
    ThePool().AllocateMany(&slot, 1);
    return slot;
}

void Free(void* slot)
{
    auto one = [slot](size_t) { return slot; };
    ThePool().FreeSlots(one, one, 1);
}

void* AllocateRun(size_t count, size_t& got) { return ThePool().AllocateRun(count, got); }
void DeleteMany(std::unique_ptr<CNote>* notes, size_t count)
{
    // CNote is trivially destructible: releasing a slot ends its note.
    ThePool().FreeSlots([notes](size_t i) -> void* { return notes[i].get(); },
                        [notes](size_t i) -> void* { return notes[i].release(); }, count);
}

#else

void* Allocate() { return ::operator new(sizeof(CNote)); }
void Free(void* slot) { ::operator delete(slot); }

void* AllocateRun(size_t, size_t& got)
{
    got = 1;  // each note its own block
    return Allocate();
}

void DeleteMany(std::unique_ptr<CNote>* notes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        notes[i].reset();
}

#endif

} // namespace notepool

void* CNote::operator new(size_t size)
{
    return size == sizeof(CNote) ? notepool::Allocate() : ::operator new(size);
}

void CNote::operator delete(void* p, size_t size)
{
    if (size == sizeof(CNote))
        notepool::Free(p);
    else
        ::operator delete(p);
}
