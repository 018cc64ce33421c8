#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

namespace platform {

// The one way work leaves the GUI thread: work runs on the pool and its result is handed to done
// on the context's thread. When the context is destroyed first, done is dropped (the work still
// runs to its end). Work gets values only and must not touch the context.
template <typename Work, typename Done> void RunInBackground(QThreadPool *pool, QObject *context, Work work, Done done)
{
    using Result = std::invoke_result_t<Work>;
    auto *watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)]() mutable {
        if constexpr (std::is_void_v<Result>) {
            done();
        } else {
            done(watcher->result());
        }
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(pool, std::move(work)));
}

} // namespace platform
