/*
 * Replaces the message box responder for the recorder's lifetime and puts the earlier one back on
 * destruction. WhenModal polls on timers for a new modal form and runs a test action on it.
 */
#include "support/messagebox_recorder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

TMessageBoxRecorder::TMessageBoxRecorder(std::initializer_list<int> answers) : FAnswers(answers)
{
    // The destructor puts back the responder returned here, so nested recorders unwind in reverse
    // order of construction.
    FPrevious =
        SetMessageBoxResponder([this](TMessageBoxKind kind, const QString &title, const QString &text) {
            Entries.push_back({kind, title, text});
            // Answers are used front first: a recorder built with {1} and then given Answer({2})
            // returns 1, then 2, then DefaultAnswer.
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

namespace
{
void PollForModal(QPointer<QWidget> before, std::shared_ptr<QElapsedTimer> waited,
                  std::function<void(TQVZFORM *)> action)
{
    QWidget *active = QApplication::activeModalWidget();
    auto *form = qobject_cast<TQVZFORM *>(active);
    // A form counts only if it is not the widget that was modal when WhenModal was called and has
    // no modal result yet; otherwise it retries every 10 ms until 5 s have passed.
    if (!form || active == before.data() || form->ModalResult() != mrNone) {
        if (waited->elapsed() > 5000) {
            ADD_FAILURE() << "no modal window appeared";
            return;
        }
        QTimer::singleShot(10, [before, waited, action] { PollForModal(before, waited, action); });
        return;
    }
    // The guard becomes null if the action deletes the form, so the check below never touches a
    // destroyed object.
    QPointer<TQVZFORM> guard(form);
    action(form);
    if (guard && guard->InModalLoop() && guard->ModalResult() == mrNone) {
        ADD_FAILURE() << "the modal window " << guard->windowTitle().toStdString() << " is still open";
        guard->SetModalResult(99);
    }
}
} // namespace

void WhenModal(std::function<void(TQVZFORM *)> action)
{
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    // This is captured before the window under test opens, so a modal window that is already open
    // is not taken for it.
    QPointer<QWidget> before = QApplication::activeModalWidget();
    // The first poll runs from the event loop, after the caller has entered the routine that shows
    // the window modally.
    QTimer::singleShot(
        0, [before, waited, action = std::move(action)] { PollForModal(before, waited, action); });
}
