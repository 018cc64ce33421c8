#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

// The bookkeeping of undo and redo, apart from what a step does: each of Lanes (the scenes) keeps
// its own steps, at most Depth of them (the oldest go first); a new step clears what was undone;
// a step may be taken into the one recorded just before it (repeated nudges of one item are one
// step), but only while nothing else happened in its lane since.
template <typename Step, size_t Lanes> class StepHistory {
public:
    static constexpr size_t Depth = 200;

    // Records a step in a lane. When merge is given and the lane's last event was a recorded step,
    // merge(last, step) may take the new step into the last one (it returns true); else the step is
    // added.
    void Record(size_t lane, Step step, const std::function<bool(Step &last, Step &next)> &merge = {})
    {
        Lane &steps = lanes.at(lane);
        steps.undone.clear();
        if (merge && steps.lastWasRecord && !steps.done.empty() && merge(steps.done.back(), step)) {
            return;
        }
        steps.done.push_back(std::move(step));
        if (steps.done.size() > Depth) {
            steps.done.pop_front();
        }
        steps.lastWasRecord = true;
    }

    bool CanUndo(size_t lane) const { return !lanes.at(lane).done.empty(); }
    bool CanRedo(size_t lane) const { return !lanes.at(lane).undone.empty(); }
    size_t UndoCount(size_t lane) const { return lanes.at(lane).done.size(); }

    // Takes the lane's last step back: apply(step) undoes it. False when there is none.
    bool Undo(size_t lane, const std::function<void(Step &)> &apply)
    {
        return Move(lanes.at(lane), &Lane::done, &Lane::undone, apply);
    }
    // Does the lane's last undone step again.
    bool Redo(size_t lane, const std::function<void(Step &)> &apply)
    {
        return Move(lanes.at(lane), &Lane::undone, &Lane::done, apply);
    }

    // Every step of a lane, done and undone.
    void ForEachIn(size_t lane, const std::function<void(Step &)> &visit)
    {
        Lane &steps = lanes.at(lane);
        for (Step &step : steps.done) {
            visit(step);
        }
        for (Step &step : steps.undone) {
            visit(step);
        }
    }
    // Every step of every lane.
    void ForEach(const std::function<void(Step &)> &visit)
    {
        for (size_t lane = 0; lane < Lanes; ++lane) {
            ForEachIn(lane, visit);
        }
    }

private:
    struct Lane {
        std::deque<Step> done;
        std::deque<Step> undone;
        bool lastWasRecord = false;
    };

    static bool Move(Lane &steps, std::deque<Step> Lane::*from, std::deque<Step> Lane::*to,
                     const std::function<void(Step &)> &apply)
    {
        steps.lastWasRecord = false;
        if ((steps.*from).empty()) {
            return false;
        }
        Step step = std::move((steps.*from).back());
        (steps.*from).pop_back();
        apply(step);
        (steps.*to).push_back(std::move(step));
        return true;
    }

    std::array<Lane, Lanes> lanes;
};
