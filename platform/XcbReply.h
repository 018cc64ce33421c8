#pragma once

#include <cstdlib>
#include <memory>

namespace platform {

// Owns what xcb hands out with malloc: replies, errors, events, key code lists.
struct XcbFree {
    void operator()(void *pointer) const { std::free(pointer); }
};
template <typename T> using XcbReply = std::unique_ptr<T, XcbFree>;

} // namespace platform
