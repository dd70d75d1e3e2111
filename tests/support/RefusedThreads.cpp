// SPDX-License-Identifier: MIT
// See RefusedThreads.h. std::thread starts its threads through pthread_create with a start
// routine of the C++ library's own; those are the ones refused, by the library the routine is in.

#include "RefusedThreads.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <dlfcn.h>
#include <pthread.h>

namespace {

std::atomic<bool> refusing = false;

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

bool startedByTheCppLibrary(void* (*start)(void*)) {
    Dl_info info{};
    return dladdr(reinterpret_cast<void*>(start), &info) != 0 && info.dli_fname &&
           std::strstr(info.dli_fname, "libstdc++") != nullptr;
}

} // namespace

void refuseThreads(bool refused) {
    refusing = refused;
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) {
    static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (refusing && startedByTheCppLibrary(start))
        return EAGAIN;
    return next(thread, attributes, start, argument);
}
