/*
 * Qt's own delivery runs inside the guard, and its result is passed on.
 */
#include "app/GuardedApplication.h"

#include "platform/Guarded.h"

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    return platform::Guarded("an event of the window", [&] { return QApplication::notify(receiver, event); });
}
