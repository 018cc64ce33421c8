/*
 * Checks that a token survives protection and is given back only under the key that protected it.
 * Each protector keeps its key in its own folder, and Protect creates it there when needed. A text
 * that cannot be opened comes back empty and does not throw.
 */
#include "platform/TokenProtection.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(TokenProtection, RoundTripsUnderTheSameKeyAndHidesTheToken)
{
    TemporaryFolder home;
    const platform::TokenProtector protector(home / "keys/VeskLive");
    const std::string token = "tok-维斯克-0123456789";

    const std::string protectedText = protector.Protect(token);
    EXPECT_TRUE(platform::TokenProtector::IsProtected(protectedText));
    EXPECT_EQ(protectedText.find(token), std::string::npos);
    EXPECT_NE(protector.Protect(token), protectedText) << "every protection takes a fresh nonce";
    EXPECT_EQ(protector.Unprotect(protectedText), token);

    struct stat key {};
    ASSERT_EQ(stat((home / "keys/VeskLive/TokenKey").c_str(), &key), 0);
    EXPECT_EQ(key.st_mode & 0777, 0600u);
    EXPECT_EQ(key.st_size, 32);
}

TEST(TokenProtection, ForeignKeyDamagedTextAndPlainTokens)
{
    TemporaryFolder home;
    const platform::TokenProtector mine(home / "mine");
    const platform::TokenProtector theirs(home / "theirs");
    const std::string protectedText = mine.Protect("secret");
    // Creates the second key, so the failure below comes from a wrong key; the "nokey" folder
    // covers a missing one.
    theirs.Protect("makes their key");

    EXPECT_EQ(theirs.Unprotect(protectedText), "") << "another user's key opens nothing";
    EXPECT_EQ(platform::TokenProtector(home / "nokey").Unprotect(protectedText), "");

    std::string damaged = protectedText;
    // Swaps one character for another from the base64 alphabet, so the text still decodes and the
    // change has to be noticed afterwards.
    damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';
    EXPECT_EQ(mine.Unprotect(damaged), "");
    EXPECT_EQ(mine.Unprotect("vesk-protected:1:not base64 !"), "");
    EXPECT_EQ(mine.Unprotect("vesk-protected:1:"), "");

    EXPECT_EQ(mine.Unprotect("plain-token"), "plain-token") << "older files hold the token in plain text";
    EXPECT_EQ(mine.Protect(""), "");
}
