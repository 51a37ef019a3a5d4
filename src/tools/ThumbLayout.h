#pragma once

#include <vector>

namespace vz {

// Where the thumbnails window puts its pictures: one column down the left edge of the
// screen, square pictures, starting with the current tab.

// 120, 160 or 200 pixels for the size items 0, 1 and 2; 120 for any other.
int ThumbSizeForIndex(int index);

// The window: as high as the screen less 500 twips, as wide as the scroll bar, a picture
// and a margin of 15 pixels.
int ThumbWindowHeight(int screenHeight);
int ThumbWindowWidth(int scrollBarWidth, int size);

// How many pictures fit into the painting surface's height, each with 10 pixels of room.
int ThumbRowsThatFit(int clientHeight, int size);

struct ThumbPlace {
    int tabIndex = 0;
    int browserId = 0;
    int x = 0;
    int y = 0;
};

// The places of the pictures of the tabs from first to the last, given the browser id each
// tab carries (in tab order): at x = 5, the first at y = 5, each next one size + 5 lower.
// A tab without a browser (id not above 0) takes no room.
std::vector<ThumbPlace> ThumbPlaces(const std::vector<int>& tabBrowserIds, int first, int size);

// The tab whose picture is at (x, y) of the painting surface, or -1 for none.
int ThumbTabAt(const std::vector<ThumbPlace>& places, int size, int x, int y);

}  // namespace vz
