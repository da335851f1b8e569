#pragma once

// A hand-off of data between threads through a lock that ThreadSanitizer cannot see: one inside a
// library built without it (Qt's event queue takes a futex of its own). The sender marks the
// hand-off on a channel (any address both sides know) once everything it hands over is written;
// the receiver marks it before reading any of it. The sanitizer then orders the two as the
// library's lock does. The library's own template code that builds the parcel in the sender (the
// closure of QMetaObject::invokeMethod) runs inside an UnrecordedAccesses scope, since those
// writes come after the mark. Without the sanitizer all of this is nothing.
//
// Only for a hand-off that the library does synchronise: a race our code makes around it stays
// reported, because every other access of both threads is still checked.

#include "common/ThreadSanitizer.h"

#ifdef OMBRY_THREAD_SANITIZER
extern "C" {
void __tsan_acquire(void* address);
void __tsan_release(void* address);
void __tsan_ignore_thread_begin();
void __tsan_ignore_thread_end();
}
#endif

namespace OmbryCommon {

// On the sending thread, after the last write of what is handed over, before handing it over.
inline void handOffSent([[maybe_unused]] const void* channel) {
#ifdef OMBRY_THREAD_SANITIZER
    __tsan_release(const_cast<void*>(channel));
#endif
}

// On the receiving thread, before the first read of what was handed over.
inline void handOffReceived([[maybe_unused]] const void* channel) {
#ifdef OMBRY_THREAD_SANITIZER
    __tsan_acquire(const_cast<void*>(channel));
#endif
}

// While it lives, the sanitizer records no memory access of this thread (synchronisation it still
// sees). Keep it around the library call that builds and hands over the parcel, nothing more.
class UnrecordedAccesses final {
public:
    UnrecordedAccesses() {
#ifdef OMBRY_THREAD_SANITIZER
        __tsan_ignore_thread_begin();
#endif
    }
    ~UnrecordedAccesses() {
#ifdef OMBRY_THREAD_SANITIZER
        __tsan_ignore_thread_end();
#endif
    }
    UnrecordedAccesses(const UnrecordedAccesses&) = delete;
    UnrecordedAccesses& operator=(const UnrecordedAccesses&) = delete;
};

}  // namespace OmbryCommon
