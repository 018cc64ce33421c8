#pragma once

#include <cstddef>
#include <cstdint>

// Feeds one reply body to the reader of every operation, frees what they return and aborts when a
// reader throws, leaves a text in the store or hands out a block on failure.
int FuzzOneReply(const uint8_t *data, size_t size);
