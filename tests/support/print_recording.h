#pragma once
// What a printout drew on the recording canvas, for tests of the register printouts.
#include "platform/u_printcanvas.h"

#include <QString>
#include <vector>

// A page of 2000 x 2800 on the recording canvas (portrait; landscape turns it to 2800 x 2000):
// 50 lines of cells 20 wide and 40 high.
void SetUpCanvas(TRecordingPrintCanvas &canvas);

// Left edge of a character column on that canvas, with its margin of three cells.
int X(int column);

struct TText {
    QString Text;
    int X, Y, Sheet;
};
// Every text drawn, in drawing order.
std::vector<TText> Drawn(const TRecordingPrintCanvas &canvas);
// The first text drawn that equals text; null when there is none.
const TText *Find(const std::vector<TText> &texts, const QString &text);
