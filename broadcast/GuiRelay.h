#pragma once

#include <QMetaObject>

#include <mutex>

// Carries what libobs threads report to an object of the GUI thread for as long as the object
// lives: a report posted before Detach arrives on the GUI thread (or is dropped with the object),
// none after.
template <typename Target> class GuiRelay {
public:
    explicit GuiRelay(Target *target) : target(target) {}

    void Detach()
    {
        std::lock_guard lock(mutex);
        target = nullptr;
    }

    template <typename Work> void Post(Work work)
    {
        std::lock_guard lock(mutex);
        if (target != nullptr) {
            QMetaObject::invokeMethod(
                target, [to = target, work = std::move(work)] { work(*to); }, Qt::QueuedConnection);
        }
    }

private:
    std::mutex mutex;
    Target *target;
};
