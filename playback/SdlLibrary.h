// SPDX-License-Identifier: MIT
#pragma once

#include <SDL.h>

#include <string>

// SDL, loaded when the first sound command needs it rather than when the program starts: the
// file commands and the window's start-up do without its ~45 libraries. Only the audio calls the
// sound output makes are taken; SDL's own headers give their types and constants.
#define QUAVON_SDL_FUNCTIONS(X)                                                                    \
    X(SDL_ClearError)                                                                              \
    X(SDL_CloseAudioDevice)                                                                        \
    X(SDL_GetAudioDeviceStatus)                                                                    \
    X(SDL_GetAudioDriver)                                                                          \
    X(SDL_GetCurrentAudioDriver)                                                                   \
    X(SDL_GetError)                                                                                \
    X(SDL_GetHint)                                                                                 \
    X(SDL_GetNumAudioDrivers)                                                                      \
    X(SDL_InitSubSystem)                                                                           \
    X(SDL_OpenAudioDevice)                                                                         \
    X(SDL_PauseAudioDevice)                                                                        \
    X(SDL_QuitSubSystem)                                                                           \
    X(SDL_ResetHint)                                                                               \
    X(SDL_SetHint)                                                                                 \
    X(SDL_TLSCleanup)

struct SdlLibrary {
#define QUAVON_SDL_POINTER(name) decltype(&::name) name = nullptr;
    QUAVON_SDL_FUNCTIONS(QUAVON_SDL_POINTER)
#undef QUAVON_SDL_POINTER
};

// The library, loaded on the first call; nullptr when it cannot be had, and `reason` then says
// why in the dynamic loader's words. Loaded once for the whole process and never unloaded.
const SdlLibrary* sdlLibrary(std::string& reason);
// The same without loading it: nullptr unless a call above has loaded it.
const SdlLibrary* sdlLibraryIfLoaded();
