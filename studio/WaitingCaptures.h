#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <map>
#include <set>

class SceneModel;
struct obs_source;
using obs_source_t = struct obs_source;

// Desktop-portal captures that have had no picture yet. The portal sends a picture only when the
// screen changes, so a restored 全屏 on a screen where nothing moves stays black (libobs 30 with the
// portal of Debian 13 waits for a few changes): after a few seconds the status line names it and
// says why, and again once its picture has come. The captures of the scenes on air and on screen
// are looked at once a second while one waits, not otherwise.
class WaitingCaptures : public QObject {
    Q_OBJECT

public:
    explicit WaitingCaptures(const SceneModel &scenes, QObject *parent = nullptr);

    // The items changed, or another scene shows: the look goes on while a capture waits.
    void Watch();

signals:
    void Message(const QString &text);

private:
    void Look();

    const SceneModel &scenes;
    QTimer look;
    // Each capture shown with no picture yet: how many looks it has waited, and whether that was said.
    struct Waiting {
        int looks = 0;
        bool said = false;
    };
    std::map<obs_source_t *, Waiting> waiting;
    std::set<obs_source_t *> seen; // had a picture
};
