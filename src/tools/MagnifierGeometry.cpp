/*
 * Computes the screen rectangle the magnifier copies: zoom from the list index, size from the view
 * divided by zoom, position centred on the pointer.
 */
#include "tools/MagnifierGeometry.h"

#include <cmath>

namespace vz {

int RoundHalfEven(double value) {
    const double floor = std::floor(value);
    const double fraction = value - floor;
    double rounded = floor;
    if (fraction > 0.5) {
        rounded = floor + 1;
    } else if (fraction == 0.5) {
        // fmod is 0 (or -0) for even floors: -33.5 has floor -34, which is even, so it stays -34.
        rounded = std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1;
    }
    return static_cast<int>(rounded);
}

int ZoomForIndex(int index) {
    if (index < 0) {
        return 2;
    }
    // Indices past 8 stay at 10, and negative ones give 2.
    return index > 8 ? 10 : index + 2;
}

SourceRect SourceSize(int destWidth, int destHeight, int zoom) {
    // A zoom below 1 counts as 1, so there is no division by zero; a 320-pixel view at 3x takes
    // 106.67 → 107.
    if (zoom < 1) {
        zoom = 1;
    }
    SourceRect r;
    r.width = RoundHalfEven(static_cast<double>(destWidth) / zoom);
    r.height = RoundHalfEven(static_cast<double>(destHeight) / zoom);
    return r;
}

SourceRect SourceAroundPointer(int pointerX, int pointerY, const SourceRect& size) {
    SourceRect r = size;
    r.left = RoundHalfEven(pointerX - size.width / 2.0);
    r.top = RoundHalfEven(pointerY - size.height / 2.0);
    return r;
}

}  // namespace vz
