/*
 * Takes the movies location from Qt, or else Videos under the home folder, and tidies doubled
 * slashes and dot parts.
 */
#include "platform/VideosFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {

std::string VideosFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (folder.isEmpty()) {
        const QString home = QDir::homePath();
        if (home.isEmpty()) {
            return {};
        }
        folder = home + QStringLiteral("/Videos");
    }
    return QDir::cleanPath(folder).toStdString();
}

} // namespace platform
