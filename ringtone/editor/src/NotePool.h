#pragma once
// Storage of every CNote: 64 KB slabs of note slots instead of one heap block per note, so a
// song of a million notes is built and freed at memory speed. Slots keep their address for the
// note's life; a slab goes back to the heap when its last note is deleted.

#include <cstddef>
#include <memory>

class CNote;

namespace notepool {

// One slot of sizeof(CNote) bytes; throws std::bad_alloc.
void* Allocate();
void Free(void* slot);
// Up to count (>= 1) slots side by side; got tells how many (>= 1). The pool build hands out
// fresh slots at the end of a slab.
// A loader fills them with plain stores instead of going through a list of addresses.
void* AllocateRun(size_t count, size_t& got);
// Deletes the notes and leaves the pointers empty.
void DeleteMany(std::unique_ptr<CNote>* notes, size_t count);

} // namespace notepool
