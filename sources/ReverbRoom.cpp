#include "sources/ReverbRoom.h"

#include <algorithm>

ReverbRoom ReverbRoomFor(int amount)
{
    const float share = static_cast<float>(std::clamp(amount, 0, 100)) / 100.0F;
    // 40, a new install's amount, is a lively room for a voice: 1.3 s of tail a quarter of its level.
    return {0.5F + 2.0F * share, 10.0F + 40.0F * share, 5.0F + 15.0F * share, 10.0F + 12.0F * share};
}
