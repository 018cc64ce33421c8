#pragma once

#include <exception>
#include <type_traits>
#include <utility>

namespace platform {

// Writes one debug line that says where an exception was stopped and what it said.
void ReportCaughtException(const char *where, const char *what) noexcept;

// Runs work and stops any exception it throws: at the edge of a thread, a libobs callback or a
// Qt event an exception would end the process (and with it the show). A stopped exception is
// written to the debug output with where it happened, and a value-initialised result (false,
// null, empty) is returned instead.
template <typename Work> std::invoke_result_t<Work> Guarded(const char *where, Work &&work) noexcept
{
    try {
        return std::forward<Work>(work)();
    } catch (const std::exception &error) {
        ReportCaughtException(where, error.what());
    } catch (...) {
        ReportCaughtException(where, "an exception of unknown type");
    }
    if constexpr (!std::is_void_v<std::invoke_result_t<Work>>) {
        return std::invoke_result_t<Work>();
    }
}

} // namespace platform
