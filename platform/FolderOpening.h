#pragma once

#include <QString>

#include <functional>

class QObject;

namespace platform {

// Opens a folder in the desktop's file manager (xdg-open, which picks it); failed is called on
// context's thread when it could not: no xdg-open, or xdg-open found no program for folders or
// could not start it. Nothing is called while the file manager runs or once it has opened.
void OpenFolder(const QString &folder, QObject *context, std::function<void()> failed);

} // namespace platform
