#pragma once

#include "media/ObsHandles.h"

#include <array>
#include <functional>
#include <string>

// How one scene gives way to the next on air and in the recording.
enum class TransitionKind { Cut, Fade, Slide, Wipe, FadeToColor };

struct TransitionKindInfo {
    TransitionKind kind;
    const char *name;     // as stored ("SceneTransition")
    const char *sourceId; // libobs's transition kind (obs-transitions)
    const char *label;    // what the settings call it
};

// In the order the settings list them.
const std::array<TransitionKindInfo, 5> &TransitionKinds();
const TransitionKindInfo &TransitionKindInfoOf(TransitionKind kind);
// A stored name; 淡入淡出 for one that is not known.
TransitionKind TransitionKindFromName(const std::string &name);

inline constexpr int TransitionMinimumMs = 100;
inline constexpr int TransitionMaximumMs = 5000;
inline constexpr int TransitionDefaultMs = 300;
int TransitionMsWithin(int milliseconds);

// The programme's transition: it holds output channel 0, and every scene change on air goes
// through it. A change asked for while another is still under way first lets that one arrive
// (its target shown whole), then goes on from there: the picture never shows black or a scene
// that was left.
class ProgrammeTransition {
public:
    ProgrammeTransition();
    // Takes the transition off output channel 0.
    ~ProgrammeTransition();
    ProgrammeTransition(const ProgrammeTransition &) = delete;
    ProgrammeTransition &operator=(const ProgrammeTransition &) = delete;

    // The kind and length the next changes take; what is on air stays.
    void Choose(TransitionKind kind, int milliseconds);
    TransitionKind Kind() const { return kind; }
    int Milliseconds() const { return milliseconds; }

    // Shows the scene at once (the start, a scene restored).
    void Show(obs_source_t *scene);
    // Goes to the scene the chosen way.
    void To(obs_source_t *scene);
    // The scene on air once the change under way (if any) has arrived.
    ObsSource Target() const;
    // A change is under way.
    bool Moving() const;
    // How far the change under way has come, 0 … 1.
    float Progress() const;
    // Told of each scene the programme shows or goes to (横竖同播's second shape follows it).
    void SetTargetChanged(std::function<void(obs_source_t *scene)> told) { targetChanged = std::move(told); }

private:
    ObsSource MakeTransition(TransitionKind of) const;

    void Tell(obs_source_t *scene) const;

    TransitionKind kind = TransitionKind::Fade;
    int milliseconds = TransitionDefaultMs;
    ObsSource transition; // made of kind
    std::function<void(obs_source_t *)> targetChanged;
};
