// SPDX-License-Identifier: MIT
#pragma once

// Puts in the ways of waiting (WriteWaits) that keep the program's windows answering while a
// write waits for a slow reader or for its final sync: the windows repaint and the end signals
// are taken, while the user's input is dropped, as it is while a job's progress window is up.
// Escape gives up a wait for a slow reader (JobStop::giveUpWaiting), which fails the write as
// interrupted. For the whole process; putting them in again changes nothing.
void keepWindowsAnsweringInWrites();
