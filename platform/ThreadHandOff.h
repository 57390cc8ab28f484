#pragma once

// Objects posted through Qt's event queue cross threads under locks inside the Qt library. When Qt itself
// was built without ThreadSanitizer those locks are invisible to it, and every hand-off reads as a race.
// These calls state the same ordering in our own code: the sending thread releases the object before it
// posts it, the receiving thread acquires it before it reads it. They compile to nothing otherwise.

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *address);
extern "C" void __tsan_release(void *address);
#endif

namespace vadev {

inline void handOffRelease([[maybe_unused]] void *object)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(object);
#endif
}

inline void handOffAcquire([[maybe_unused]] void *object)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(object);
#endif
}

} // namespace vadev
