#pragma once
// A file-name edit: a line edit with a button that opens a file dialog, and the replaceable file
// chooser every file dialog of the program goes through (tests answer it without a window).
#include <QLineEdit>
#include <QString>
#include <functional>

class QAction;
class QFileDialog;

// What a file dialog is asked for.
struct TFileDialogRequest {
    enum TKind { Open, Save };
    TKind Kind = Open;
    QString Title;
    // "Description|*.ext;*.ext2|Description 2|*.x", pairs separated by "|".
    QString Filter;
    // Extension added to a name typed without one; "fdb", ".fdb" and "*.fdb" mean the same.
    QString DefaultExt;
    // The file the dialog starts at (may be empty or not exist).
    QString FileName;
};

// Returns true and the chosen file's full path, or false when the user cancelled.
using TFileChooser = std::function<bool(const TFileDialogRequest &request, QString &fileName)>;

// Replaces the file dialog; an empty chooser puts the platform's dialog back.
void SetFileChooser(TFileChooser chooser);
// Asks the chooser in force.
bool ChooseFile(const TFileDialogRequest &request, QString &fileName);

// "Firebird|*.fdb" -> "Firebird (*.fdb)", one entry per pair.
QStringList QtNameFilters(const QString &filter);

// Qt's file dialog writes each file's size and date through the system locale, which follows the
// machine's environment (with LANG=C.UTF-8: "1.44 MiB", "12 Dec 2026 19:37:04"), not through the
// German locale the program gives Qt. This gives the dialog a layer over its file model that writes
// both columns in German ("1,44 MiB", "12.12.2026 19:37"), and makes the date column wide enough
// for the whole date and time; sorting and everything else stay the file model's. A dialog that
// has the layer already keeps it.
void UseGermanFileColumns(QFileDialog &dialog);

class TJvFilenameEdit : public QLineEdit
{
    Q_OBJECT
  public:
    explicit TJvFilenameEdit(QWidget *parent = nullptr);

    QString DialogTitle;
    QString Filter;
    QString DefaultExt;

    // The button at the edit's right end.
    QAction *Button() const { return FButton; }
    // What the button does: the file dialog, starting at the edit's text; a chosen file replaces
    // the whole text with its full path.
    void ButtonClick();

  private:
    QAction *FButton = nullptr;
};
