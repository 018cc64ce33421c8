/*
 * Works out thread counts for software rendering and x264 from the canvas's pixel count and the
 * processors this process may use. The rasteriser's count travels through the environment variable
 * LP_NUM_THREADS: ChooseRasterizerThreads writes it, and RasterizerThreadsFewerThanWanted later
 * compares it with what another canvas would get. The x264 count is returned as option text
 * instead.
 */
#include "media/ThreadChoice.h"

#include "platform/DebugOutput.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <sched.h>

namespace {

constexpr unsigned SmallCanvasRasterizerThreads = 3;
constexpr unsigned LargeCanvasRasterizerThreads = 6;

bool LargerThan720p(uint32_t width, uint32_t height)
{
    // Counts pixels, so 720x1280 ranks with 1280x720 and neither is larger. The 64-bit product
    // cannot overflow.
    return uint64_t{width} * height > uint64_t{1280} * 720;
}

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

unsigned RasterizerThreads(uint32_t width, uint32_t height, unsigned processors)
{
    const unsigned wanted = LargerThan720p(width, height) ? LargeCanvasRasterizerThreads : SmallCanvasRasterizerThreads;
    // With 15 processors 1920x1080 gets 6 and 1280x720 gets 3; with 2 both get 2, and a count of 0
    // still gives 1.
    return std::clamp(processors, 1u, wanted);
}

void ChooseRasterizerThreads(uint32_t width, uint32_t height)
{
    if (std::getenv("LP_NUM_THREADS") != nullptr) {
        return; // the user's own choice
    }
    const std::string threads = std::to_string(RasterizerThreads(width, height, UsableProcessors()));
    setenv("LP_NUM_THREADS", threads.c_str(), 0);
    platform::WriteDebugLine("software rendering, if any, on " + threads + " threads");
}

bool RasterizerThreadsFewerThanWanted(uint32_t width, uint32_t height)
{
    const char *inForce = std::getenv("LP_NUM_THREADS");
    if (inForce == nullptr) {
        return false;
    }
    unsigned threads = 0;
    const char *end = inForce + std::strlen(inForce);
    const auto [stop, error] = std::from_chars(inForce, end, threads);
    // The whole value must be a number: "4x" stops early and counts as not known.
    if (error != std::errc() || stop != end) {
        return false;
    }
    return threads < RasterizerThreads(width, height, UsableProcessors());
}

unsigned X264Threads(uint32_t width, uint32_t height, unsigned processors)
{
    const unsigned wanted = LargerThan720p(width, height) ? 4 : 3;
    // Integer arithmetic rounds down: 1 processor gives 1, 2 give 3, so 1920x1080 on 2 processors
    // gets 3 threads, not 4.
    const unsigned own = std::max(1u, processors * 3 / 2);
    return std::min(wanted, own);
}

std::string X264ThreadOptions(uint32_t width, uint32_t height, unsigned processors)
{
    return "threads=" + std::to_string(X264Threads(width, height, processors));
}
