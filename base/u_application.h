#pragma once
// The program's application object: catches every error that escapes an event handler, so that
// none crosses Qt's event loop, makes Qt's own dialogs and widgets speak German, and keeps every
// window that does not place itself whole on the screen.
#include <QApplication>

class TQVZApplication : public QApplication
{
    Q_OBJECT
  public:
    TQVZApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

// Qt's own texts (print and file dialogs, calendar, context menus of edit fields) in German, a
// German locale for Qt's widgets, and German dates and sizes in every file dialog, whatever the
// machine's locale. False when Qt's German translations could not be loaded; the rest is done
// all the same.
bool UseGermanForQt(QCoreApplication &app);

// Keeps the windows that do not place themselves, above all Qt's own (print dialog, printer
// properties, file dialogs, message boxes, popups such as the calendar), whole on the screen's
// available area the way the program's dialogs are kept: when such a window comes on the screen it
// is shrunk to the area when larger, centred over its owner unless its opener placed it, and moved
// into the area, its frame counted; when it grows later, or the window manager's frame around it
// turns out larger than counted, it is shrunk and moved in again. The program's own forms and Qt's
// menus and tool tips place themselves and are left alone.
void KeepWindowsOnScreen(QApplication &app);
