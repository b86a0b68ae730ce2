#pragma once
// A test program can start copies of itself as helper processes (two workstations at once, say):
// a routine registered under a name runs in place of the tests when the program is started with
// the arguments HelperArguments gives.
#include <QStringList>
#include <functional>
#include <optional>

using THelperMain = std::function<int(const QStringList &args)>;

// Registers a helper; meant for a static object in a test file.
struct THelperRegistration {
    THelperRegistration(const char *name, THelperMain main);
};

// Arguments that start this program as the named helper with args.
QStringList HelperArguments(const QString &name, const QStringList &args);

// For main(): runs the helper the arguments name and gives its exit code; nothing when the
// arguments name none.
std::optional<int> RunHelperIfAsked(const QStringList &arguments);
