#pragma once
// End-to-end helpers: a private X server, a copy of the program folder, the program running on that
// server, keys typed through xdotool, and a look into the database file with isql-fb.
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>

// An Xvfb server on a free display; stopped when the object goes.
class TXvfb
{
  public:
    // screen: width x height x depth of screen 0, as Xvfb's -screen takes it.
    explicit TXvfb(const QString &screen = QStringLiteral("1280x1024x24"));
    ~TXvfb();
    bool Running() const { return !FDisplay.isEmpty(); }
    // ":<n>"
    const QString &Display() const { return FDisplay; }
    // Ends the X server, as when the desktop or remote session ends; returns once it has gone.
    void End();

  private:
    QProcess FServer;
    QString FDisplay;
};

// The window manager openbox on a display, with the configuration of its package (none of the
// user's); ended with the object. Running() once it manages the screen.
class TWindowManager
{
  public:
    explicit TWindowManager(const QString &display);
    ~TWindowManager();
    bool Running() const { return FRunning; }

  private:
    QTemporaryDir FHome;
    QProcess FProcess;
    bool FRunning = false;
};

// Where a window lies on the screen as the X server has it: the window itself (Client) and what
// it takes of the screen with the frame a window manager put around it (Frame; the same as
// Client without one). Empty rectangles when the window cannot be found.
struct TWindowOnScreen {
    QRect Frame;
    QRect Client;
};
TWindowOnScreen WindowOnScreen(const QString &display, const QString &windowId);

// A temporary copy of build/dist/.
class TProgramCopy
{
  public:
    TProgramCopy();
    bool Valid() const { return FValid; }
    QString Folder() const { return FDir.path(); }
    QString Executable() const { return FDir.filePath(QStringLiteral("velloran")); }
    QString DefaultDatabase() const { return FDir.filePath(QStringLiteral("DATABASE/NOTAR.FDB")); }
    // Writes a file below the program folder (folders are made).
    void WriteFile(const QString &relativePath, const QByteArray &content) const;
    // Every log file of the copy, joined, as UTF-8 text.
    QString LogText() const;
    // The program's default database made from the template as the program makes it (0600), with
    // the isql script run on it; false when the template cannot be copied.
    bool MakeDefaultDatabase(const QString &script = QString()) const;
    // The one value of "select '#', <rest>" read from the default database while the program is
    // not running; empty when there is none.
    std::string DatabaseValue(const QString &rest) const;

  private:
    QTemporaryDir FDir;
    bool FValid = false;
};

// The program started on a display.
class TRunningProgram
{
  public:
    TRunningProgram(const TProgramCopy &copy, const QString &display);
    ~TRunningProgram();

    // Window id of the first visible window whose title matches the pattern (a regular
    // expression), or empty after the timeout.
    QString WaitForWindow(const QString &titlePattern, int timeoutMs = 60000);
    // Waits until the window is no longer visible; false after the timeout.
    bool WaitForWindowGone(const QString &windowId, int timeoutMs);
    // "id [title]" of every visible window, for failure messages.
    QString WindowList();
    // Ids of the visible windows whose title matches (the empty pattern: every visible window).
    QStringList Windows(const QString &titlePattern);
    // The same for a window other than the given ones (the next message box of the same title).
    QString WaitForOtherWindow(const QString &titlePattern, const QStringList &except, int timeoutMs = 60000);
    // True once no visible window's title matches the pattern; false after the timeout.
    bool WaitForNoWindow(const QString &titlePattern, int timeoutMs = 60000);
    QString WindowTitle(const QString &windowId);
    // Gives the window the keyboard focus and types the keys (xdotool names: "ctrl+n", "Return").
    bool Keys(const QString &windowId, const QStringList &keys);
    // Gives the window the keyboard focus and types the text, character by character; characters
    // that the keyboard layout lacks are mapped to a spare key for the moment of typing.
    bool Type(const QString &windowId, const QString &text);
    bool CloseWindow(const QString &windowId);
    // Where the window lies on the screen (its position and size as the X server has it); an
    // empty rectangle when it cannot be told.
    QRect WindowGeometry(const QString &windowId);
    // A left click at a point of the window (window coordinates).
    bool Click(const QString &windowId, const QPoint &at);
    // Moves the window's top left corner to x, y of the screen: without a window manager a large
    // window may lie partly off the screen.
    bool MoveWindow(const QString &windowId, int x, int y);
    // Keys to whatever holds the keyboard, without focusing a window first (an open popup menu
    // has grabbed the keyboard).
    bool KeysToGrab(const QStringList &keys);
    // Puts the text on the display's clipboard; xclip serves it until the X server ends.
    bool SetClipboardText(const QString &text);
    // Exit code, or -1 when the program did not end in time (it is killed then).
    int WaitForExit(int timeoutMs = 60000);
    // Sends a signal to the program (SIGTERM, SIGINT, SIGHUP...).
    bool Signal(int signalNumber);
    // Whether the program still runs. Asks the process first: without an event loop in the test,
    // QProcess learns of the program's end only while one of its waits runs.
    bool Running();
    QString Output() { return QString::fromUtf8(FProcess.readAll()); }

  private:
    QString Xdotool(const QStringList &args, int timeoutMs = 10000, bool *ok = nullptr);
    QString FDisplay;
    QProcess FProcess;
};

// Gives every character of the text that the display's keyboard lacks a key of its own, on keys
// that carry nothing. Done before the program starts, it finds them in its keyboard map at once,
// and typing needs no remapping while it runs (a remapping that the program reads late would
// give it the wrong character).
bool BindKeysForText(const QString &display, const QString &text);

// Runs one SQL statement through isql-fb on a database file (embedded) and returns its output
// lines without the blank ones; the caller picks the values out.
QStringList IsqlQuery(const QString &databaseFile, const QString &sql);
