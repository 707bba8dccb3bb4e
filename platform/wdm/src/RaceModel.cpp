#include "RaceModel.h"

#ifdef WDM_RACE_MODEL

extern "C" {
void __tsan_acquire(void* addr);
void __tsan_release(void* addr);
void AnnotateIgnoreSyncBegin(const char* file, int line);
void AnnotateIgnoreSyncEnd(const char* file, int line);

// Copies the stand-in makes (memcpy and the like inside the standard library) are the system's
// side too; a driver's own loads and stores are instrumented where it makes them.
const char* __tsan_default_options() { return "ignore_interceptors_accesses=1"; }

// Races are reported only between driver accesses: an access whose innermost frame is the
// kernel stand-in, the standard library it uses, or a test harness is the system's side, which
// the hand-over model leaves unordered on purpose.
const char* __tsan_default_suppressions()
{
    return "race_top:wdm::\n"
           "race_top:platform/wdm/\n"
           "race_top:/c++/\n"
           "race_top:usbcable/tests/\n"
           "race_top:usbcable/port/\n"
           "race_top:testsupport/\n";
}
}

namespace wdm::race {

void Release(const void* object) { __tsan_release(const_cast<void*>(object)); }
void Acquire(const void* object) { __tsan_acquire(const_cast<void*>(object)); }

HandOver::HandOver() { AnnotateIgnoreSyncBegin(__FILE__, __LINE__); }
HandOver::~HandOver() { AnnotateIgnoreSyncEnd(__FILE__, __LINE__); }

}  // namespace wdm::race

#endif
