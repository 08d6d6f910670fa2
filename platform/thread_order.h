#pragma once
// Order that a library without instrumentation keeps with locks of its own (GLib's,
// GStreamer's, Qt's), told to the thread sanitizer: what a thread did before `handOver(key)`
// comes before what another does after a later `takeOver(key)`. Nothing in other builds.

#if defined(__SANITIZE_THREAD__)
#define VK_THREAD_ORDER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VK_THREAD_ORDER 1
#endif
#endif

#ifdef VK_THREAD_ORDER
extern "C" {
void __tsan_acquire(void* addr);
void __tsan_release(void* addr);
}
#endif

namespace platform {

inline void handOver(const void* key) {
#ifdef VK_THREAD_ORDER
    __tsan_release(const_cast<void*>(key));
#else
    (void)key;
#endif
}

inline void takeOver(const void* key) {
#ifdef VK_THREAD_ORDER
    __tsan_acquire(const_cast<void*>(key));
#else
    (void)key;
#endif
}

}  // namespace platform
