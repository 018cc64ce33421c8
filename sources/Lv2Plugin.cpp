/*
 * Hosts one LV2 plugin through lilv and runs stereo sound through it in blocks. Create looks the
 * URI up in the process-wide world, builds the features, instantiates the plugin, connects its
 * ports to buffers inside State and activates it, in that order. From then on SetControl leaves
 * values in atomics, and Run copies them to the control ports, feeds the sound through and copies
 * the result back. The plugin keeps pointers into State, which therefore has to stay at one
 * address until the instance is freed.
 */
#include "sources/Lv2Plugin.h"

#include <obs.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>
#include <map>
#include <mutex>

namespace {

// The plugins installed, read once; lilv's world is not shared between threads, so every use of it
// holds the lock.
std::mutex worldMutex;

// Callers hold worldMutex. The world is loaded at the first call and kept until the process ends,
// so plugins installed later are not seen.
LilvWorld *World()
{
    static LilvWorld *world = [] {
        LilvWorld *made = lilv_world_new();
        lilv_world_load_all(made);
        return made;
    }();
    return world;
}

// The plugin belongs to the world and must not be freed by the caller; null when the URI is not
// found.
const LilvPlugin *FindPlugin(LilvWorld *world, const std::string &uri)
{
    LilvNode *node = lilv_new_uri(world, uri.c_str());
    const LilvPlugin *plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
    lilv_node_free(node);
    return plugin;
}

// URIs as numbers, the same for every plugin of the process.
class UridMap {
public:
    // Numbers start at 1 because 0 means no URID: the first URI gets 1, the second 2, and a URI
    // seen before keeps its number. The mutex is separate from worldMutex since a plugin may map
    // URIs while Create holds that one.
    static LV2_URID Map(LV2_URID_Map_Handle, const char *uri)
    {
        static UridMap map;
        std::lock_guard lock(map.mutex);
        const auto [found, added] = map.ids.try_emplace(uri, static_cast<LV2_URID>(map.ids.size() + 1));
        return found->second;
    }

private:
    std::mutex mutex;
    std::map<std::string, LV2_URID> ids;
};

// Held by pointer, since the plugin keeps the address of value. After the setup only Run writes
// value, so a SetControl in the middle of a block changes nothing the plugin is reading.
struct Control {
    uint32_t index = 0;
    float minimum = 0;
    float maximum = 0;
    std::atomic<float> wanted{0};
    float value = 0; // what the plugin reads, copied from wanted at each run
};

} // namespace

struct Lv2Plugin::State {
    LilvInstance *instance = nullptr;
    LV2_URID_Map map{nullptr, UridMap::Map};
    LV2_Worker_Schedule schedule{};
    const LV2_Worker_Interface *worker = nullptr;
    int32_t minBlock = 1;
    int32_t maxBlock = static_cast<int32_t>(MaxBlock);
    int32_t nominalBlock = 1024;
    float rate = 48000;
    std::array<LV2_Options_Option, 5> options{};
    std::array<LV2_Feature, 5> features{};
    std::array<const LV2_Feature *, 6> featureList{};
    std::map<std::string, std::unique_ptr<Control>> controls;
    // Each float has its own allocation: growing a vector of plain floats would move those already
    // connected.
    std::vector<std::unique_ptr<float>> unusedControls; // control ports nobody sets, and outputs
    std::array<std::vector<float>, 2> inputs;
    std::array<std::vector<float>, 2> outputs;
    std::vector<uint8_t> eventsIn;
    std::vector<uint8_t> eventsOut;
    LV2_URID sequenceType = 0;
    LV2_URID chunkType = 0;

    // The body runs before the members are destroyed, so the plugin is gone while its ports still
    // point at live buffers.
    ~State()
    {
        if (instance != nullptr) {
            lilv_instance_deactivate(instance);
            lilv_instance_free(instance);
        }
    }

    // The work a plugin schedules is done at once, on the thread that runs it.
    static LV2_Worker_Status ScheduleWork(LV2_Worker_Schedule_Handle handle, uint32_t size, const void *data)
    {
        auto *self = static_cast<State *>(handle);
        // worker is filled in after instantiation, so work scheduled while the plugin is still
        // being made is refused too.
        if (self->worker == nullptr || self->worker->work == nullptr) {
            return LV2_WORKER_ERR_UNKNOWN;
        }
        return self->worker->work(lilv_instance_get_handle(self->instance), Respond, self, size, data);
    }

    // Since the work runs inside ScheduleWork, the plugin's work_response is entered before its
    // schedule call returns.
    static LV2_Worker_Status Respond(LV2_Worker_Respond_Handle handle, uint32_t size, const void *data)
    {
        auto *self = static_cast<State *>(handle);
        if (self->worker == nullptr || self->worker->work_response == nullptr) {
            return LV2_WORKER_ERR_UNKNOWN;
        }
        return self->worker->work_response(lilv_instance_get_handle(self->instance), size, data);
    }

    // Must run before instantiation, with rate already set. The options and features hold
    // addresses of State's members, not copies. The zeroed last option and the null at the end of
    // featureList tell the plugin where to stop reading, so five features take six slots.
    void MakeFeatures()
    {
        const auto urid = [this](const char *uri) { return map.map(map.handle, uri); };
        sequenceType = urid(LV2_ATOM__Sequence);
        chunkType = urid(LV2_ATOM__Chunk);
        const LV2_URID intType = urid(LV2_ATOM__Int);
        const LV2_URID floatType = urid(LV2_ATOM__Float);
        options = {{
            {LV2_OPTIONS_INSTANCE, 0, urid(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), intType, &minBlock},
            {LV2_OPTIONS_INSTANCE, 0, urid(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType, &maxBlock},
            {LV2_OPTIONS_INSTANCE, 0, urid(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t), intType, &nominalBlock},
            {LV2_OPTIONS_INSTANCE, 0, urid(LV2_PARAMETERS__sampleRate), sizeof(float), floatType, &rate},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
        }};
        schedule = {this, ScheduleWork};
        features = {{
            {LV2_URID__map, &map},
            {LV2_OPTIONS__options, options.data()},
            {LV2_WORKER__schedule, &schedule},
            {LV2_BUF_SIZE__boundedBlockLength, nullptr},
            {LV2_CORE__hardRTCapable, nullptr},
        }};
        for (size_t i = 0; i < features.size(); ++i) {
            featureList[i] = &features[i];
        }
        featureList.back() = nullptr;
    }

    // Connects every port: two audio inputs and outputs, the controls at their defaults, atom
    // ports to empty sequences. False when the plugin is not a stereo effect.
    bool ConnectPorts(LilvWorld *world, const LilvPlugin *plugin)
    {
        LilvNode *audioClass = lilv_new_uri(world, LV2_CORE__AudioPort);
        LilvNode *controlClass = lilv_new_uri(world, LV2_CORE__ControlPort);
        LilvNode *atomClass = lilv_new_uri(world, LV2_ATOM__AtomPort);
        LilvNode *inputClass = lilv_new_uri(world, LV2_CORE__InputPort);
        LilvNode *optional = lilv_new_uri(world, LV2_CORE__connectionOptional);
        bool connected = true;
        size_t audioIn = 0;
        size_t audioOut = 0;
        constexpr size_t EventBytes = 8192;
        eventsIn.assign(EventBytes, 0);
        eventsOut.assign(EventBytes, 0);
        for (std::vector<float> &buffer : inputs) {
            buffer.assign(MaxBlock, 0.0F);
        }
        for (std::vector<float> &buffer : outputs) {
            buffer.assign(MaxBlock, 0.0F);
        }
        const uint32_t count = lilv_plugin_get_num_ports(plugin);
        for (uint32_t index = 0; index < count && connected; ++index) {
            const LilvPort *port = lilv_plugin_get_port_by_index(plugin, index);
            const bool input = lilv_port_is_a(plugin, port, inputClass);
            if (lilv_port_is_a(plugin, port, audioClass)) {
                // Port order decides the channel: the first audio input gets inputs[0], which Run
                // fills with left, the second inputs[1]. A third port in one direction ends the
                // loop, and a mono plugin fails the count at the end.
                size_t &taken = input ? audioIn : audioOut;
                if (taken >= 2) {
                    connected = false;
                    break;
                }
                lilv_instance_connect_port(instance, index, (input ? inputs : outputs)[taken++].data());
            } else if (lilv_port_is_a(plugin, port, controlClass)) {
                LilvNode *defaultValue = nullptr;
                LilvNode *minimum = nullptr;
                LilvNode *maximum = nullptr;
                lilv_port_get_range(plugin, port, &defaultValue, &minimum, &maximum);
                // Frees the node as well. A bound the plugin does not state arrives as null and
                // becomes plus or minus 1e9.
                const auto read = [](LilvNode *node, float fallback) {
                    const float value = node != nullptr ? lilv_node_as_float(node) : fallback;
                    lilv_node_free(node);
                    return value;
                };
                const float low = read(minimum, -1e9F);
                const float high = read(maximum, 1e9F);
                // With a range of 20 to 100 and no default, 0 is clamped to 20.
                const float start = std::clamp(read(defaultValue, 0.0F), low, high);
                if (input) {
                    auto control = std::make_unique<Control>();
                    control->index = index;
                    control->minimum = low;
                    control->maximum = high;
                    control->wanted = start;
                    control->value = start;
                    lilv_instance_connect_port(instance, index, &control->value);
                    controls.emplace(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), std::move(control));
                } else {
                    unusedControls.push_back(std::make_unique<float>(start));
                    lilv_instance_connect_port(instance, index, unusedControls.back().get());
                }
            } else if (lilv_port_is_a(plugin, port, atomClass)) {
                // Atom ports of one direction share a buffer; the events a plugin writes to
                // eventsOut are not read.
                if (input) {
                    lilv_instance_connect_port(instance, index, eventsIn.data());
                } else {
                    lilv_instance_connect_port(instance, index, eventsOut.data());
                }
            } else if (!lilv_port_has_property(plugin, port, optional)) {
                connected = false; // a kind of port this host does not know
            }
        }
        lilv_node_free(audioClass);
        lilv_node_free(controlClass);
        lilv_node_free(atomClass);
        lilv_node_free(inputClass);
        lilv_node_free(optional);
        return connected && audioIn == 2 && audioOut == 2;
    }

    // Needed before each block, because the plugin overwrites the output header with the size of
    // what it wrote. The sizes leave out the atom header: the empty input sequence has just its 8
    // byte body, and the output offers 8192 - 8 = 8184 bytes.
    void ClearEvents()
    {
        auto *in = reinterpret_cast<LV2_Atom_Sequence *>(eventsIn.data());
        in->atom.size = sizeof(LV2_Atom_Sequence_Body);
        in->atom.type = sequenceType;
        in->body = {};
        // An output sequence says how much room it has; the plugin writes its events into it.
        auto *out = reinterpret_cast<LV2_Atom_Sequence *>(eventsOut.data());
        out->atom.size = static_cast<uint32_t>(eventsOut.size() - sizeof(LV2_Atom));
        out->atom.type = chunkType;
    }
};

Lv2Plugin::Lv2Plugin(std::unique_ptr<State> made) : state(std::move(made)) {}

Lv2Plugin::~Lv2Plugin() = default;

bool Lv2Plugin::IsInstalled(const std::string &uri)
{
    std::lock_guard lock(worldMutex);
    return FindPlugin(World(), uri) != nullptr;
}

std::unique_ptr<Lv2Plugin> Lv2Plugin::Create(const std::string &uri, double sampleRate)
{
    // Held to the end, as the port setup uses lilv's world as well as the lookup.
    std::lock_guard lock(worldMutex);
    LilvWorld *world = World();
    const LilvPlugin *plugin = FindPlugin(world, uri);
    if (plugin == nullptr) {
        blog(LOG_WARNING, "the LV2 plugin %s is not installed", uri.c_str());
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->rate = static_cast<float>(sampleRate);
    state->MakeFeatures();
    state->instance = lilv_plugin_instantiate(plugin, sampleRate, state->featureList.data());
    if (state->instance == nullptr) {
        blog(LOG_WARNING, "the LV2 plugin %s did not start", uri.c_str());
        return nullptr;
    }
    state->worker = static_cast<const LV2_Worker_Interface *>(
        lilv_instance_get_extension_data(state->instance, LV2_WORKER__interface));
    if (!state->ConnectPorts(world, plugin)) {
        blog(LOG_WARNING, "the LV2 plugin %s is not a stereo effect this program can host", uri.c_str());
        // Freed and cleared here because the instance is not yet activated, while ~State would
        // deactivate it first.
        lilv_instance_free(state->instance);
        state->instance = nullptr;
        return nullptr;
    }
    state->ClearEvents();
    lilv_instance_activate(state->instance);
    return std::unique_ptr<Lv2Plugin>(new Lv2Plugin(std::move(state)));
}

// Takes no lock: the map does not change after Create, and wanted is atomic.
void Lv2Plugin::SetControl(const std::string &symbol, float value)
{
    const auto found = state->controls.find(symbol);
    if (found != state->controls.end()) {
        Control &control = *found->second;
        control.wanted = std::clamp(value, control.minimum, control.maximum);
    }
}

// Works in State's buffers without a lock, so two calls on one object must not overlap. A call
// with 10000 frames runs blocks of 4096, 4096 and 1808.
void Lv2Plugin::Run(float *left, float *right, size_t frames)
{
    for (auto &[symbol, control] : state->controls) {
        // Taken once for the whole call, so its blocks all see the same values. Relaxed order is
        // enough because each value stands alone.
        control->value = control->wanted.load(std::memory_order_relaxed);
    }
    for (size_t done = 0; done < frames;) {
        const size_t block = std::min<size_t>(frames - done, MaxBlock);
        // The ports stay connected to State's buffers, so the sound is copied in and out instead
        // of reconnecting them for each call.
        std::memcpy(state->inputs[0].data(), left + done, block * sizeof(float));
        std::memcpy(state->inputs[1].data(), right + done, block * sizeof(float));
        state->ClearEvents();
        lilv_instance_run(state->instance, static_cast<uint32_t>(block));
        if (state->worker != nullptr && state->worker->end_run != nullptr) {
            state->worker->end_run(lilv_instance_get_handle(state->instance));
        }
        std::memcpy(left + done, state->outputs[0].data(), block * sizeof(float));
        std::memcpy(right + done, state->outputs[1].data(), block * sizeof(float));
        done += block;
    }
}
