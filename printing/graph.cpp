/*
 * Passes a viewport origin change straight through to the print canvas.
 */
#include "printing/graph.h"

void SetViewportOrigin(TPrintCanvas &canvas, int x, int y)
{
    canvas.SetViewportOrigin(x, y);
}
