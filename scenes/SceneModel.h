#pragma once

#include "media/ObsHandles.h"
#include "media/StreamingConfiguration.h"
#include "scenes/SceneTransition.h"
#include "scenes/SourceKinds.h"
#include "scenes/SourceNameCounters.h"

#include <array>
#include <string>
#include <vector>

// The scene's items from the bottom up, each held (the scene may change while they are used).
std::vector<ObsSceneItem> ItemsOf(obs_scene_t *scene);

struct CaptureRegion {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The three root scenes (one per scene tab), the one on air (through the programme's transition), the naming of
// new sources, the sources added without an editor, and the watermark over all three scenes.
// Every source the program makes is private to it (obs_source_create_private, obs_load_private_source):
// names are counted per scene, so "文本 1" may stand in two scenes, and libobs 30 renames a public
// source whose name another public source holds ("文本 1 2"); private ones keep theirs on 29 and 30.
class SceneModel {
public:
    static constexpr int SceneCount = SourceNameCounters::SceneCount;

    SceneModel();
    ~SceneModel();
    SceneModel(const SceneModel &) = delete;
    SceneModel &operator=(const SceneModel &) = delete;

    // The scene shown and arranged (in 导播模式 the one being prepared).
    int CurrentIndex() const { return currentSceneIndex; }
    obs_scene_t *Scene(int index) const;
    obs_scene_t *CurrentScene() const { return Scene(currentSceneIndex); }
    // The scene on air (the one the transition shows or goes to).
    int ProgrammeIndex() const { return programmeIndex; }
    // Makes the scene the current one; outside 导播模式 it goes on air too, through the programme's
    // transition.
    void Select(int index);
    // 导播模式: scenes are chosen and arranged while another stays on air, until Take. Leaving it
    // makes the programme's scene the current one again, with no change on air.
    void SetStudioMode(bool on);
    bool StudioMode() const { return studioMode; }
    // Takes the current scene on air through the transition.
    void Take();
    // At start: the scenes on air and current as they were, with no transition.
    void Restore(int programme, int current, bool studio);
    ProgrammeTransition &Programme() { return programme; }

    std::string MakeSourceName(SourceKind kind);
    // New names of the scene's kind count on from this one (a restored source's name).
    void NoteSourceName(int sceneIndex, const std::string &name) { names.Note(sceneIndex, name); }
    // Adds an item of the source on top of the scene on screen.
    ObsSceneItem AddToCurrentScene(obs_source_t *source);

    ObsSceneItem AddFullScreenSource(bool showCursor);
    ObsSceneItem AddScreenRegionSource(const CaptureRegion &region, bool showCursor);
    // A new screen capture of the kind (its name counted, the pointer as asked, the primary monitor
    // on X11), not yet in a scene.
    ObsSource CreateScreenCapture(SourceKind kind, bool showCursor);
    // Cuts the region out of an existing screen capture and adds it to the scene on screen.
    ObsSceneItem AddRegionOfCapture(obs_source_t *capture, const CaptureRegion &region);

    // Removes the watermark items from every scene.
    void RemoveWatermark();
    // Lays the watermark picture over all three scenes, locked, in the corner.
    bool PlaceWatermark(const std::string &pngPath, const StreamingConfiguration &preset, uint8_t corner);

    static bool IsWatermark(obs_source_t *source);

private:
    ProgrammeTransition programme; // on output channel 0; released after the scenes it shows
    std::array<ObsScene, SceneCount> rootScenes;
    int currentSceneIndex = 0;
    int programmeIndex = 0;
    bool studioMode = false;
    SourceNameCounters names;
};
