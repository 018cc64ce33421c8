/*
 * Checks that generated names number the sources from 1, with a separate count for each pair of
 * scene and source kind; one object holds the counts, so call order matters.
 */
#include "scenes/SourceNameCounters.h"

#include <gtest/gtest.h>

TEST(SourceNameCounters, SourceNamesCountPerSceneAndKind)
{
    SourceNameCounters names;
    EXPECT_EQ(names.Next(0, SourceKind::Camera), "摄像头 1");
    EXPECT_EQ(names.Next(1, SourceKind::Camera), "摄像头 1") << "each scene counts on its own";
    EXPECT_EQ(names.Next(0, SourceKind::Camera), "摄像头 2");
    EXPECT_EQ(names.Next(0, SourceKind::ScreenRegion), "截屏 1");
    EXPECT_EQ(names.Next(0, SourceKind::ScreenRegion), "截屏 2");
    EXPECT_EQ(names.Next(2, SourceKind::NetworkStream), "网络视频源 1");
    EXPECT_EQ(names.Next(2, SourceKind::Game), "游戏 1");
}
