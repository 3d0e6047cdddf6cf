#pragma once
// Measures of the main window's design that more than one of its sources
// use.

#include <cstdint>

namespace main_window_layout {

// How long Connect waits for the port before it tells "Connecting to ...":
// a port that opens at all opens well within it. A port chosen in the port
// box opens the same way.
inline constexpr uint32_t kConnectWaitMs = 250;

// Placement of the three labelled fields in Panel1.
inline constexpr int kRowTop[3] = {5, 31, 57};
inline constexpr int kLabelLeft = 6;
inline constexpr int kFieldLeft = 181;
inline constexpr int kFieldWidth = 78;
inline constexpr int kFieldHeight = 21;
inline constexpr int kPanelHeight = 83;

// Toolbar buttons: a 32 x 32 picture with the caption below it, in up to two
// lines, three buttons side by side in the window's width.
inline constexpr int kToolButtonWidth = 87;
inline constexpr int kToolButtonHeight = 68;

// The most characters of a line that the log view shows.
inline constexpr int kLogViewLineLength = 1024;

} // namespace main_window_layout
