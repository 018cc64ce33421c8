#pragma once

#include <cstdint>
#include <string>

// How many threads the two big consumers of a machine without a GPU get. Left to themselves, Mesa's
// software rasteriser (llvmpipe) takes one thread per processor and x264 one and a half frame
// threads per processor: on a large machine both spend more on handing work between threads than on
// the work, and x264 keeps pictures for every frame thread. Measured on a 15-processor machine with
// a full-screen capture of a moving picture: 6 rasteriser threads keep 1080p30 without lagged frames
// (4 nearly, 2 lag), and 3 or 4 x264 threads keep up at 720p30 and 1080p30.

// The processors this process may run on (its affinity, as taskset and cpusets set it); at least 1.
unsigned UsableProcessors();

// llvmpipe's rasteriser threads: enough for the largest canvas of the presets (1080p30), never more
// than the processors.
unsigned RasterizerThreads(unsigned processors);

// Sets LP_NUM_THREADS for libobs's graphics unless the user has set it. Call before libobs starts
// its graphics (llvmpipe reads it once, when its first context is made); with a GPU it has no effect.
void ChooseRasterizerThreads();

// x264's frame threads for a canvas: 3 up to 720p, 4 above, never more than x264's own choice for
// the machine (one and a half per processor).
unsigned X264Threads(uint32_t width, uint32_t height, unsigned processors);

// The x264 option string that sets them ("threads=4").
std::string X264ThreadOptions(uint32_t width, uint32_t height, unsigned processors);
