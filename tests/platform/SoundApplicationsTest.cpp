// Which of the applications playing is the one an application sound source captures.
#include "platform/SoundApplications.h"

#include <gtest/gtest.h>

using platform::ChooseSoundApplication;
using platform::SoundApplication;

TEST(SoundApplicationsTest, TheChosenNamesPlayingSoundIsCaptured)
{
    const std::vector<SoundApplication> playing = {
        {1, 0, "Chat", "", false},
        {2, 0, "Music", "", true},  // a paused tab
        {3, 0, "Music", "", false}, // the one that plays
        {4, 0, "Game", "", true},
    };
    const struct {
        const char *wanted;
        std::optional<uint32_t> sinkInput;
    } rows[] = {
        {"Music", 3u},                               // the playing one before a paused one of the same name
        {"Game", 4u},                                // paused, but the only one of its name
        {"Chat", 1u},       {"music", std::nullopt}, // names are compared as they are
        {"", std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.wanted);
        const auto chosen = ChooseSoundApplication(row.wanted, playing);
        EXPECT_EQ(chosen ? std::optional(chosen->sinkInput) : std::nullopt, row.sinkInput);
    }
}
