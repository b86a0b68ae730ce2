/*
 * Sets up the recording canvas and reads back what a printout drew on it, with Drawn keeping only
 * TextOut calls.
 */
#include "support/print_recording.h"

void SetUpCanvas(TRecordingPrintCanvas &canvas)
{
    canvas.FPageWidth = 2000;
    canvas.FPageHeight = 2800;
}

int X(int column)
{
    // Column 0 starts at 60, column 2 at 100.
    return (3 + column) * 20;
}

std::vector<TText> Drawn(const TRecordingPrintCanvas &canvas)
{
    std::vector<TText> result;
    for (const auto &c : canvas.CallsOf(QStringLiteral("TextOut")))
        result.push_back({c.Text, c.X, c.Y, c.Sheet});
    return result;
}

const TText *Find(const std::vector<TText> &texts, const QString &text)
{
    for (const auto &t : texts)
        if (t.Text == text)
            return &t;
    return nullptr;
}
