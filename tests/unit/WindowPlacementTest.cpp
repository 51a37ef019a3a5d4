/*
 * Tests the screen geometry that keeps browser windows off the kiosk's top bands. SpaceBelowBands
 * cuts a monitor rectangle at the bands' bottom edge. PlaceShownWindow places a newly shown window
 * into that space, and KeepInsideSpace clamps a window a script resized. Each expected rectangle
 * follows from the arithmetic traced in the comments.
 */
#include "core/WindowPlacement.h"

#include <gtest/gtest.h>

#include <ostream>

namespace vz {

// Defined in vz so that gtest finds it by argument-dependent lookup and prints rectangles as "x,y
// wxh" when a comparison fails.
std::ostream& operator<<(std::ostream& out, const ScreenRect& r) {
    return out << r.x << "," << r.y << " " << r.width << "x" << r.height;
}

namespace {

// A 1280x1024 monitor covered by the main window, whose bands end 90 pixels down.
const ScreenRect kMonitor{0, 0, 1280, 1024};
// The space starts at y 90 and is 1024 - 90 = 934 pixels tall.
const ScreenRect kSpace{0, 90, 1280, 934};

TEST(WindowPlacementTest, TheSpaceIsTheMonitorBelowTheBands) {
    EXPECT_EQ(SpaceBelowBands(kMonitor, 90), kSpace);
    // A second monitor to the right, and bands that end above it or below it.
    EXPECT_EQ(SpaceBelowBands({1280, 100, 800, 600}, 150), (ScreenRect{1280, 150, 800, 550}));
    EXPECT_EQ(SpaceBelowBands({1280, 100, 800, 600}, 20), (ScreenRect{1280, 100, 800, 600}));
    EXPECT_EQ(SpaceBelowBands({1280, 100, 800, 600}, 900), (ScreenRect{1280, 700, 800, 0}));
}

TEST(WindowPlacementTest, AShownWindowKeepsClearOfTheBands) {
    // A window already inside the space stays put. Otherwise its size is clamped to the space and
    // it is centred on the whole monitor, not on the space: 640x480 gives x (1280 - 640) / 2 = 320
    // and y (1024 - 480) / 2 = 272. A 200x900 window would centre at y 62, above the bands, so its
    // top is raised to 90.
    struct Case {
        const char* what;
        ScreenRect window;
        ScreenRect expected;
    } cases[] = {
        {"at the top left corner: centred", {0, 0, 640, 480}, {320, 272, 640, 480}},
        {"already inside the space: stays", {10, 90, 300, 200}, {10, 90, 300, 200}},
        {"one pixel over the bands: centred", {500, 89, 300, 200}, {490, 412, 300, 200}},
        {"taller than the space: shrunk, top at the bands", {0, 0, 400, 2000}, {440, 90, 400, 934}},
        {"wider than the monitor: shrunk", {0, 300, 3000, 100}, {0, 462, 1280, 100}},
        {"tall enough to reach the bands when centred: pushed down",
         {0, 0, 200, 900},
         {540, 90, 200, 900}},
        {"past the bottom edge: centred", {100, 900, 300, 300}, {490, 362, 300, 300}},
    };
    for (const Case& c : cases) {
        const ScreenRect placed = PlaceShownWindow(c.window, kMonitor, kSpace);
        EXPECT_EQ(placed, c.expected) << c.what;
        EXPECT_TRUE(kSpace.Contains(placed)) << c.what;
    }
}

TEST(WindowPlacementTest, NothingMovesWhenThereIsNoSpace) {
    const ScreenRect window{0, 0, 640, 480};
    // A bands bottom at or past the monitor's bottom leaves a space of height 0, and then both
    // functions return the window unchanged.
    EXPECT_EQ(PlaceShownWindow(window, kMonitor, SpaceBelowBands(kMonitor, 1024)), window);
    EXPECT_EQ(KeepInsideSpace(window, SpaceBelowBands(kMonitor, 2000)), window);
}

TEST(WindowPlacementTest, AScriptResizeStaysInsideTheSpace) {
    // Only the overhanging edge is moved back: bottom 600 + 500 = 1100 exceeds 1024, so y becomes
    // 1024 - 500 = 524; right edge 1500 exceeds 1280, so x becomes 780. Something larger than the
    // space is clamped to all of it.
    struct Case {
        const char* what;
        ScreenRect window;
        ScreenRect expected;
    } cases[] = {
        {"fits: unchanged", {320, 272, 700, 500}, {320, 272, 700, 500}},
        {"past the bottom: moved up just enough", {320, 600, 300, 500}, {320, 524, 300, 500}},
        {"past the right edge: moved left just enough",
         {1000, 300, 500, 100},
         {780, 300, 500, 100}},
        {"larger than the space: the whole space", {320, 272, 5000, 5000}, {0, 90, 1280, 934}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeepInsideSpace(c.window, kSpace), c.expected) << c.what;
    }
}

TEST(WindowPlacementTest, OverlapAndContainment) {
    const ScreenRect bands{0, 0, 1280, 90};
    // Edges are exclusive: the bands cover rows 0 to 89, so y 89 overlaps and y 90 does not; x
    // 1280 lies just past the right edge.
    EXPECT_TRUE(bands.Overlaps({0, 89, 10, 10}));
    EXPECT_FALSE(bands.Overlaps({0, 90, 10, 10}));
    EXPECT_FALSE(bands.Overlaps({1280, 0, 10, 10}));
    EXPECT_TRUE(kSpace.Contains(kSpace));
    EXPECT_FALSE(kSpace.Contains({0, 89, 10, 10}));
}

}  // namespace
}  // namespace vz
