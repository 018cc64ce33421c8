/*
 * Keeps one libobs transition on the programme's output channel and changes the scene inside it,
 * so the channel itself is reassigned only when the kind of transition changes. Show jumps to a
 * scene and To moves there over the chosen time. Target and Moving ask libobs for the present
 * state, and To and Choose rely on them to handle a change still under way.
 */
#include "scenes/SceneTransition.h"

#include "media/MediaPipeline.h"

#include <obs.h>

#include <algorithm>

namespace {

// Fade must stay second, since TransitionKindInfoOf falls back to index 1.
constexpr std::array<TransitionKindInfo, 5> Kinds{{
    {TransitionKind::Cut, "cut", "cut_transition", "切换"},
    {TransitionKind::Fade, "fade", "fade_transition", "淡入淡出"},
    {TransitionKind::Slide, "slide", "slide_transition", "滑动"},
    {TransitionKind::Wipe, "wipe", "wipe_transition", "擦除"},
    {TransitionKind::FadeToColor, "fade_to_color", "fade_to_color_transition", "渐变到颜色"},
}};

} // namespace

const std::array<TransitionKindInfo, 5> &TransitionKinds()
{
    return Kinds;
}

const TransitionKindInfo &TransitionKindInfoOf(TransitionKind kind)
{
    for (const TransitionKindInfo &info : Kinds) {
        if (info.kind == kind) {
            return info;
        }
    }
    return Kinds[1];
}

// A name not in the table, such as an empty one, gives Fade.
TransitionKind TransitionKindFromName(const std::string &name)
{
    for (const TransitionKindInfo &info : Kinds) {
        if (name == info.name) {
            return info.kind;
        }
    }
    return TransitionKind::Fade;
}

int TransitionMsWithin(int milliseconds)
{
    return std::clamp(milliseconds, TransitionMinimumMs, TransitionMaximumMs);
}

// The transition is made from kind, so kind has to be declared before it in the class to be
// initialised in time.
ProgrammeTransition::ProgrammeTransition() : transition(MakeTransition(kind))
{
    obs_set_output_source(ProgrammeChannel, transition.Get());
}

ProgrammeTransition::~ProgrammeTransition()
{
    // The channel lets go of the transition before its scenes are cleared from it.
    obs_set_output_source(ProgrammeChannel, nullptr);
    if (transition) {
        obs_transition_clear(transition.Get());
    }
}

ObsSource ProgrammeTransition::MakeTransition(TransitionKind of) const
{
    ObsSource made =
        ObsSource::Adopt(obs_source_create_private(TransitionKindInfoOf(of).sourceId, "VeskLive.Transition", nullptr));
    if (!made) {
        // A libobs without the kind: a cut always works.
        made = ObsSource::Adopt(obs_source_create_private("cut_transition", "VeskLive.Transition", nullptr));
    }
    if (made) {
        obs_transition_set_alignment(made.Get(), OBS_ALIGN_CENTER);
        obs_transition_set_scale_type(made.Get(), OBS_TRANSITION_SCALE_ASPECT);
    }
    return made;
}

void ProgrammeTransition::Choose(TransitionKind chosen, int chosenMs)
{
    // The length is taken even when the kind stays the same; it applies from the next start.
    milliseconds = TransitionMsWithin(chosenMs);
    if (chosen == kind && transition) {
        return;
    }
    ObsSource next = MakeTransition(chosen);
    if (!next) {
        return;
    }
    // Set only once the new transition exists, so after a failure kind still describes the one in
    // use.
    kind = chosen;
    if (transition) {
        // The new transition takes over what the old one shows, and its place on air.
        const ObsSource onAir = Target();
        // The new transition is given its scene before it goes on the channel, and the old one is
        // cleared after leaving it, so no empty picture is put out between them.
        obs_transition_set(next.Get(), onAir.Get());
        obs_set_output_source(ProgrammeChannel, next.Get());
        obs_transition_clear(transition.Get());
    } else {
        obs_set_output_source(ProgrammeChannel, next.Get());
    }
    transition = std::move(next);
}

void ProgrammeTransition::Tell(obs_source_t *scene) const
{
    if (targetChanged) {
        targetChanged(scene);
    }
}

void ProgrammeTransition::Show(obs_source_t *scene)
{
    if (transition) {
        obs_transition_set(transition.Get(), scene);
        Tell(scene);
    }
}

// While A is moving to B, a call for C first settles on B and then starts from B to C. A call for
// B settles there and starts nothing. When B is already shown and at rest, the picture is left
// alone, though the listener has been told by then.
void ProgrammeTransition::To(obs_source_t *scene)
{
    if (!transition || scene == nullptr) {
        return;
    }
    Tell(scene);
    if (kind == TransitionKind::Cut) {
        obs_transition_set(transition.Get(), scene);
        return;
    }
    const ObsSource target = Target();
    if (target.Get() == scene && !Moving()) {
        return;
    }
    if (Moving()) {
        // The change under way arrives first.
        obs_transition_set(transition.Get(), target.Get());
        if (target.Get() == scene) {
            return;
        }
    }
    obs_transition_start(transition.Get(), OBS_TRANSITION_MODE_AUTO, static_cast<uint32_t>(milliseconds), scene);
}

ObsSource ProgrammeTransition::Target() const
{
    // During a move libobs returns the scene being moved to, otherwise the one shown. The
    // reference it adds is released by the handle.
    return ObsSource::Adopt(transition ? obs_transition_get_active_source(transition.Get()) : nullptr);
}

float ProgrammeTransition::Progress() const
{
    // With no transition the answer is 1, the value of a finished move.
    return transition ? obs_transition_get_time(transition.Get()) : 1.0f;
}

bool ProgrammeTransition::Moving() const
{
    // Source B is filled only while a move runs; at the end libobs shifts it to A. Adopt releases
    // the reference taken for the test.
    return transition &&
           static_cast<bool>(ObsSource::Adopt(obs_transition_get_source(transition.Get(), OBS_TRANSITION_SOURCE_B)));
}
