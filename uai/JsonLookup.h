#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace uai {

using Json = nlohmann::json;

// Forgiving reads of a reply: none of them throws.

// The member of an object by name; null when the value is no object or has no such member.
const Json &Member(const Json &value, const char *name);
// The text of a string; empty text for anything else.
std::string Text(const Json &value);
// A signed or unsigned integer; 0 for anything else (floating numbers, booleans, strings).
int64_t Integer(const Json &value);
// An unsigned integer; 0 for anything else, negative numbers included.
uint64_t Unsigned(const Json &value);

// Strict parse of a whole reply body; throws on anything that is not one JSON value.
Json ParseReply(const std::string &body);

} // namespace uai
