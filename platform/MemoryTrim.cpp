/*
 * Tunes the C library's allocator through an arena limit and a periodic trim, both skipped under
 * jemalloc.
 */
#include "platform/MemoryTrim.h"

#include <dlfcn.h>
#include <malloc.h>

namespace platform {

namespace {

constexpr int TrimIntervalMs = 60000;
constexpr int HeapArenas = 4;

} // namespace

bool HeapIsJemalloc()
{
    // Only jemalloc is expected to export mallctl; the lookup runs once.
    static const bool jemalloc = dlsym(RTLD_DEFAULT, "mallctl") != nullptr;
    return jemalloc;
}

void LimitHeapArenas()
{
    if (!HeapIsJemalloc()) {
        mallopt(M_ARENA_MAX, HeapArenas);
    }
}

MemoryTrim::MemoryTrim(QObject *parent) : QObject(parent)
{
    if (HeapIsJemalloc()) {
        return;
    }
    pool.setMaxThreadCount(1);
    pool.setObjectName(QStringLiteral("MemoryTrim"));
    connect(&timer, &QTimer::timeout, this, [this] {
        // A trim still running makes this tick pass, so none queue up.
        if (pool.activeThreadCount() == 0) {
            pool.start([] { malloc_trim(0); });
        }
    });
    timer.start(TrimIntervalMs);
}

MemoryTrim::~MemoryTrim()
{
    // No new trim may start while the last one is awaited.
    timer.stop();
    pool.waitForDone();
}

} // namespace platform
