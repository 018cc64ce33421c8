/*
 * Checks an undo history that keeps separate lanes of steps, one per scene. Record adds a step,
 * Undo and Redo hand a step to a callback and return false when there is none, and an optional
 * merge function lets Record fold a new step into the last one. The tests use a fake step made of
 * text and numbers, so what the callbacks receive shows which steps were kept and in what order.
 */
#include "scenes/StepHistory.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A step that says what it did: a name, and for a nudge the item and the distance it covers.
struct FakeStep {
    std::string name;
    int item = 0;
    int distance = 0;
    bool nudge = false;
};

using Steps = StepHistory<FakeStep, 3>;

// Passed to Record: true means that the new step has been absorbed into the last one and takes no
// entry of its own, false that it is to be stored separately. The distances must be added here,
// because the absorbed step is not kept.
bool MergeNudges(FakeStep &last, FakeStep &next)
{
    if (!last.nudge || !next.nudge || last.item != next.item) {
        return false;
    }
    last.distance += next.distance;
    return true;
}

// Undoes everything in the lane and tells what was undone, newest first.
std::vector<std::string> UndoAll(Steps &steps, size_t lane)
{
    std::vector<std::string> undone;
    // The loop body is empty because the callback does the work; Undo returns false once the lane
    // has nothing left, which ends the loop.
    while (
        steps.Undo(lane, [&](FakeStep &step) { undone.push_back(step.name + ":" + std::to_string(step.distance)); })) {
    }
    return undone;
}

} // namespace

TEST(StepHistory, EachSceneKeepsItsOwnStepsAndANewStepClearsWhatWasUndone)
{
    Steps steps;
    steps.Record(0, {"add a"});
    steps.Record(1, {"add b"});
    steps.Record(0, {"move a"});
    EXPECT_EQ(steps.UndoCount(0), 2u);
    EXPECT_EQ(steps.UndoCount(1), 1u);
    EXPECT_FALSE(steps.CanUndo(2));

    std::string applied;
    ASSERT_TRUE(steps.Undo(0, [&](FakeStep &step) { applied = step.name; }));
    EXPECT_EQ(applied, "move a") << "the scene's own last step, not the other scene's";
    EXPECT_TRUE(steps.CanRedo(0));
    EXPECT_FALSE(steps.CanRedo(1));
    ASSERT_TRUE(steps.Redo(0, [&](FakeStep &step) { applied = step.name; }));
    EXPECT_EQ(applied, "move a");

    // Leaves "move a" waiting to be redone, so that the Record after it has something to clear.
    ASSERT_TRUE(steps.Undo(0, [](FakeStep &) {}));
    steps.Record(0, {"remove a"});
    EXPECT_FALSE(steps.CanRedo(0)) << "a new step clears what was undone";
    EXPECT_FALSE(steps.Redo(0, [](FakeStep &) { ADD_FAILURE() << "nothing to redo"; }));
    EXPECT_EQ(UndoAll(steps, 0), (std::vector<std::string>{"remove a:0", "add a:0"}));
    EXPECT_EQ(UndoAll(steps, 1), (std::vector<std::string>{"add b:0"}));
}

TEST(StepHistory, TheOldestStepsGoBeyondTheDepth)
{
    Steps steps;
    // Numbers run from 0 to Depth + 4, five more than fit, so steps 0 to 4 drop out and "step 5"
    // is the oldest left.
    for (size_t n = 0; n < Steps::Depth + 5; ++n) {
        steps.Record(0, {"step " + std::to_string(n)});
    }
    EXPECT_EQ(steps.UndoCount(0), Steps::Depth);
    const std::vector<std::string> undone = UndoAll(steps, 0);
    ASSERT_EQ(undone.size(), Steps::Depth);
    EXPECT_EQ(undone.front(), "step " + std::to_string(Steps::Depth + 4) + ":0");
    EXPECT_EQ(undone.back(), "step 5:0") << "the first five are gone";
}

TEST(StepHistory, NudgesInARowOfOneItemAreOneStep)
{
    struct Case {
        const char *what;
        std::vector<FakeStep> recorded;
        bool undoBetween; // an undo and a redo after the first step
        std::vector<std::string> undone;
    };
    const FakeStep nudgeA{"nudge a", 1, 1, true};
    const FakeStep nudgeB{"nudge b", 2, 1, true};
    const FakeStep dragA{"drag a", 1, 5, false};
    // Only neighbouring nudges of the same item merge: three of distance 1 become one step of 3.
    // In the last case the redone nudge is again the newest step, yet the next nudge must stay
    // separate from it.
    const Case cases[] = {
        {"nudges of one item", {nudgeA, nudgeA, nudgeA}, false, {"nudge a:3"}},
        {"another item between", {nudgeA, nudgeB, nudgeA}, false, {"nudge a:1", "nudge b:1", "nudge a:1"}},
        {"a drag between", {nudgeA, dragA, nudgeA}, false, {"nudge a:1", "drag a:5", "nudge a:1"}},
        {"a drag is never merged", {dragA, dragA}, false, {"drag a:5", "drag a:5"}},
        {"an undo and redo between", {nudgeA, nudgeA}, true, {"nudge a:1", "nudge a:1"}},
    };
    for (const Case &entry : cases) {
        Steps steps;
        for (size_t n = 0; n < entry.recorded.size(); ++n) {
            steps.Record(0, entry.recorded[n], MergeNudges);
            if (entry.undoBetween && n == 0) {
                steps.Undo(0, [](FakeStep &) {});
                steps.Redo(0, [](FakeStep &) {});
            }
        }
        EXPECT_EQ(UndoAll(steps, 0), entry.undone) << entry.what;
    }

    // 250 presses of an arrow key leave the steps before them in the history.
    Steps steps;
    steps.Record(0, {"add a"});
    // Each press has distance 1, so the single merged step ends at 250 and "add a" is still there
    // below it.
    for (int press = 0; press < 250; ++press) {
        steps.Record(0, nudgeA, MergeNudges);
    }
    EXPECT_EQ(UndoAll(steps, 0), (std::vector<std::string>{"nudge a:250", "add a:0"}));
}
