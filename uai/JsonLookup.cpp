/*
 * Reads parsed JSON without exceptions by answering a default for a missing or mistyped value,
 * which lets lookups be chained; only ParseReply throws.
 */
#include "uai/JsonLookup.h"

namespace uai {

const Json &Member(const Json &value, const char *name)
{
    // Static because the result is a reference; a found member likewise lives only as long as the
    // value passed in.
    static const Json null;
    if (!value.is_object()) {
        return null;
    }
    const auto found = value.find(name);
    return found == value.end() ? null : *found;
}

std::string Text(const Json &value)
{
    return value.is_string() ? value.get_ref<const std::string &>() : std::string();
}

int64_t Integer(const Json &value)
{
    // The parser stores non-negative integers as unsigned, so 5 is read here and -5 below.
    if (value.is_number_unsigned()) {
        return static_cast<int64_t>(value.get<uint64_t>());
    }
    if (value.is_number_integer()) {
        return value.get<int64_t>();
    }
    return 0;
}

uint64_t Unsigned(const Json &value)
{
    return value.is_number_unsigned() ? value.get<uint64_t>() : 0;
}

Json ParseReply(const std::string &body)
{
    return Json::parse(body, nullptr, true, false);
}

} // namespace uai
