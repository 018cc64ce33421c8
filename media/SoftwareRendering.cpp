/*
 * Tells from the GL renderer's name whether drawing costs processor time. The libobs query enters
 * the graphics context, asks the current context and keeps the answer for later calls.
 */
#include "media/SoftwareRendering.h"

#include <obs.h>

#include <cstring>
#include <dlfcn.h>
#include <optional>

bool IsSoftwareRenderer(const char *rendererName)
{
    return rendererName != nullptr &&
           (std::strstr(rendererName, "llvmpipe") != nullptr || std::strstr(rendererName, "softpipe") != nullptr ||
            std::strstr(rendererName, "Software Rasterizer") != nullptr);
}

bool CurrentContextRendersInSoftware()
{
    // The symbol comes with the GL library libobs loaded.
    using GetString = const unsigned char *(*)(unsigned int);
    constexpr unsigned int GlRenderer = 0x1F01;
    // Looked up among the libraries already loaded in the process; null when none offers the
    // symbol.
    const auto getString = reinterpret_cast<GetString>(dlsym(RTLD_DEFAULT, "glGetString"));
    return getString != nullptr && IsSoftwareRenderer(reinterpret_cast<const char *>(getString(GlRenderer)));
}

bool LibobsRendersInSoftware()
{
    static std::optional<bool> software; // GUI thread
    if (!software) {
        // Returns without filling "software", so a call made too early does not fix the answer at
        // false.
        if (!obs_initialized() || obs_get_video() == nullptr) {
            return false;
        }
        obs_enter_graphics();
        // glGetString answers for the context current on this thread, so this must stay between
        // entering and leaving.
        software = CurrentContextRendersInSoftware();
        obs_leave_graphics();
    }
    return *software;
}
