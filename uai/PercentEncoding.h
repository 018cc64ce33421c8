#pragma once

#include <string>
#include <string_view>

namespace uai {

// RFC 3986: unreserved characters (letters, digits, "-", ".", "_", "~") stay, every other byte
// becomes %XX, so a value cannot change which path or query is requested.
std::string PercentEncode(std::string_view text);

} // namespace uai
