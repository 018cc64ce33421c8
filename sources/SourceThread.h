#pragma once

#include "platform/Guarded.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// A thread of a source's own that sleeps until there is work. What it reads is changed through
// Change (under its lock), which wakes it; the thread takes its next piece of work with Next.
// Hold it as the source's last member: it is then stopped and joined before the rest goes.
class SourceThread {
public:
    SourceThread() = default;
    ~SourceThread()
    {
        {
            std::lock_guard lock(mutex);
            ending = true;
        }
        wake.notify_all();
        if (thread.joinable()) {
            thread.join();
        }
    }
    SourceThread(const SourceThread &) = delete;
    SourceThread &operator=(const SourceThread &) = delete;

    // Call once everything the thread reads exists. An exception that ends the run ends the
    // source's thread only: the source then shows what it showed.
    void Start(std::function<void()> run)
    {
        thread = std::thread([run = std::move(run)] { platform::Guarded("a source's thread", run); });
    }

    template <typename ChangeFunction> void Change(ChangeFunction change)
    {
        {
            std::lock_guard lock(mutex);
            change();
        }
        wake.notify_one();
    }

    // On the thread: waits until ready() holds, then take() takes the work, both under the lock;
    // false when the source is going away.
    template <typename Ready, typename Take> bool Next(Ready ready, Take take)
    {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return ending || ready(); });
        if (ending) {
            return false;
        }
        take();
        return true;
    }

private:
    std::mutex mutex;
    std::condition_variable wake;
    bool ending = false;
    std::thread thread;
};
