/*
 * Sizes the thumbnails window, places each tab's square picture in one column and maps a point
 * back to its tab.
 */
#include "tools/ThumbLayout.h"

namespace vz {

namespace {
constexpr int kMargin = 5;
// The screen measures of the original layout were in twips, 15 to the pixel.
constexpr int kTwipsPerPixel = 15;
}  // namespace

int ThumbSizeForIndex(int index) {
    switch (index) {
        case 1:
            return 160;
        case 2:
            return 200;
        default:
            return 120;
    }
}

int ThumbWindowHeight(int screenHeight) {
    // 500 twips at 15 twips per pixel, whole pixels.
    return screenHeight - 500 / kTwipsPerPixel;
}

int ThumbWindowWidth(int scrollBarWidth, int size) {
    return scrollBarWidth + size + 15;
}

int ThumbRowsThatFit(int clientHeight, int size) {
    // Guards against a zero or negative divisor. For example, 600 / (120 + 10) gives 4 rows.
    if (size + 10 <= 0 || clientHeight <= 0) {
        return 0;
    }
    return clientHeight / (size + 10);
}

std::vector<ThumbPlace> ThumbPlaces(const std::vector<int>& tabBrowserIds, int first, int size) {
    std::vector<ThumbPlace> places;
    if (first < 0) {
        return places;
    }
    int y = kMargin;
    for (int i = first; i < static_cast<int>(tabBrowserIds.size()); ++i) {
        const int id = tabBrowserIds[static_cast<std::size_t>(i)];
        // A tab without a browser advances no y but keeps its index, so tabIndex stays the
        // position in the full tab list.
        if (id > 0) {
            places.push_back({i, id, kMargin, y});
            y += size + kMargin;
        }
    }
    return places;
}

int ThumbTabAt(const std::vector<ThumbPlace>& places, int size, int x, int y) {
    for (const ThumbPlace& p : places) {
        // Each square is half-open, so the 5-pixel gaps between pictures fall to no tab; the first
        // place that matches wins.
        if (x >= p.x && x < p.x + size && y >= p.y && y < p.y + size) {
            return p.tabIndex;
        }
    }
    return -1;
}

}  // namespace vz
