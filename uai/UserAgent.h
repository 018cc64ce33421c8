#pragma once

#include <string>

namespace uai {

// "VeskUai/<version> (Linux/<major>.<minor>.<build>)", the numbers from the kernel release: the
// system it runs on, in the format the platform knows.
std::string FormatUserAgent(const std::string &kernelRelease);

// Built once per process.
const std::string &UserAgent();

} // namespace uai
