#pragma once
// Calls that go to the printer's device directly rather than through the canvas's drawing.
#include "platform/u_printcanvas.h"

// Moves the origin of all later drawing on the canvas to (x, y) device units.
void SetViewportOrigin(TPrintCanvas &canvas, int x, int y);
