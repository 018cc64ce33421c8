#pragma once

#include <QObject>
#include <QThreadPool>
#include <QTimer>

namespace platform {

// Whether the process's memory comes from jemalloc (the program links it in; builds with
// sanitizers and the test programs use the C library's allocator). jemalloc gives freed memory
// back by itself: the two helpers below then do nothing.
bool HeapIsJemalloc();

// Keeps the C library to a few heaps for all threads instead of one per thread that ever
// allocated (up to eight per core): libobs, x264 and the renderer start dozens of threads, and
// memory freed in one heap is never reused by another, so each heap keeps its own high-water
// mark. Call before any thread starts.
void LimitHeapArenas();

// Gives memory that the program has freed back to the system once a minute. Over a long show the
// many threads of libobs, x264 and the renderer leave freed memory scattered through the C
// library's heaps, which it keeps: the resident size grows although nothing is held. The trim runs
// on a thread of its own, never on the GUI thread.
class MemoryTrim : public QObject {
    Q_OBJECT

public:
    explicit MemoryTrim(QObject *parent = nullptr);
    ~MemoryTrim() override;

private:
    QTimer timer;
    QThreadPool pool;
};

} // namespace platform
