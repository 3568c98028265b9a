#pragma once
// The size of the demo's two canvases, the screen canvas and the scratch canvas: what every
// effect draws, what text is clipped to, and what the presenter shows four times magnified.

constexpr int CANVAS_WIDTH = 160;
constexpr int CANVAS_HEIGHT = 120;
