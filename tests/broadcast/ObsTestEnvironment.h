#pragma once

#include "app/MediaStartup.h"
#include "media/MediaPipeline.h"
#include "media/ObsRuntime.h"
#include "platform/X11Display.h"
#include "support/ChildProcess.h"
#include "support/HungTestWatchdog.h"
#include "support/TemporaryFolder.h"

#include <QApplication>

#include <obs.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>
#include <xcb/xcb.h>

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
        WatchForHungTests();                                                                                           \
        ::testing::AddGlobalTestEnvironment(new ObsTestEnvironment);                                                   \
        return RUN_ALL_TESTS();                                                                                        \
    }

// Waits until a window manager that speaks EWMH has taken the display (it names itself on the root);
// false when none did within five seconds.
inline bool WaitForWindowManager()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    bool named = false;
    for (int tries = 0; atom != nullptr && !named && tries < 500; ++tries) {
        xcb_get_property_reply_t *property = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        named = property != nullptr && xcb_get_property_value_length(property) == 4;
        std::free(property);
        if (!named) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::free(atom);
    xcb_disconnect(connection);
    return named;
}

// The same with a window manager that speaks EWMH running beside the tests, for the tests that list
// and capture windows.
#define VESK_OBS_TEST_MAIN_WITH_WINDOW_MANAGER()                                                                       \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        SelectX11Platform();                                                                                           \
        QApplication application(argc, argv);                                                                          \
        ChildProcess windowManager({"/usr/bin/openbox", "--sm-disable"});                                              \
        if (!WaitForWindowManager()) {                                                                                 \
            std::fprintf(stderr, "no window manager took the display\n");                                              \
            return 1;                                                                                                  \
        }                                                                                                              \
        ::testing::InitGoogleTest(&argc, argv);                                                                        \
        WatchForHungTests();                                                                                           \
        ::testing::AddGlobalTestEnvironment(new ObsTestEnvironment);                                                   \
        return RUN_ALL_TESTS();                                                                                        \
    }
