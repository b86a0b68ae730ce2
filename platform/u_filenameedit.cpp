#include "platform/u_filenameedit.h"

#include "platform/u_strings.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <algorithm>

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
    // Before the start file is chosen, so that the file stays selected in the list.
    UseGermanFileColumns(dialog);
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

// The file model's size and date columns written in German; the other columns and roles, and the
// sorting (which works on the file model's own values), pass through unchanged.
class TGermanFileColumns : public QIdentityProxyModel
{
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    enum { SizeColumn = 1, DateColumn = 3 };

    static QString DateFormat() { return QStringLiteral("dd.MM.yyyy HH:mm"); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (!files || role != Qt::DisplayRole ||
            (index.column() != SizeColumn && index.column() != DateColumn))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        static const QLocale german(QLocale::German, QLocale::Germany);
        if (index.column() == DateColumn) {
            const QDateTime modified = files->lastModified(source);
            return modified.isValid() ? german.toString(modified, DateFormat()) : QString();
        }
        // A folder has no size of its own; the file model leaves its cell empty.
        if (files->isDir(source))
            return QIdentityProxyModel::data(index, role);
        return german.formattedDataSize(files->size(source));
    }
};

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

namespace
{
// Qt sizes the date column for a short English date ("10/29/81 02:02PM"), or keeps the width the
// user's settings remember; the German date with its four-digit year would be cut in the middle.
// The column gets the width a cell needs for the widest date the format can give (every digit the
// font's widest), measured as the view measures its cells. A column made wider stays so.
void WidenDateColumn(QFileDialog &dialog)
{
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view)
        return;
    const QFontMetrics metrics(view->font());
    QChar widest = u'0';
    for (char16_t digit = u'1'; digit <= u'9'; ++digit)
        if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widest))
            widest = QChar(digit);
    QString sample =
        QLocale(QLocale::German, QLocale::Germany)
            .toString(QDateTime(QDate(2000, 1, 1), QTime(0, 0)), TGermanFileColumns::DateFormat());
    for (QChar &c : sample)
        if (c.isDigit())
            c = widest;

    QStyleOptionViewItem cell;
    cell.initFrom(view);
    cell.font = view->font();
    cell.fontMetrics = metrics;
    cell.features = QStyleOptionViewItem::HasDisplay;
    cell.text = sample;
    const int needed = view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), view).width();
    // As the last column it fills the view's width; the width set here is what it keeps when the
    // view is too narrow for that.
    QHeaderView *header = view->header();
    const int date = TGermanFileColumns::DateColumn;
    const bool stretched = header->stretchLastSection() && header->visualIndex(date) == header->count() - 1;
    header->resizeSection(date, stretched ? needed : std::max(needed, header->sectionSize(date)));
}
} // namespace

void UseGermanFileColumns(QFileDialog &dialog)
{
    if (!dynamic_cast<TGermanFileColumns *>(dialog.proxyModel()))
        dialog.setProxyModel(new TGermanFileColumns(&dialog));
    WidenDateColumn(dialog);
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
