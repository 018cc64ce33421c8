/*
 * Checks the text form of a GUID and the version of newly made ones.
 */
#include "platform/Guid.h"

#include <gtest/gtest.h>
#include <regex>

TEST(Guid, FormatsBracedLowerCaseFieldsInOrder)
{
    // 0x00EF must keep its leading zeros, and the array's first two bytes form the fourth group.
    const platform::Guid guid{0x0A1B2C3D, 0x00EF, 0xABCD, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    EXPECT_EQ(platform::FormatGuid(guid), "{0a1b2c3d-00ef-abcd-0123-456789abcdef}");
}

TEST(Guid, NewGuidsAreRandomVersionFour)
{
    const std::string first = platform::FormatGuid(platform::NewGuid());
    const std::string second = platform::FormatGuid(platform::NewGuid());
    EXPECT_NE(first, second);
    // The leading 4 is the version; 8 to b is the variant.
    EXPECT_TRUE(std::regex_match(
        first, std::regex(R"(\{[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\})")))
        << first;
}
