// The program's memory comes from mimalloc, linked into each program (never
// into a library: only an executable's own allocator is the process's).
// With the C library's allocator, a block freed by another thread than the
// one that made it waits for the maker's lock: the interface thread, freeing a
// slice the decoding-ahead thread read, slept while that thread allocated, and
// on busy processors a thread that sleeps loses its processor for a whole turn
// of other programs (milliseconds). mimalloc frees another thread's block
// without a lock.
#include <mimalloc.h>

namespace {

struct ProgramAllocator {
    // Memory that was touched is used again, not handed back to the kernel:
    // handed back, it came back as fresh page faults in the next window opened
    // or file read. The libraries' start-up has made the first segments by
    // now, and a segment reads whether it may give pages back when it is made:
    // the delays are read when pages are freed, so theirs wait for ever. The
    // extension counts too: a segment whose first deadline (start-up's, 25 ms)
    // has passed sets its next one a single extension ahead.
    // Blocks of more than a segment (a backing store of a large screen) come
    // from an area mapped once, to which they go back; it costs no memory
    // until it is written.
    ProgramAllocator() {
        mi_option_disable(mi_option_allow_decommit);
        mi_option_set(mi_option_decommit_delay, kNever);
        mi_option_set(mi_option_segment_decommit_delay, kNever);
        mi_option_set(mi_option_decommit_extend_delay, kNever);
        mi_reserve_os_memory(kArea, true, false);
    }
    static constexpr long kNever = 1L << 30;  // milliseconds: twelve days
    static constexpr size_t kArea = size_t(256) << 20;
};

const ProgramAllocator programAllocator;

}  // namespace
