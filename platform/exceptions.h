#pragma once
// The silent abort: ends the user's current command without any message. Every caller up to the
// event loop gives way to it; the command guard swallows it.
#include <stdexcept>

class EAbort : public std::runtime_error
{
  public:
    EAbort() : std::runtime_error("Operation aborted") {}
};
