/*
 * Copies the library's room block into Qt strings that outlive it, builds the room type label, and
 * tests whether a page has the same scheme, host and port as the site.
 */
#include "studio/RoomPanel.h"

#include "platform/WebPage.h"

#include <VeskUai/VeskUai.h>

RoomPanelState RoomPanelStateFrom(const RoomInfo &info)
{
    // A null field becomes an empty string, so a null dialect gives the label without a dash.
    const auto text = [](const char *value) { return QString::fromUtf8(value != nullptr ? value : ""); };
    RoomPanelState state;
    state.shown = true;
    state.roomUrl = text(info.roomUrl);
    state.roomName = text(info.roomName);
    state.roomType = RoomTypeText(text(info.categoryName), text(info.dialect));
    state.nickname = text(info.nickname);
    state.roomId = text(info.roomId);
    state.hotValue = text(info.hotValue);
    state.fans = text(info.fans);
    return state;
}

QString RoomTypeText(const QString &category, const QString &dialect)
{
    return dialect.isEmpty() ? category + QStringLiteral(" >")
                             : category + QLatin1Char('-') + dialect + QStringLiteral(" >");
}

bool IsRoomPageOnSite(const QUrl &page, const QUrl &siteHost)
{
    // A missing port counts as 443 for https and 80 otherwise, so an https page without a port
    // matches a site that spells out 443.
    return platform::IsWebAddress(page) && page.scheme().compare(siteHost.scheme(), Qt::CaseInsensitive) == 0 &&
           page.host().compare(siteHost.host(), Qt::CaseInsensitive) == 0 &&
           page.port(page.scheme() == QLatin1String("https") ? 443 : 80) ==
               siteHost.port(siteHost.scheme() == QLatin1String("https") ? 443 : 80);
}
