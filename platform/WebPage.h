#pragma once

#include <QUrl>

namespace platform {

// Web pages open in the user's browser; only http and https addresses are opened.
bool IsWebAddress(const QUrl &url);
bool OpenWebPage(const QUrl &url);

} // namespace platform
