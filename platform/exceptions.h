#pragma once
// The silent abort: ends the user's current command without any message. Every caller up to the
// event loop gives way to it; the command guard swallows it. It also ends a command whose failure
// has been told to the user already (an error event shows its message, then aborts), so that one
// failure gives one message; such an abort keeps the failure's own text for the log.
#include <stdexcept>
#include <string>

class EAbort : public std::runtime_error
{
  public:
    EAbort() : std::runtime_error("Operation aborted") {}
    explicit EAbort(const std::string &toldFailure) : std::runtime_error(toldFailure) {}
};

// A failure whose text begins with the German sentence that says what could not be done, the
// original error's text after it: the application's handler shows it as it stands.
class ECommandFailed : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};
