#pragma once
// The program's application object: catches every error that escapes an event handler, so that
// none crosses Qt's event loop, and makes Qt's own dialogs and widgets speak German.
#include <QApplication>

class TQVZApplication : public QApplication
{
    Q_OBJECT
  public:
    TQVZApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

// Qt's own texts (print and file dialogs, calendar, context menus of edit fields) in German and a
// German locale for Qt's widgets, whatever the machine's locale. False when Qt's German
// translations could not be loaded; the locale is set all the same.
bool UseGermanForQt(QCoreApplication &app);
