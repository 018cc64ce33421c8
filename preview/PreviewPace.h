#pragma once

#include <cstdint>

// Which of the programme's frames a preview that shows fewer takes: one when it is due, the due
// times a fixed step apart, so that a programme rate that is no multiple of the preview's still
// gives the preview's rate on average. After a gap, or a timestamp from before (the video was
// restarted), the step starts again from the frame taken.
class PreviewPace {
public:
    explicit PreviewPace(uint64_t intervalNs) : interval(intervalNs) {}

    // Whether the frame of this timestamp (ns) is taken; everyFrame takes each one.
    bool Take(uint64_t timestamp, bool everyFrame)
    {
        const bool restarted = timestamp < due && due - timestamp > 2 * interval;
        if (!everyFrame && !restarted && timestamp < due) {
            return false;
        }
        due = timestamp >= due && timestamp - due < interval ? due + interval : timestamp + interval;
        return true;
    }

private:
    uint64_t interval;
    uint64_t due = 0;
};
