#pragma once
// Answers the program's message boxes in tests: records kind, title and text of each one and
// returns scripted results (1 once the script is used up), so that no modal window blocks a test.
#include "base/F_Messagesbox.h"

#include <QString>
#include <deque>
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
