#pragma once

#include <string>

namespace uai {

// "VeskUai/<version> (Windows/<major>.<minor>.<build>)", the numbers from the kernel release.
std::string FormatUserAgent(const std::string &kernelRelease);

// Built once per process.
const std::string &UserAgent();

} // namespace uai
