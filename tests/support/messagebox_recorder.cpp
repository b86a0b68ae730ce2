#include "support/messagebox_recorder.h"

TMessageBoxRecorder::TMessageBoxRecorder(std::initializer_list<int> answers) : FAnswers(answers)
{
    FPrevious =
        SetMessageBoxResponder([this](TMessageBoxKind kind, const QString &title, const QString &text) {
            Entries.push_back({kind, title, text});
            if (FAnswers.empty())
                return DefaultAnswer;
            const int result = FAnswers.front();
            FAnswers.pop_front();
            return result;
        });
}

TMessageBoxRecorder::~TMessageBoxRecorder()
{
    SetMessageBoxResponder(std::move(FPrevious));
}

void TMessageBoxRecorder::Answer(std::initializer_list<int> answers)
{
    FAnswers.insert(FAnswers.end(), answers);
}
