#pragma once
// The program's application object: catches every error that escapes an event handler, so that
// none crosses Qt's event loop.
#include <QApplication>

class TQVZApplication : public QApplication
{
    Q_OBJECT
  public:
    TQVZApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
