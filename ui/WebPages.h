#pragma once

#include <QUrl>

// The platform's pages that the menus open (settings of the build).
struct WebPages {
    QUrl help;
    QUrl feedback;
    QUrl quickguide;
    QUrl iosGuide;
    QUrl androidGuide;
};
