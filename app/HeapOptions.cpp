// The program's memory comes from jemalloc, linked into the executable in place of the C
// library's allocator. Over a long show the many threads of libobs, x264 and the renderer free
// memory in an order the C library's heaps cannot give back: its resident size grows by tens of
// megabytes an hour although nothing more is held. jemalloc returns freed pages on a thread of its
// own after a short while.
//   narenas:4            a few heaps for all threads, not four per processor
//   background_thread    jemalloc's own thread gives freed pages back (nothing to call)
//   dirty_decay_ms:2000  freed pages go back about two seconds after they were freed
//   muzzy_decay_ms:0     and are then released outright
// jemalloc reads this before the process's first allocation.
extern "C" {
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the name and type are jemalloc's
const char *malloc_conf = "narenas:4,background_thread:true,dirty_decay_ms:2000,muzzy_decay_ms:0";
}
