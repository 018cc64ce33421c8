/*
 * Passes only valid http and https addresses with a host to the desktop, so that file paths and
 * other schemes are refused.
 */
#include "platform/WebPage.h"

#include <QDesktopServices>

namespace platform {

bool IsWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool OpenWebPage(const QUrl &url)
{
    return IsWebAddress(url) && QDesktopServices::openUrl(url);
}

} // namespace platform
