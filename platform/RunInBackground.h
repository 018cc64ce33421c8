#pragma once

#include "platform/Guarded.h"

#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

namespace platform {

// The one way work leaves the GUI thread: work runs on the pool and its result is handed to done
// on the context's thread. When the context is destroyed first, done is dropped (the work still
// runs to its end). Work gets values only and must not touch the context. An exception that work
// throws is stopped on its thread and done gets a value-initialised result (false, empty, the
// first enumerator) instead; one that done throws is stopped too.
template <typename Work, typename Done> void RunInBackground(QThreadPool *pool, QObject *context, Work work, Done done)
{
    using Result = std::invoke_result_t<Work>;
    auto *watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)]() mutable {
        Guarded("a background task's answer", [&] {
            if constexpr (std::is_void_v<Result>) {
                done();
            } else {
                done(watcher->result());
            }
        });
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(
        pool, [work = std::move(work)]() mutable noexcept { return Guarded("a background task", work); }));
}

} // namespace platform
