#pragma once

// The reverb's room for an amount: the level of the dry voice stays; the tail grows longer and
// louder with the amount.
struct ReverbRoom {
    float decaySeconds = 0;
    float lateLevel = 0;  // percent of the voice
    float earlyLevel = 0; // percent of the voice
    float sizeMetres = 0;
};
ReverbRoom ReverbRoomFor(int amount);
