/*
 * Looks once a second for shown portal captures without a picture and reports the wait and its
 * end. Watch starts the timer; Look moves a capture from waiting to seen once its snapshot has a
 * picture, and stops the timer when none waits.
 */
#include "studio/WaitingCaptures.h"

#include "platform/Guarded.h"
#include "scenes/SceneModel.h"
#include "scenes/SourceKinds.h"
#include "scenes/SourceSnapshot.h"

#include <obs.h>

#include <cstring>

namespace {

constexpr int LookIntervalMs = 1000;
constexpr int LooksBeforeSaying = 3;

} // namespace

WaitingCaptures::WaitingCaptures(const SceneModel &scenes, QObject *parent) : QObject(parent), scenes(scenes)
{
    look.setInterval(LookIntervalMs);
    connect(&look, &QTimer::timeout, this,
            [this] { platform::Guarded("the portal captures' look", [this] { Look(); }); });
}

void WaitingCaptures::Watch()
{
    // Starting a running QTimer begins its interval anew, so frequent calls would keep putting the
    // look off.
    if (!look.isActive()) {
        look.start();
    }
}

void WaitingCaptures::Look()
{
    std::set<obs_source_t *> shown;
    // Both indexes may name the same scene; the set then holds its captures once.
    for (const int index : {scenes.ProgrammeIndex(), scenes.CurrentIndex()}) {
        for (const ObsSceneItem &item : ItemsOf(scenes.Scene(index))) {
            obs_source_t *source = obs_sceneitem_get_source(item.Get());
            const char *id = obs_source_get_id(source);
            if (id != nullptr && std::strcmp(id, PortalMonitorCaptureId) == 0 && obs_sceneitem_visible(item.Get())) {
                shown.insert(source);
            }
        }
    }
    // Only what is shown now is remembered: a source that went may come back as another.
    std::erase_if(seen, [&](obs_source_t *source) { return shown.count(source) == 0; });
    std::erase_if(waiting, [&](const auto &entry) { return shown.count(entry.first) == 0; });
    for (obs_source_t *capture : shown) {
        if (seen.count(capture) != 0) {
            continue;
        }
        const QString name = QString::fromUtf8(obs_source_get_name(capture));
        Waiting &wait = waiting[capture];
        if (HasPicture(SourceSnapshot(capture))) {
            seen.insert(capture);
            // The good news is told only if the wait was: a picture within the first looks passes
            // in silence.
            if (wait.said) {
                emit Message(QStringLiteral("%1：已收到桌面门户的画面").arg(name));
            }
            waiting.erase(capture);
        } else if (++wait.looks == LooksBeforeSaying) {
            wait.said = true;
            emit Message(QStringLiteral("%1：等待桌面门户的画面…屏幕上有变化时才会显示").arg(name));
        }
    }
    if (waiting.empty()) {
        look.stop();
    }
}
