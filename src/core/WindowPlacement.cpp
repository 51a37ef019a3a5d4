/*
 * Fits the program's secondary windows into the monitor space below the main window's bands. Both
 * fitting functions first shrink a window to the space, then clamp its position with ClampSpan.
 */
#include "core/WindowPlacement.h"

#include <algorithm>

namespace vz {

namespace {

// Puts a span of the given length inside [low, high), at wanted when it fits there.
int ClampSpan(int wanted, int length, int low, int high) {
    // A span that would run past the end is pulled back to high - length, then one that would
    // start before low is moved to low: wanted 150, length 100, range [0, 200) gives 100.
    return std::max(low, std::min(wanted, high - length));
}

}  // namespace

bool ScreenRect::Contains(const ScreenRect& other) const {
    return other.x >= x && other.y >= y && other.Right() <= Right() && other.Bottom() <= Bottom();
}

bool ScreenRect::Overlaps(const ScreenRect& other) const {
    return other.x < Right() && x < other.Right() && other.y < Bottom() && y < other.Bottom();
}

ScreenRect SpaceBelowBands(const ScreenRect& monitor, int bandsBottom) {
    // Clamping keeps the top on the monitor, so bands reaching its bottom give height 0 and never
    // a negative one.
    const int top = std::clamp(bandsBottom, monitor.y, monitor.Bottom());
    return {monitor.x, top, monitor.width, monitor.Bottom() - top};
}

ScreenRect PlaceShownWindow(const ScreenRect& window, const ScreenRect& mainWindow,
                            const ScreenRect& space) {
    // An empty space leaves nowhere to place the window, so it is returned as given.
    if (space.width <= 0 || space.height <= 0 || space.Contains(window)) {
        return window;
    }
    ScreenRect placed;
    placed.width = std::min(window.width, space.width);
    placed.height = std::min(window.height, space.height);
    const int middleX = mainWindow.x + mainWindow.width / 2;
    const int middleY = mainWindow.y + mainWindow.height / 2;
    placed.x = ClampSpan(middleX - placed.width / 2, placed.width, space.x, space.Right());
    placed.y = ClampSpan(middleY - placed.height / 2, placed.height, space.y, space.Bottom());
    return placed;
}

ScreenRect KeepInsideSpace(const ScreenRect& window, const ScreenRect& space) {
    if (space.width <= 0 || space.height <= 0) {
        return window;
    }
    ScreenRect kept;
    kept.width = std::min(window.width, space.width);
    kept.height = std::min(window.height, space.height);
    kept.x = ClampSpan(window.x, kept.width, space.x, space.Right());
    kept.y = ClampSpan(window.y, kept.height, space.y, space.Bottom());
    return kept;
}

}  // namespace vz
