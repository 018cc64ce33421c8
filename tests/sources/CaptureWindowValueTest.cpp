/*
 * Checks the text form of a chosen window, which is id, title and class separated by CR LF, and
 * the search that finds that window again in a list of open ones. The search needs the class as
 * well as the id, since an id may by then belong to another program's window.
 */
#include "sources/WindowCaptureSource.h"

#include <gtest/gtest.h>

TEST(CaptureWindowValue, ReadsAndWritesTheWindowCaptureKey)
{
    struct Case {
        std::string text;
        uint32_t id;
        std::string title;
        std::string windowClass;
    };
    // Missing fields come back empty, and an id that is not a number becomes 0 without losing the
    // title and class after it.
    const Case cases[] = {
        {"4194305\r\n维斯克 - 窗口\r\nvesk", 4194305, "维斯克 - 窗口", "vesk"},
        {"77\r\ntitle only", 77, "title only", ""},
        {"", 0, "", ""},
        {"not a number\r\nx\r\ny", 0, "x", "y"},
    };
    for (const Case &entry : cases) {
        const CaptureWindowValue value = ParseCaptureWindow(entry.text);
        EXPECT_EQ(value.id, entry.id) << entry.text;
        EXPECT_EQ(value.title, entry.title) << entry.text;
        EXPECT_EQ(value.windowClass, entry.windowClass) << entry.text;
    }
    EXPECT_EQ(FormatCaptureWindow({12, "a\tb", "c"}), "12\r\na\tb\r\nc");
}

TEST(CaptureWindowValue, TheChosenWindowIsFoundAgainAfterItsProgramRestarts)
{
    const std::vector<platform::X11Window> windows = {
        {10, "浏览器 - 新闻", "browser"},
        {11, "Level 2 - Game", "game"},
        {12, "Game settings", "game"},
        {13, "Level 1 - Game", "other"},
    };
    // An id counts only together with its class; otherwise the closest title within the class
    // wins. "Level 1 - Game" is one edit from window 11, which beats window 13 with the exact
    // title but another class. A wanted id of 0 finds nothing, even with a class that is present.
    const struct Case {
        const char *what;
        CaptureWindowValue wanted;
        uint32_t expected;
    } cases[] = {
        {"its id, of its class", {12, "anything", "game"}, 12},
        {"an id of another class is not it", {10, "Level 1 - Game", "game"}, 11},
        {"same title and class under a new id", {99, "Game settings", "game"}, 12},
        {"the only window of the class, another title", {99, "浏览器 - 首页", "browser"}, 10},
        {"of several, the title most alike", {99, "Level 1 - Game", "game"}, 11},
        {"of several, the title most alike, the other way", {99, "Game options", "game"}, 12},
        {"no window of the class", {99, "Level 1 - Game", "missing"}, 0},
        {"without a class only the title counts", {99, "Level 1 - Game", ""}, 0},
        {"nothing chosen", {0, "", "game"}, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ChooseCaptureWindow(c.wanted, windows), c.expected) << c.what;
    }
    EXPECT_EQ(EditDistance("Level 1", "Level 2"), 1u);
    EXPECT_EQ(EditDistance("", "abc"), 3u);
    // Two replacements (k to s, e to i) and one added g.
    EXPECT_EQ(EditDistance("kitten", "sitting"), 3u);
}
