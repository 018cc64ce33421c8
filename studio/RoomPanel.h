#pragma once

#include <QString>
#include <QUrl>

struct RoomInfo;

// What the room panel shows, copied out of a RoomInfo block.
struct RoomPanelState {
    bool shown = false;
    QString roomUrl;
    QString roomName;
    QString roomType; // category, "-" and dialect when there is one, then " >"
    QString nickname;
    QString roomId;
    QString hotValue;
    QString fans;
};

RoomPanelState RoomPanelStateFrom(const RoomInfo &info);

// "<category> >" or "<category>-<dialect> >".
QString RoomTypeText(const QString &category, const QString &dialect);

// The room page is opened only when it is a web address on the platform's site host.
bool IsRoomPageOnSite(const QUrl &page, const QUrl &siteHost);
