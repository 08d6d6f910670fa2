// Linked into the test programs of the ThreadSanitizer build only.
//
// Qt starts a child process (QProcess) with clone(CLONE_VM | CLONE_VFORK). This toolchain's
// ThreadSanitizer intercepts clone and takes it for a fork: in the child, which shares the
// parent's memory until it runs its program, it resets the state of the parent's thread and
// of its own locks, after which the test's threads are no longer followed (their locks
// unseen, races reported that are none). The test programs call the C library's clone
// directly; the child only runs until it executes its program.

#include <dlfcn.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) {
    va_list rest;
    va_start(rest, arg);
    pid_t* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    pid_t* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const Clone libc = reinterpret_cast<Clone>(dlsym(dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD), "clone"));
    return libc(fn, stack, flags, arg, parentTid, tls, childTid);
}
