/*
 * Runs the built program against a private desktop: Xvfb provides the display, openbox can manage
 * it, TProgramCopy copies the program into a temporary folder, and TRunningProgram starts it there
 * and drives its windows. Window lookup, typing, clicks and geometry go through the xdotool
 * command, while closing windows, binding keys and reading frame geometry use libX11 loaded with
 * dlopen at run time. Every wait polls against a timer instead of waiting on events, because the
 * tests run no event loop. The copy's database is prepared and read through isql-fb.
 */
#include "e2e_desktop.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <csignal>
#include <dlfcn.h>

namespace
{
// Copies every entry below from, hidden ones included, recreating folders first; returns false at
// the first file that cannot be copied, leaving a partial copy behind.
bool CopyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        // The path relative to from, appended to to, so "from/a/b.txt" lands at "to/a/b.txt".
        const QString dst = to + QLatin1Char('/') + QDir(from).relativeFilePath(src);
        const QFileInfo info = it.fileInfo();
        if (info.isDir()) {
            QDir().mkpath(dst);
        } else {
            QDir().mkpath(QFileInfo(dst).path());
            if (!QFile::copy(src, dst))
                return false;
            // Owner write permission is added so the copy can be changed and removed even when the
            // source files are read-only.
            QFile::setPermissions(dst, info.permissions() | QFile::WriteOwner);
        }
    }
    return true;
}
} // namespace

TXvfb::TXvfb(const QString &screen)
{
    // -displayfd lets the server pick a free display and tell us its number. -noreset: by default
    // the server starts afresh whenever its last client leaves, between two starts of the program
    // or right after BindKeysForText; that reset drops the keys bound for a text and, while it
    // runs, a program starting then may find no display to connect to.
    FServer.setProgram(QStringLiteral("Xvfb"));
    FServer.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                          QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                          QStringLiteral("-noreset")});
    FServer.setProcessChannelMode(QProcess::SeparateChannels);
    FServer.start();
    // A server that does not start leaves FDisplay empty, so Running() reports false.
    if (!FServer.waitForStarted(5000))
        return;
    QByteArray out;
    QElapsedTimer t;
    t.start();
    // Xvfb writes the display number followed by a newline to fd 1; output is gathered until that
    // newline arrives or ten seconds pass.
    while (!out.contains('\n') && t.elapsed() < 10000) {
        FServer.waitForReadyRead(200);
        out += FServer.readAllStandardOutput();
    }
    // For output "99\n" the display becomes ":99"; nothing read means no display.
    const QByteArray number = out.trimmed();
    if (!number.isEmpty())
        FDisplay = QStringLiteral(":") + QString::fromLatin1(number);
}

TXvfb::~TXvfb()
{
    End();
}

// Asks the server to terminate first and kills it only if it has not ended within three seconds;
// calling it again after the server has gone does nothing.
void TXvfb::End()
{
    if (FServer.state() != QProcess::NotRunning) {
        FServer.terminate();
        if (!FServer.waitForFinished(3000)) {
            FServer.kill();
            FServer.waitForFinished(3000);
        }
    }
}

namespace
{
// The few calls of libX11 that the window manager helpers need, loaded at run time like the other
// X calls here. An X error (a window gone meanwhile) makes a call fail instead of ending the test
// program, as libX11's own error handler would.
class TX11
{
  public:
    // Dpy stays null if the library, any of the symbols or the display is missing; every caller
    // checks Dpy before using the other members.
    explicit TX11(const QString &display)
    {
        FLib = dlopen("libX11.so.6", RTLD_NOW);
        if (!FLib)
            return;
        // The && chain stops at the first symbol that cannot be found.
        const bool loaded = Load(FOpen, "XOpenDisplay") && Load(FClose, "XCloseDisplay") &&
                            Load(QueryTree, "XQueryTree") && Load(Attributes, "XGetWindowAttributes") &&
                            Load(Translate, "XTranslateCoordinates") && Load(InternAtom, "XInternAtom") &&
                            Load(Property, "XGetWindowProperty") && Load(Free, "XFree") &&
                            Load(Sync, "XSync") && Load(FSetErrorHandler, "XSetErrorHandler");
        if (!loaded)
            return;
        Dpy = FOpen(display.toLatin1().constData());
        if (Dpy)
            FOldHandler = FSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    }
    ~TX11()
    {
        // Sync first so errors still queued for this connection reach the ignoring handler before
        // the previous one is put back.
        if (Dpy) {
            Sync(Dpy, False);
            FSetErrorHandler(FOldHandler);
            FClose(Dpy);
        }
        if (FLib)
            dlclose(FLib);
    }
    TX11(const TX11 &) = delete;
    TX11 &operator=(const TX11 &) = delete;

    // Only valid while Dpy is non-null.
    Window Root() const { return DefaultRootWindow(Dpy); }
    // The first 32-bit value of a window's property of that type; 0 when it has none.
    unsigned long Value(Window window, const char *name, Atom type)
    {
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        unsigned long value = 0;
        // Reads one 32-bit item from offset 0 without deleting the property; any other format or
        // an empty result leaves value at 0.
        if (Property(Dpy, window, InternAtom(Dpy, name, False), 0, 1, False, type, &actualType, &format,
                     &count, &after, &data) == Success &&
            data && format == 32 && count > 0)
            value = reinterpret_cast<unsigned long *>(data)[0];
        // The buffer is freed whenever the server returned one, even when its format was not used.
        if (data)
            Free(data);
        return value;
    }

    Display *Dpy = nullptr;
    Status (*QueryTree)(Display *, Window, Window *, Window *, Window **, unsigned int *) = nullptr;
    Status (*Attributes)(Display *, Window, XWindowAttributes *) = nullptr;
    Bool (*Translate)(Display *, Window, Window, int, int, int *, int *, Window *) = nullptr;
    Atom (*InternAtom)(Display *, const char *, Bool) = nullptr;
    int (*Property)(Display *, Window, Atom, long, long, Bool, Atom, Atom *, int *, unsigned long *,
                    unsigned long *, unsigned char **) = nullptr;
    int (*Free)(void *) = nullptr;
    int (*Sync)(Display *, Bool) = nullptr;

  private:
    // Casts the symbol to the member's own pointer type, so a single template serves every
    // signature.
    template <class F> bool Load(F &f, const char *name)
    {
        f = reinterpret_cast<F>(dlsym(FLib, name));
        return f != nullptr;
    }

    using THandler = int (*)(Display *, XErrorEvent *);
    void *FLib = nullptr;
    Display *(*FOpen)(const char *) = nullptr;
    int (*FClose)(Display *) = nullptr;
    THandler (*FSetErrorHandler)(THandler) = nullptr;
    THandler FOldHandler = nullptr;
};

// Whether a window manager has announced itself on the display (its check window exists).
bool WindowManagerAnnounced(const QString &display)
{
    // Each check opens and closes its own connection, so it can be called repeatedly while
    // polling.
    TX11 x(display);
    if (!x.Dpy)
        return false;
    const Window check = x.Value(x.Root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    XWindowAttributes a;
    // The property alone is not enough: the window it names must still exist, since a window
    // manager that ended can leave a stale value behind.
    return check != 0 && x.Attributes(x.Dpy, check, &a) != 0;
}
} // namespace

TWindowManager::TWindowManager(const QString &display)
{
    // Without a temporary home no window manager starts and Running() stays false.
    if (!FHome.isValid())
        return;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    // HOME and the XDG folders point into the temporary home, so openbox reads and writes none of
    // the user's own files.
    env.insert(QStringLiteral("HOME"), FHome.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), FHome.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), FHome.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), FHome.filePath(QStringLiteral("data")));
    FProcess.setProcessEnvironment(env);
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    // --sm-disable keeps openbox from connecting to a session manager.
    FProcess.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!FProcess.waitForStarted(10000))
        return;
    QElapsedTimer t;
    t.start();
    // Polls for up to thirty seconds; waitForFinished(200) serves as the pause and also ends the
    // loop early if openbox exits.
    while (t.elapsed() < 30000 && FProcess.state() == QProcess::Running) {
        if (WindowManagerAnnounced(display)) {
            FRunning = true;
            return;
        }
        FProcess.waitForFinished(200);
    }
}

TWindowManager::~TWindowManager()
{
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.terminate();
        if (!FProcess.waitForFinished(5000)) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }
}

TWindowOnScreen WindowOnScreen(const QString &display, const QString &windowId)
{
    TWindowOnScreen result;
    TX11 x(display);
    if (!x.Dpy)
        return result;
    // Window ids arrive as decimal text from xdotool; text that is not a number gives 0, for which
    // the attribute query fails and empty rectangles are returned.
    const Window window = Window(windowId.toULong());
    XWindowAttributes a;
    int left = 0, top = 0;
    Window child = None;
    // Translating the client's origin (0, 0) to root coordinates gives its position on the screen;
    // its own x and y would be relative to a frame.
    if (!x.Attributes(x.Dpy, window, &a) || !x.Translate(x.Dpy, window, x.Root(), 0, 0, &left, &top, &child))
        return result;
    result.Client = QRect(left, top, a.width, a.height);
    // A window manager puts the window into a frame window of its own; what lies directly on the
    // root window is what the screen shows, border included.
    Window outer = window;
    // Climbs parent by parent until the parent is the root; without a window manager the loop ends
    // at once and outer is the window itself.
    for (;;) {
        Window root = None, parent = None;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!x.QueryTree(x.Dpy, outer, &root, &parent, &children, &count))
            return TWindowOnScreen();
        if (children)
            x.Free(children);
        if (parent == None || parent == root)
            break;
        outer = parent;
    }
    XWindowAttributes o;
    if (!x.Attributes(x.Dpy, outer, &o))
        return TWindowOnScreen();
    // The border lies on both sides, so an 800x600 frame with border 1 takes 802x602 of the
    // screen.
    result.Frame = QRect(o.x, o.y, o.width + 2 * o.border_width, o.height + 2 * o.border_width);
    return result;
}

TProgramCopy::TProgramCopy()
{
    // VELLORAN_DIST_DIR is the folder of the built program; Valid() is false when the temporary
    // folder or the copy fails.
    FValid = FDir.isValid() && CopyTree(QStringLiteral(VELLORAN_DIST_DIR), FDir.path());
}

void TProgramCopy::WriteFile(const QString &relativePath, const QByteArray &content) const
{
    const QString path = FDir.filePath(relativePath);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // A file that cannot be opened is left as it was, with no error reported.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
}

QString TProgramCopy::LogText() const
{
    QString text;
    QDir logs(FDir.filePath(QStringLiteral("log")));
    // Files are read in name order, so the joined text keeps the same order on every run.
    for (const QString &name : logs.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
        QFile f(logs.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(f.readAll());
    }
    return text;
}

bool TProgramCopy::MakeDefaultDatabase(const QString &script) const
{
    QDir().mkpath(FDir.filePath(QStringLiteral("DATABASE")));
    // The copy fails if DATABASE already holds a file, since QFile::copy does not overwrite.
    if (!QFile::copy(FDir.filePath(QStringLiteral("EmptyDB/NOTAR.FDB")), DefaultDatabase()))
        return false;
    // Read and write for the owner only (0600).
    QFile::setPermissions(DefaultDatabase(), QFile::ReadOwner | QFile::WriteOwner);
    if (!script.isEmpty())
        IsqlQuery(DefaultDatabase(), script);
    return true;
}

std::string TProgramCopy::DatabaseValue(const QString &rest) const
{
    // The '#' column marks the result line among isql's header and separator lines; for rest
    // "count(*) from T" a line "#     3" gives "3", simplified() removing the padding.
    for (const QString &line : IsqlQuery(DefaultDatabase(), QStringLiteral("select '#', ") + rest))
        if (line.startsWith(QLatin1Char('#')))
            return line.mid(1).simplified().toStdString();
    return std::string();
}

TRunningProgram::TRunningProgram(const TProgramCopy &copy, const QString &display) : FDisplay(display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    // Forces the X11 platform plugin so the program uses the given display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("XAUTHORITY"));
    FProcess.setProcessEnvironment(env);
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    FProcess.setWorkingDirectory(copy.Folder());
    FProcess.start(copy.Executable(), {});
    // Whether the start worked is not returned; Running() tells.
    FProcess.waitForStarted(10000);
}

TRunningProgram::~TRunningProgram()
{
    // The program is killed without first being asked to terminate.
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
}

QString TRunningProgram::Xdotool(const QStringList &args, int timeoutMs, bool *ok)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), FDisplay);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    // A command that does not finish in time is killed; ok is true only for a normal exit with
    // code 0.
    const bool finished = p.waitForStarted(5000) && p.waitForFinished(timeoutMs);
    if (!finished)
        p.kill();
    if (ok)
        *ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    // Whatever was printed is returned even on failure, trimmed of surrounding whitespace.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString TRunningProgram::WaitForWindow(const QString &titlePattern, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    // Returns early with an empty id once the program has exited, instead of waiting out the full
    // timeout.
    while (t.elapsed() < timeoutMs) {
        const QString ids = Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                     QStringLiteral("--name"), titlePattern});
        if (!ids.isEmpty())
            return ids.split(QLatin1Char('\n')).first().trimmed();
        if (!Running())
            return QString();
        QThread::msleep(200);
    }
    return QString();
}

bool TRunningProgram::WaitForWindowGone(const QString &windowId, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        // An empty pattern lists every visible window, so this is true once the id is no longer
        // among them.
        if (!Windows(QString()).contains(windowId))
            return true;
        QThread::msleep(100);
    }
    return false;
}

bool TRunningProgram::WaitForNoWindow(const QString &titlePattern, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (Windows(titlePattern).isEmpty())
            return true;
        QThread::msleep(200);
    }
    return false;
}

QString TRunningProgram::WindowList()
{
    QStringList list;
    // Each title costs one more xdotool run.
    for (const QString &id : Windows(QString()))
        list << id + QStringLiteral(" [") + WindowTitle(id) + QLatin1Char(']');
    return list.join(QStringLiteral(", "));
}

QStringList TRunningProgram::Windows(const QString &titlePattern)
{
    QStringList ids;
    const QString found = Xdotool(
        {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), titlePattern});
    // SkipEmptyParts turns empty output into an empty list rather than a list holding "".
    for (const QString &id : found.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        ids << id.trimmed();
    return ids;
}

QString TRunningProgram::WaitForOtherWindow(const QString &titlePattern, const QStringList &except,
                                            int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        // Ids in except are skipped, so a second message box with the same title as one already
        // handled can be found.
        for (const QString &id : Windows(titlePattern))
            if (!except.contains(id))
                return id;
        if (!Running())
            return QString();
        QThread::msleep(200);
    }
    return QString();
}

bool TRunningProgram::Type(const QString &windowId, const QString &text)
{
    bool ok = false;
    Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), windowId}, 10000, &ok);
    if (!ok)
        return false;
    // A short pause after focusing before any keys are sent.
    QThread::msleep(200);
    // 150 milliseconds between characters; long texts need the thirty-second timeout.
    Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("150"), text}, 30000, &ok);
    return ok;
}

bool TRunningProgram::MoveWindow(const QString &windowId, int x, int y)
{
    bool ok = false;
    Xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), windowId, QString::number(x),
             QString::number(y)},
            10000, &ok);
    return ok;
}

bool TRunningProgram::KeysToGrab(const QStringList &keys)
{
    bool ok = false;
    // No windowfocus step, so the keys go to whichever client currently holds the keyboard grab.
    Xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100")} + keys,
            10000, &ok);
    return ok;
}

bool TRunningProgram::SetClipboardText(const QString &text)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), FDisplay);
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    // Output is discarded: xclip's child keeps running, and an open pipe would tie it to this
    // process.
    p.setStandardErrorFile(QProcess::nullDevice());
    // xclip forks a child that owns the selection; the parent ends once the text is handed over.
    p.start(QStringLiteral("xclip"),
            {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")});
    if (!p.waitForStarted(5000))
        return false;
    p.write(text.toUtf8());
    p.closeWriteChannel();
    // True only when the parent ended normally with code 0 within ten seconds.
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString TRunningProgram::WindowTitle(const QString &windowId)
{
    return Xdotool({QStringLiteral("getwindowname"), windowId});
}

bool TRunningProgram::Keys(const QString &windowId, const QStringList &keys)
{
    bool ok = false;
    // Keys fail at once if the window cannot be focused, and no keys are sent.
    Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), windowId}, 10000, &ok);
    if (!ok)
        return false;
    QThread::msleep(200);
    QStringList args{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100")};
    args += keys;
    Xdotool(args, 10000, &ok);
    return ok;
}

// Without a window manager nobody turns a click on the close box into WM_DELETE_WINDOW, so the
// test sends that message itself, through libX11 loaded at run time.
bool TRunningProgram::CloseWindow(const QString &windowId)
{
    void *x11 = dlopen("libX11.so.6", RTLD_NOW);
    if (!x11)
        return false;
    auto openDisplay = reinterpret_cast<Display *(*)(const char *)>(dlsym(x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<Atom (*)(Display *, const char *, Bool)>(dlsym(x11, "XInternAtom"));
    auto sendEvent =
        reinterpret_cast<Status (*)(Display *, Window, Bool, long, XEvent *)>(dlsym(x11, "XSendEvent"));
    auto flush = reinterpret_cast<int (*)(Display *)>(dlsym(x11, "XFlush"));
    auto closeDisplay = reinterpret_cast<int (*)(Display *)>(dlsym(x11, "XCloseDisplay"));
    bool ok = false;
    // Nothing is sent unless all five symbols were found; the library is closed in every case.
    if (openDisplay && internAtom && sendEvent && flush && closeDisplay) {
        if (Display *dpy = openDisplay(FDisplay.toLatin1().constData())) {
            XEvent ev{};
            ev.xclient.type = ClientMessage;
            // ClientMessage with WM_PROTOCOLS and WM_DELETE_WINDOW in data.l[0] asks the window's
            // client to close it, as a window manager would.
            ev.xclient.window = Window(windowId.toULong());
            ev.xclient.message_type = internAtom(dpy, "WM_PROTOCOLS", False);
            ev.xclient.format = 32;
            ev.xclient.data.l[0] = long(internAtom(dpy, "WM_DELETE_WINDOW", False));
            ev.xclient.data.l[1] = CurrentTime;
            // Sent to the window itself with an empty event mask, so the event reaches the client
            // that created the window.
            ok = sendEvent(dpy, ev.xclient.window, False, NoEventMask, &ev) != 0;
            flush(dpy);
            closeDisplay(dpy);
        }
    }
    dlclose(x11);
    return ok;
}

QRect TRunningProgram::WindowGeometry(const QString &windowId)
{
    bool ok = false;
    const QString out =
        Xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), windowId}, 10000, &ok);
    if (!ok)
        return QRect();
    QMap<QString, int> values;
    // getwindowgeometry --shell prints lines such as "WIDTH=640"; each is split at the first '='
    // and the value read as a number.
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            values[line.left(eq).trimmed()] = line.mid(eq + 1).trimmed().toInt();
    }
    // Keys that were not printed default to 0.
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                 values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}

bool TRunningProgram::Click(const QString &windowId, const QPoint &at)
{
    bool ok = false;
    // The position is relative to the window's top left corner.
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), windowId, QString::number(at.x()),
             QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")},
            10000, &ok);
    return ok;
}

bool TRunningProgram::Running()
{
    if (FProcess.state() != QProcess::NotRunning)
        FProcess.waitForFinished(0);
    return FProcess.state() != QProcess::NotRunning;
}

bool TRunningProgram::Signal(int signalNumber)
{
    const qint64 pid = FProcess.processId();
    // processId() is 0 when the program is not running, giving false without sending anything.
    return pid > 0 && ::kill(pid_t(pid), signalNumber) == 0;
}

int TRunningProgram::WaitForExit(int timeoutMs)
{
    // On timeout the program is killed and -1 returned; a crash also gives -1, only a normal exit
    // gives its code.
    if (!FProcess.waitForFinished(timeoutMs) && FProcess.state() != QProcess::NotRunning) {
        FProcess.kill();
        FProcess.waitForFinished(5000);
        return -1;
    }
    if (FProcess.exitStatus() != QProcess::NormalExit)
        return -1;
    return FProcess.exitCode();
}

bool BindKeysForText(const QString &display, const QString &text)
{
    void *x11 = dlopen("libX11.so.6", RTLD_NOW);
    if (!x11)
        return false;
    auto openDisplay = reinterpret_cast<Display *(*)(const char *)>(dlsym(x11, "XOpenDisplay"));
    auto displayKeycodes = reinterpret_cast<int (*)(Display *, int *, int *)>(dlsym(x11, "XDisplayKeycodes"));
    auto getMapping =
        reinterpret_cast<KeySym *(*)(Display *, KeyCode, int, int *)>(dlsym(x11, "XGetKeyboardMapping"));
    auto changeMapping =
        reinterpret_cast<int (*)(Display *, int, int, KeySym *, int)>(dlsym(x11, "XChangeKeyboardMapping"));
    auto keysymToKeycode = reinterpret_cast<KeyCode (*)(Display *, KeySym)>(dlsym(x11, "XKeysymToKeycode"));
    auto xfree = reinterpret_cast<int (*)(void *)>(dlsym(x11, "XFree"));
    auto sync = reinterpret_cast<int (*)(Display *, Bool)>(dlsym(x11, "XSync"));
    auto closeDisplay = reinterpret_cast<int (*)(Display *)>(dlsym(x11, "XCloseDisplay"));
    bool ok = false;
    if (openDisplay && displayKeycodes && getMapping && changeMapping && keysymToKeycode && xfree && sync &&
        closeDisplay) {
        if (Display *dpy = openDisplay(display.toLatin1().constData())) {
            int minCode = 0, maxCode = 0, perCode = 0;
            displayKeycodes(dpy, &minCode, &maxCode);
            // The whole keyboard map, perCode keysyms for each keycode from minCode to maxCode;
            // keycode k begins at index (k - minCode) * perCode.
            KeySym *map = getMapping(dpy, KeyCode(minCode), maxCode - minCode + 1, &perCode);
            ok = map != nullptr;
            // Free keys are searched from the top keycode downward, and the search continues from
            // where the last one was found.
            int code = maxCode;
            for (char32_t c : text.toUcs4()) {
                if (!ok)
                    break;
                // Latin-1 characters use their code point as keysym, others the Unicode keysym
                // range: 'é' (0xE9) gives 0xE9, '€' (0x20AC) gives 0x010020AC.
                const KeySym sym = c < 0x100 ? KeySym(c) : KeySym(0x01000000 | c);
                // A character the keyboard already has, including one bound earlier in this loop,
                // needs no key.
                if (keysymToKeycode(dpy, sym) != 0)
                    continue;
                // The next key from the top that carries nothing.
                auto empty = [&](int k) {
                    for (int i = 0; i < perCode; ++i)
                        if (map[(k - minCode) * perCode + i] != NoSymbol)
                            return false;
                    return true;
                };
                while (code >= minCode && !empty(code))
                    --code;
                // No free key is left: false, and later characters are not bound.
                if (code < minCode) {
                    ok = false;
                    break;
                }
                KeySym syms[2] = {sym, sym};
                // Puts the keysym at both the unshifted and the shifted position of that one
                // keycode, so Shift does not change the character.
                changeMapping(dpy, code, 2, syms, 1);
                // Sync so that the next keysymToKeycode call already sees this binding.
                sync(dpy, False);
                // The local copy of the map is updated too, so empty() skips this key for the next
                // character.
                map[(code - minCode) * perCode] = sym;
            }
            // The map is freed even when the loop stopped on failure.
            if (map)
                xfree(map);
            closeDisplay(dpy);
        }
    }
    dlclose(x11);
    return ok;
}

QStringList IsqlQuery(const QString &databaseFile, const QString &sql)
{
    QProcess p;
    // Opens the file as an embedded database as user SYSDBA; -q keeps isql from printing its
    // banner.
    p.start(QStringLiteral("isql-fb"),
            {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), databaseFile});
    if (!p.waitForStarted(5000))
        return {};
    // The statement is given without terminator; ";" ends it and "exit;" ends isql, so it does not
    // wait for more input.
    p.write(sql.toUtf8() + ";\nexit;\n");
    p.closeWriteChannel();
    // The outcome of the wait is not checked; whatever output arrived is returned.
    p.waitForFinished(30000);
    QStringList lines;
    // The register stores Windows-1252 bytes and isql passes them through as they are.
    for (const QString &line : QString::fromLatin1(p.readAll()).split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    return lines;
}
