/*
 * Lists /dev/dri with the error-code forms of the iterator, so a missing folder gives an empty
 * string and no exception.
 */
#include "platform/RenderNode.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace platform {

std::string RenderNode()
{
    std::vector<std::string> nodes;
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/dev/dri", error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.rfind("renderD", 0) == 0) {
            nodes.push_back(entry->path().string());
        }
    }
    // Directory order is arbitrary; sorting the paths as text makes the choice repeatable.
    std::sort(nodes.begin(), nodes.end());
    return nodes.empty() ? std::string() : nodes.front();
}

} // namespace platform
