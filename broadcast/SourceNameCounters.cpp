/*
 * Builds source names from a counter per scene and kind; an index out of range uses scene 0.
 */
#include "broadcast/SourceNameCounters.h"

std::string SourceNameCounters::Next(int sceneIndex, SourceKind kind)
{
    const int scene = sceneIndex >= 0 && sceneIndex < SceneCount ? sceneIndex : 0;
    const int32_t number = ++counters[static_cast<size_t>(scene)][static_cast<size_t>(kind)];
    return std::string(SourceKindInfoOf(kind).nameWord) + " " + std::to_string(number);
}
