#include "platform/u_filenameedit.h"

#include "platform/u_strings.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QStyle>

namespace
{
QString Suffix(const QString &defaultExt)
{
    QString s = defaultExt.trimmed();
    if (s.startsWith(u'*'))
        s.remove(0, 1);
    if (s.startsWith(u'.'))
        s.remove(0, 1);
    return s;
}

// Qt's own file dialog adds the default extension to the name as it was typed, blanks and all:
// "  stat  " would be saved as "  stat  .xls". The typed name is trimmed first, so that the
// extension lands on the trimmed name and the question about replacing a file asks about the file
// that is really written.
class TTrimmingFileDialog : public QFileDialog
{
  public:
    using QFileDialog::QFileDialog;

  protected:
    void accept() override
    {
        if (auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) {
            const QString trimmed = TrimControl(edit->text());
            if (trimmed != edit->text())
                edit->setText(trimmed);
        }
        QFileDialog::accept();
    }
};

bool PlatformFileDialog(const TFileDialogRequest &request, QString &fileName)
{
    TTrimmingFileDialog dialog(QApplication::activeWindow(), request.Title);
    dialog.setAcceptMode(request.Kind == TFileDialogRequest::Save ? QFileDialog::AcceptSave
                                                                  : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(QtNameFilters(request.Filter));
    dialog.setDefaultSuffix(Suffix(request.DefaultExt));
    if (!request.FileName.isEmpty()) {
        const QFileInfo start(request.FileName);
        dialog.setDirectory(start.absolutePath());
        dialog.selectFile(start.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = dialog.selectedFiles().constFirst();
    return true;
}

TFileChooser &Chooser()
{
    static TFileChooser chooser;
    return chooser;
}
} // namespace

void SetFileChooser(TFileChooser chooser)
{
    Chooser() = std::move(chooser);
}

bool ChooseFile(const TFileDialogRequest &request, QString &fileName)
{
    if (Chooser())
        return Chooser()(request, fileName);
    return PlatformFileDialog(request, fileName);
}

QStringList QtNameFilters(const QString &filter)
{
    QStringList result;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        result << parts[i] + QStringLiteral(" (") + patterns + u')';
    }
    return result;
}

TJvFilenameEdit::TJvFilenameEdit(QWidget *parent) : QLineEdit(parent)
{
    FButton = addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    FButton->setObjectName(QStringLiteral("Button"));
    connect(FButton, &QAction::triggered, this, &TJvFilenameEdit::ButtonClick);
}

void TJvFilenameEdit::ButtonClick()
{
    TFileDialogRequest request;
    request.Title = DialogTitle;
    request.Filter = Filter;
    request.DefaultExt = DefaultExt;
    request.FileName = text();
    QString chosen;
    if (!ChooseFile(request, chosen) || chosen.isEmpty())
        return;
    setText(QFileInfo(chosen).absoluteFilePath());
}
