#include "base/u_application.h"

#include "base/u_errors.h"
#include "base/u_logfile.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

TQVZApplication::TQVZApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    UseGermanForQt(*this);
}

bool TQVZApplication::notify(QObject *receiver, QEvent *event)
{
    return GuardedNotify([&] { return QApplication::notify(receiver, event); });
}

bool UseGermanForQt(QCoreApplication &app)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto *translator = new QTranslator(&app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_de"), folder)) {
        WriteLog(QStringLiteral("Qt-Übersetzung qtbase_de nicht gefunden in ") + folder, 1);
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}
