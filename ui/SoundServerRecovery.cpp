#include "ui/SoundServerRecovery.h"

#include "platform/DebugOutput.h"
#include "platform/RunInBackground.h"
#include "platform/SoundServerWatch.h"
#include "ui/AudioControlsPanel.h"

#include <obs.h>

SoundServerRecovery::SoundServerRecovery(AudioControlsPanel &controls, QObject *parent)
    : QObject(parent), controls(controls), watch(new platform::SoundServerWatch(this))
{
    pool.setMaxThreadCount(1);
    connect(watch, &platform::SoundServerWatch::Lost, this,
            [this] { emit Message(QStringLiteral("声音服务已断开，麦克风和桌面声音将在它恢复后自动重新连接")); });
    connect(watch, &platform::SoundServerWatch::Returned, this, &SoundServerRecovery::Rebuild);
}

SoundServerRecovery::~SoundServerRecovery()
{
    pool.waitForDone();
}

void SoundServerRecovery::Rebuild()
{
    if (rebuilding) {
        rebuildAgain = true; // the server came and went again meanwhile
        return;
    }
    rebuilding = true;
    controls.ReleaseCaptures();
    // libobs keeps one connection to the sound server for all its captures and makes a new one only
    // once the last capture is destroyed. The audio thread may hold the old ones until its next
    // tick, and libobs destroys sources on a thread of its own: this waits for both.
    platform::RunInBackground(
        &pool, this, [] { return obs_wait_for_destroy_queue(); },
        [this](bool) {
            controls.RestoreCaptures();
            rebuilding = false;
            if (rebuildAgain) {
                rebuildAgain = false;
                Rebuild();
                return;
            }
            platform::WriteDebugLine("sound server: the captures were made anew");
            emit Message(QStringLiteral("声音服务已恢复，麦克风和桌面声音已重新连接"));
        });
}
