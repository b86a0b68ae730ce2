/*
 * Keeps a table from helper names to routines, filled by static registration objects;
 * RunHelperIfAsked checks the program's first argument for the option and passes the remaining
 * arguments to the named routine.
 */
#include "support/helper_process.h"

#include <map>
#include <string>

namespace
{
const QString kOption = QStringLiteral("--test-helper=");

std::map<std::string, THelperMain> &Helpers()
{
    // A function-local static is built on first use, so registrations made by static objects in
    // other files find the map whatever their start order.
    static std::map<std::string, THelperMain> helpers;
    return helpers;
}
} // namespace

THelperRegistration::THelperRegistration(const char *name, THelperMain main)
{
    Helpers()[name] = std::move(main);
}

QStringList HelperArguments(const QString &name, const QStringList &args)
{
    return QStringList{kOption + name} + args;
}

std::optional<int> RunHelperIfAsked(const QStringList &arguments)
{
    if (arguments.size() < 2 || !arguments[1].startsWith(kOption))
        return std::nullopt;
    const auto it = Helpers().find(arguments[1].mid(kOption.size()).toStdString());
    // An unknown helper name gives exit code 127.
    if (it == Helpers().end())
        return 127;
    return it->second(arguments.mid(2));
}
