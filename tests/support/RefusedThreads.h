// SPDX-License-Identifier: MIT
#pragma once

// A system that has no thread to give (at its limit of threads, or of memory), for the program's
// own threads: while refused, every std::thread started fails as std::thread fails then (it
// throws std::system_error), from any thread; the threads that Qt and SDL start themselves go on
// as ever. Linked into a test program (RefusedThreads.cpp).
void refuseThreads(bool refused);

// Refuses them while it lives.
struct ThreadsRefused {
    ThreadsRefused() { refuseThreads(true); }
    ~ThreadsRefused() { refuseThreads(false); }
    ThreadsRefused(const ThreadsRefused&) = delete;
    ThreadsRefused& operator=(const ThreadsRefused&) = delete;
};
