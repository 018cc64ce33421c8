/*
 * Runs xdg-open as a child process and reports only its failure, through one call of failed. The
 * QProcess is a child of context, so it goes when context does, and otherwise deletes itself once
 * its outcome is known.
 */
#include "platform/FolderOpening.h"

#include "platform/DebugOutput.h"

#include <QMetaObject>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace platform {

void OpenFolder(const QString &folder, QObject *context, std::function<void()> failed)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        WriteDebugLine("a folder cannot be opened: there is no xdg-open");
        // Queued, so that failed runs from context's event loop after OpenFolder has returned.
        QMetaObject::invokeMethod(context, std::move(failed), Qt::QueuedConnection);
        return;
    }
    auto *process = new QProcess(context);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    const auto fail = [process, failed](const QString &why) {
        WriteDebugLine("the folder could not be opened: " + why.toStdString());
        failed();
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::errorOccurred, process, [process, fail](QProcess::ProcessError error) {
        // A process that never started emits no finished signal, so this case is reported here. A
        // crash emits finished too and is left to the handler below, or failed would be called
        // twice.
        if (error == QProcess::FailedToStart) {
            fail(process->errorString());
        }
    });
    QObject::connect(process, &QProcess::finished, process, [process, fail](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0) {
            fail(QStringLiteral("xdg-open ended with %1").arg(code));
        } else {
            process->deleteLater();
        }
    });
    // A file URL: xdg-open never takes the path for an option.
    process->start(opener, {QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)});
}

} // namespace platform
