/*
 * Keeps one counter per scene and kind: Next raises it and builds a name from it, and Note lifts
 * it to the number in an existing name so that later names continue above.
 */
#include "scenes/SourceNameCounters.h"

#include <algorithm>
#include <charconv>

namespace {

// An index out of range counts as scene 0, which keeps the array access in bounds.
int SceneSlot(int sceneIndex)
{
    return sceneIndex >= 0 && sceneIndex < SourceNameCounters::SceneCount ? sceneIndex : 0;
}

} // namespace

void SourceNameCounters::Note(int sceneIndex, const std::string &name)
{
    for (int kind = 0; kind < SourceKindCount; ++kind) {
        const std::string prefix = std::string(SourceKindInfoOf(static_cast<SourceKind>(kind)).nameWord) + " ";
        // At most nine digits pass, as 999999999 still fits in int32_t.
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.size() - prefix.size() > 9) {
            continue;
        }
        int32_t number = 0;
        const char *digits = name.c_str() + prefix.size();
        const auto [end, error] = std::from_chars(digits, name.c_str() + name.size(), number);
        if (error == std::errc() && end == name.c_str() + name.size()) {
            int32_t &counter = counters[static_cast<size_t>(SceneSlot(sceneIndex))][static_cast<size_t>(kind)];
            // Names may come in any order: after 5, noting 3 leaves 5.
            counter = std::max(counter, number);
        }
    }
}

std::string SourceNameCounters::Next(int sceneIndex, SourceKind kind)
{
    const int scene = SceneSlot(sceneIndex);
    const int32_t number = ++counters[static_cast<size_t>(scene)][static_cast<size_t>(kind)];
    return std::string(SourceKindInfoOf(kind).nameWord) + " " + std::to_string(number);
}
