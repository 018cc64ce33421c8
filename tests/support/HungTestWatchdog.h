#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>

// Ends the program with the running test's name when one test has not ended in its time (a modal
// dialog left open, a wait on an event that never comes), instead of leaving the whole program to
// the runner's timeout with nothing to say which test hung.
class HungTestWatchdog : public ::testing::EmptyTestEventListener {
public:
    explicit HungTestWatchdog(std::chrono::seconds limit) : limit(limit), thread([this] { Watch(); }) {}

    HungTestWatchdog(const HungTestWatchdog &) = delete;
    HungTestWatchdog &operator=(const HungTestWatchdog &) = delete;

    ~HungTestWatchdog() override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        changed.notify_all();
        thread.join();
    }

    void OnTestStart(const ::testing::TestInfo &info) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            running = std::string(info.test_suite_name()) + "." + info.name();
            deadline = std::chrono::steady_clock::now() + limit;
        }
        changed.notify_all();
    }

    void OnTestEnd(const ::testing::TestInfo &) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            running.clear();
        }
        changed.notify_all();
    }

private:
    void Watch()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!finished) {
            if (running.empty()) {
                changed.wait(lock);
            } else if (changed.wait_until(lock, deadline) == std::cv_status::timeout && !running.empty() &&
                       std::chrono::steady_clock::now() >= deadline) {
                std::fprintf(stderr, "\n%s has not ended after %lld s: stopping the test program\n", running.c_str(),
                             static_cast<long long>(limit.count()));
                std::fflush(stderr);
                std::_Exit(EXIT_FAILURE);
            }
        }
    }

    const std::chrono::seconds limit;
    std::mutex mutex;
    std::condition_variable changed;
    std::string running;
    std::chrono::steady_clock::time_point deadline;
    bool finished = false;
    std::thread thread; // last: starts once the members above exist
};

// Adds the watchdog to the test program's listeners (which own it).
inline void WatchForHungTests(std::chrono::seconds limit = std::chrono::seconds(240))
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new HungTestWatchdog(limit));
}
