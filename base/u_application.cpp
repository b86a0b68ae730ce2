#include "base/u_application.h"

#include "base/F_QVZFORM.h"
#include "base/u_errors.h"
#include "base/u_logfile.h"
#include "platform/u_filenameedit.h"

#include <QFileDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QScopedValueRollback>
#include <QTranslator>
#include <QWindow>

TQVZApplication::TQVZApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    UseGermanForQt(*this);
    KeepWindowsOnScreen(*this);
}

bool TQVZApplication::notify(QObject *receiver, QEvent *event)
{
    return GuardedNotify([&] { return QApplication::notify(receiver, event); });
}

namespace
{
// Every file dialog gets German dates and sizes before it first shows, Qt's own included (the
// print dialog's chooser for printing into a file).
class TGermanFileDialogs : public QObject
{
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Show && !e->spontaneous())
            if (auto *dialog = qobject_cast<QFileDialog *>(watched))
                UseGermanFileColumns(*dialog);
        return false;
    }
};

// A filter of the given kind on the application, once however often it is asked for.
template <class TFilter> void InstallOnce(QCoreApplication &app, const QString &name)
{
    if (app.findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new TFilter(&app);
    filter->setObjectName(name);
    app.installEventFilter(filter);
}
} // namespace

bool UseGermanForQt(QCoreApplication &app)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    InstallOnce<TGermanFileDialogs>(app, QStringLiteral("GermanFileDialogs"));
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

namespace
{
// Places Qt's windows through the base form's placing routine: they come with sizes of their own
// (the printer properties ask for 556 x 558) that Qt keeps whole on no screen.
class TScreenKeeper : public QObject
{
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (FPlacing)
            return false;
        if (e->type() == QEvent::Show) {
            // The window system's window is shown last, after the widget's own show handling
            // (where a dialog centres itself and a message box takes its size) and just before
            // it appears: the place is given then.
            if (auto *window = qobject_cast<QWindow *>(watched))
                if (QWidget *w = Kept(WidgetOf(window)))
                    Place(w, !w->testAttribute(Qt::WA_Moved) && w->windowType() != Qt::Popup);
        } else if (e->type() == QEvent::Resize) {
            // A window that grows on the screen (the print dialog's further settings).
            auto *w = qobject_cast<QWidget *>(watched);
            if (w && w->isWindow() && w->windowHandle() && w->windowHandle()->isVisible() && Kept(w))
                Place(w, false);
        }
        return false;
    }

  private:
    static QWidget *WidgetOf(QWindow *window)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->windowHandle() == window)
                return w;
        return nullptr;
    }

    static QWidget *Kept(QWidget *w)
    {
        if (!w || !w->isWindow() || qobject_cast<TQVZFORM *>(w) || qobject_cast<QMenu *>(w))
            return nullptr;
        switch (w->windowType()) {
        case Qt::ToolTip:
        case Qt::SplashScreen:
        case Qt::Desktop:
            return nullptr;
        default:
            return w;
        }
    }

    void Place(QWidget *w, bool centre)
    {
        const QScopedValueRollback<bool> placing(FPlacing, true);
        PlaceOnScreen(w, centre ? TPlacing::OverOwner : TPlacing::InPlace);
    }

    bool FPlacing = false;
};
} // namespace

void KeepWindowsOnScreen(QApplication &app)
{
    InstallOnce<TScreenKeeper>(app, QStringLiteral("ScreenKeeper"));
}
