// Switches for the background threads (decoding ahead, faulting pages in,
// filter bands): each spends a processor on what it saves the interface
// thread, and the benchmarks weigh the two by turning one off.
#pragma once

namespace orvo {

// False when the environment variable `name` is "0"; read once per name by
// the caller, which keeps the answer.
bool BackgroundThreadOn(const char* name);

// Marks the calling thread as batch work: it keeps its fair share of the
// processors, but waking up it no longer takes the processor from the thread
// running there (the interface thread, mid-step); it runs when that thread's
// turn ends or a processor falls idle. A refusal leaves the thread as it was.
void TakeTurnsAsBatch();

// How long the calling thread has run, and waited to run while it could have
// (other threads had its processors), in nanoseconds; false where the system
// does not say. A background thread that waits more than it runs is taking
// turns with other programs' work, and with the interface thread's.
struct ThreadTurns {
    long long ran = 0, waited = 0;
};
bool ThisThreadTurns(ThreadTurns* turns);

}  // namespace orvo
