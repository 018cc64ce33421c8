#pragma once

#include "app/MediaStartup.h"
#include "broadcast/MediaPipeline.h"
#include "broadcast/ObsRuntime.h"
#include "platform/X11Display.h"
#include "support/ChildProcess.h"
#include "support/TemporaryFolder.h"

#include <QApplication>

#include <obs.h>

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

// Starts libobs as the program does (X11 EGL on Qt's display, 720p video, 48 kHz stereo, plugin
// modules) for the tests of one program, and shuts it down after them.
class ObsTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_NE(QtX11Display(), nullptr) << "the tests need an X display (run them under xvfb-run)";
        ASSERT_TRUE(StartMediaPipeline(configFolder / "PluginConfig", 2, "default", "default"));
    }
    void TearDown() override { ShutdownObs(); }

private:
    TemporaryFolder configFolder;
};

// main() of a libobs test program: the Qt application must exist before libobs starts and after
// it has shut down.
#define VESK_OBS_TEST_MAIN()                                                                                           \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        SelectX11Platform();                                                                                           \
        QApplication application(argc, argv);                                                                          \
        ::testing::InitGoogleTest(&argc, argv);                                                                        \
        ::testing::AddGlobalTestEnvironment(new ObsTestEnvironment);                                                   \
        return RUN_ALL_TESTS();                                                                                        \
    }

// The same with a window manager that speaks EWMH running beside the tests, for the tests that list
// and capture windows.
#define VESK_OBS_TEST_MAIN_WITH_WINDOW_MANAGER()                                                                       \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        SelectX11Platform();                                                                                           \
        QApplication application(argc, argv);                                                                          \
        ChildProcess windowManager({"/usr/bin/openbox", "--sm-disable"});                                              \
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); /* lets it take the display */                    \
        ::testing::InitGoogleTest(&argc, argv);                                                                        \
        ::testing::AddGlobalTestEnvironment(new ObsTestEnvironment);                                                   \
        return RUN_ALL_TESTS();                                                                                        \
    }
