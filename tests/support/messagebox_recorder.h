#pragma once
// Answers the program's message boxes in tests: records kind, title and text of each one and
// returns scripted results (1 once the script is used up), so that no modal window blocks a test.
#include "base/F_Messagesbox.h"

#include <QString>
#include <deque>
#include <functional>
#include <initializer_list>
#include <vector>

class TMessageBoxRecorder
{
  public:
    struct TEntry {
        TMessageBoxKind Kind;
        QString Title;
        QString Text;
    };

    explicit TMessageBoxRecorder(std::initializer_list<int> answers = {});
    ~TMessageBoxRecorder();
    TMessageBoxRecorder(const TMessageBoxRecorder &) = delete;
    TMessageBoxRecorder &operator=(const TMessageBoxRecorder &) = delete;

    // Appends results for the next message boxes.
    void Answer(std::initializer_list<int> answers);
    // Result once the scripted ones are used up.
    int DefaultAnswer = 1;

    std::vector<TEntry> Entries;

  private:
    std::deque<int> FAnswers;
    TMessageBoxResponder FPrevious;
};

// Drives a real modal window: once a modal window other than the one active now is up (waiting up
// to 5 s), runs action on it. Call it just before the routine that shows the window modally. An
// action that leaves the window open is a test failure; the window is then ended with result 99.
void WhenModal(std::function<void(TQVZFORM *)> action);
