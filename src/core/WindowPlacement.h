#pragma once

namespace vz {

// A rectangle on the screen, in pixels.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
    bool Contains(const ScreenRect& other) const;
    bool Overlaps(const ScreenRect& other) const;
    bool operator==(const ScreenRect&) const = default;
};

// Where the program's other windows may go: the monitor below the main window's menu and
// tool bands, which must stay in sight. Empty (no height) when the bands fill the monitor.
ScreenRect SpaceBelowBands(const ScreenRect& monitor, int bandsBottom);

// Where a window that has just appeared goes when no window manager places it (the X
// server leaves every window where it was asked to be, often the top left corner, over
// the main window's bands). A window that lies inside the space stays where it is; any
// other is shrunk to fit the space and centred on the main window, as near to its middle
// as the space allows.
ScreenRect PlaceShownWindow(const ScreenRect& window, const ScreenRect& mainWindow,
                            const ScreenRect& space);

// A window resized by a page's script: never larger than the space, and moved only as far
// as it takes to keep it inside the space (its top left corner stays where it can).
ScreenRect KeepInsideSpace(const ScreenRect& window, const ScreenRect& space);

}  // namespace vz
