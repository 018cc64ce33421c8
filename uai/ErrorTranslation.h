#pragma once

#include "VeskUai/VeskUai.h"

#include <new>
#include <stdexcept>

namespace uai {

// Runs an operation's body and turns whatever it throws into a result code; nothing crosses the
// library boundary. JSON errors (parse, type, iterator) are not std::out_of_range or
// std::invalid_argument, so they become E_FAIL.
template <typename Body> HRESULT Guarded(Body &&body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    } catch (const std::out_of_range &) {
        return E_BOUNDS;
    } catch (const std::invalid_argument &) {
        return E_INVALIDARG;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace uai
