#pragma once

#include <cstdint>
#include <string>

// How many threads the two big consumers of a machine without a GPU get. Left to themselves, Mesa's
// software rasteriser (llvmpipe) takes one thread per processor and x264 one and a half frame
// threads per processor: on a large machine both spend more on handing work between threads than on
// the work, and x264 keeps pictures for every frame thread. Measured with a full-screen capture of
// a moving picture on 15 processors (CPU s per s; libobs's render time per frame of 33 ms):
// - 1280x720 at 30 fps: one thread 1.17 (30 ms a frame, no room: a second picture over half the
//   canvas lags 27 % of the frames), 2 threads 1.40 (25 ms; that scene lags 3 %), 3 threads 1.39
//   (17 ms; that scene keeps up at 26 ms), 6 threads 1.47;
// - 1920x1080 at 30 fps: 2 threads lag 15 %, 3 keep up at 2.5, 6 at 2.8; with the second picture 4
//   threads take 33 ms a frame and lag, 6 keep up at 28 ms.
// On 2 processors 720p30 keeps up with 2 threads (22 ms) and 1080p30 lags with any count.
// x264: 3 or 4 threads keep up at 720p30 and 1080p30, with the PSNR of 22 threads or better.

// The processors this process may run on (its affinity, as taskset and cpusets set it); at least 1.
unsigned UsableProcessors();

// llvmpipe's rasteriser threads for a canvas: 3 up to 1280x720, 6 above, never more than the
// processors.
unsigned RasterizerThreads(uint32_t width, uint32_t height, unsigned processors);

// Sets LP_NUM_THREADS for libobs's graphics, for the canvas the program starts with, unless the user
// has set it. Call before libobs starts its graphics: llvmpipe reads it once, when its first context
// is made, so a larger canvas chosen later keeps the threads of the first; with a GPU it has no
// effect.
void ChooseRasterizerThreads(uint32_t width, uint32_t height);

// Whether the rasteriser's threads in force (LP_NUM_THREADS as the graphics started with it) are
// fewer than a canvas wants; false when they are not known.
bool RasterizerThreadsFewerThanWanted(uint32_t width, uint32_t height);

// x264's frame threads for a canvas: 3 up to 720p, 4 above, never more than x264's own choice for
// the machine (one and a half per processor).
unsigned X264Threads(uint32_t width, uint32_t height, unsigned processors);

// The x264 option string that sets them ("threads=4").
std::string X264ThreadOptions(uint32_t width, uint32_t height, unsigned processors);
