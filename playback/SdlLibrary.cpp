// SPDX-License-Identifier: MIT
#include "SdlLibrary.h"

#include "SoundReasons.h"

#include <atomic>
#include <mutex>
#include <string_view>

#include <dlfcn.h>

namespace {

// The name Debian's libsdl2-2.0-0 installs, which the package depends on.
constexpr const char* libraryName = "libSDL2-2.0.so.0";
// The reason of a missing function has the name written out, for the translators.
static_assert(std::string_view(SoundReason::missingFunction).starts_with(libraryName));

// The outcome of the one load. With ok false, functions may be partly filled, so it is handed out
// only when ok is true.
struct Loaded {
    SdlLibrary functions;
    bool ok = false;
    std::string reason;
};

Loaded load() {
    Loaded loaded;
    // RTLD_LOCAL keeps SDL's symbols out of the global scope, so they are reached through dlsym on
    // this handle.
    void* library = ::dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* error = ::dlerror();
        loaded.reason = error ? error : libraryName;
        return loaded;
    }
    // Turns false at the first name not found, so that reason keeps that one while the remaining
    // names are still looked up.
    bool all = true;
#define QUAVON_SDL_RESOLVE(name)                                                                   \
    loaded.functions.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name));          \
    if (!loaded.functions.name && all) {                                                           \
        all = false;                                                                               \
        loaded.reason = filledIn(SoundReason::missingFunction, {#name});                           \
    }
    QUAVON_SDL_FUNCTIONS(QUAVON_SDL_RESOLVE)
#undef QUAVON_SDL_RESOLVE
    loaded.ok = all;
    return loaded;
}

} // namespace

namespace {

std::once_flag once;
Loaded loaded;
// Lets sdlLibraryIfLoaded look at loaded without entering call_once, which would make it wait for
// a load under way.
std::atomic<bool> tried = false;

} // namespace

const SdlLibrary* sdlLibrary(std::string& reason) {
    // Callers arriving during the load wait here for its result. A failed load counts as done too:
    // it is not tried again, and later callers get the same reason.
    std::call_once(once, [] {
        loaded = load();
        // Set last, so that a thread seeing true also sees loaded complete.
        tried = true;
    });
    if (!loaded.ok) {
        reason = loaded.reason;
        return nullptr;
    }
    return &loaded.functions;
}

const SdlLibrary* sdlLibraryIfLoaded() {
    // The order matters: loaded may still be being written until tried is true.
    return tried && loaded.ok ? &loaded.functions : nullptr;
}
