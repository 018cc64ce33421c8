#pragma once

#include "scenes/SourceKinds.h"

#include <array>
#include <string>

// Names of new sources: the kind's word and a number counted per root scene and per kind
// ("摄像头 1" is the first camera of each scene). Numbers are never given back.
class SourceNameCounters {
public:
    static constexpr int SceneCount = 3;

    std::string Next(int sceneIndex, SourceKind kind);
    // Counts on from a name already in the scene ("文本 3": the next text is "文本 4").
    void Note(int sceneIndex, const std::string &name);

private:
    std::array<std::array<int32_t, SourceKindCount>, SceneCount> counters{};
};
