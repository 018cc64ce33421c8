#pragma once

#include <string>

class SceneModel;

// Keeps the scenes in a document of UserData: restores them at start, writes them (atomically)
// when they changed since the last write.
class SavedScenes {
public:
    SavedScenes(SceneModel &scenes, std::string path);

    enum class Restored {
        Nothing,   // no document yet
        Scenes,    // the document's items are in the scenes
        KeptAside, // the document could not be read; it was moved to KeptAsidePath
    };
    Restored Restore();
    const std::string &KeptAsidePath() const { return keptAside; }

    // Writes the scenes when they differ from what was last read or written; false when a write
    // failed (it is tried again next time).
    bool SaveIfChanged();

private:
    SceneModel &scenes;
    std::string path;
    std::string written; // the document as last read or written
    std::string keptAside;
};
