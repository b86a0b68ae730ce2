#include "base/u_application.h"

#include "base/u_errors.h"

TQVZApplication::TQVZApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TQVZApplication::notify(QObject *receiver, QEvent *event)
{
    return GuardedNotify([&] { return QApplication::notify(receiver, event); });
}
