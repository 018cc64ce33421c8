#include "media/ThreadChoice.h"

#include "platform/DebugOutput.h"

#include <algorithm>
#include <cstdlib>
#include <sched.h>

namespace {

constexpr unsigned LargestCanvasRasterizerThreads = 6;

} // namespace

unsigned UsableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return 1;
    }
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

unsigned RasterizerThreads(unsigned processors)
{
    return std::clamp(processors, 1u, LargestCanvasRasterizerThreads);
}

void ChooseRasterizerThreads()
{
    if (std::getenv("LP_NUM_THREADS") != nullptr) {
        return; // the user's own choice
    }
    const std::string threads = std::to_string(RasterizerThreads(UsableProcessors()));
    setenv("LP_NUM_THREADS", threads.c_str(), 0);
    platform::WriteDebugLine("software rendering, if any, on " + threads + " threads");
}

unsigned X264Threads(uint32_t width, uint32_t height, unsigned processors)
{
    const unsigned wanted = uint64_t{width} * height > uint64_t{1280} * 720 ? 4 : 3;
    const unsigned own = std::max(1u, processors * 3 / 2);
    return std::min(wanted, own);
}

std::string X264ThreadOptions(uint32_t width, uint32_t height, unsigned processors)
{
    return "threads=" + std::to_string(X264Threads(width, height, processors));
}
