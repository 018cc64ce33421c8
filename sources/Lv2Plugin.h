#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One instance of an installed LV2 audio plugin with two audio inputs and two outputs, hosted with
// lilv. The plugins are found once per process in the folders LV2_PATH names (lilv's default: the
// user's ~/.lv2 and the system's /usr/lib/lv2). The instance gets what plugins commonly require of
// a host: URIDs, options with the block lengths and the sample rate, and a worker that does its work
// at once. Control values are set from any thread and take effect at the next Run.
class Lv2Plugin {
public:
    // The longest block Run hands the plugin; longer blocks are cut into such pieces.
    static constexpr uint32_t MaxBlock = 4096;

    // The plugin with this URI, instantiated at this rate and activated; nothing when it is not
    // installed or does not instantiate (the reason is logged).
    static std::unique_ptr<Lv2Plugin> Create(const std::string &uri, double sampleRate);
    // Whether a plugin with this URI is installed.
    static bool IsInstalled(const std::string &uri);

    ~Lv2Plugin();
    Lv2Plugin(const Lv2Plugin &) = delete;
    Lv2Plugin &operator=(const Lv2Plugin &) = delete;

    // Sets the control port with this symbol, clamped to its range; a symbol it does not have is
    // ignored. Safe from any thread.
    void SetControl(const std::string &symbol, float value);
    // Runs frames of stereo sound in place: left and right hold frames samples each.
    void Run(float *left, float *right, size_t frames);

    struct State;

private:
    explicit Lv2Plugin(std::unique_ptr<State> state);
    std::unique_ptr<State> state;
};
