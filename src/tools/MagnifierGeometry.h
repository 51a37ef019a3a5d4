#pragma once

namespace vz {

// The arithmetic of the magnifier: which rectangle of the screen, round the pointer, is
// stretched into the view.

struct SourceRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Rounds to the nearest whole number, halves to the even one (2.5 → 2, 3.5 → 4, -33.5 → -34).
int RoundHalfEven(double value);

// The zoom of the zoom list's item index: "2x" at 0 up to "10x" at 8.
int ZoomForIndex(int index);

// The source size for a view of destWidth × destHeight at zoom: each side divided by the
// zoom and rounded, halves to even.
SourceRect SourceSize(int destWidth, int destHeight, int zoom);

// The source rectangle of that size centred on the pointer: pointer − size ÷ 2, rounded the
// same way. Near the screen's edges it reaches past them; what lies outside shows black.
SourceRect SourceAroundPointer(int pointerX, int pointerY, const SourceRect& size);

// The window's size limits, in pixels.
inline constexpr int kMagnifierMinWidth = 320;
inline constexpr int kMagnifierMinHeight = 285;
inline constexpr int kMagnifierMaxWidth = 640;
inline constexpr int kMagnifierMaxHeight = 480;
// How often the view is copied from the screen.
inline constexpr int kMagnifierPeriodMs = 100;

}  // namespace vz
