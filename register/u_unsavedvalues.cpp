/*
 * Collects what was typed into windows but is not stored in the register, and turns each item into
 * one line of text. UnsavedValues goes through the deeds dataset first and then every other table
 * once. For each dataset still in Edit or Insert it calls AddRecord, which matches the dataset's
 * fields against the pending texts of the binders that BindersOf finds in all top-level windows.
 * UnsavedValueLine formats one entry for both the close question, where long texts are shortened,
 * and the log, where they stay whole. WriteTypedTextsIntoRecords hands typed text to the records,
 * so the texts still pending afterwards are the ones AddRecord reads.
 */
#include "register/u_unsavedvalues.h"

#include "base/u_logfile.h"
#include "platform/db_binder.h"
#include "register/dm_notar.h"

#include <QApplication>
#include <QRegularExpression>
#include <QWidget>
#include <algorithm>

namespace
{
const QString kRecordNotSaved = QStringLiteral("Der Datensatz wurde nicht gespeichert.");
// What the close question shows of one text; the log keeps it whole.
constexpr int kQuestionTextLength = 200;

QString WindowName(const QWidget *window)
{
    // The window's accessible name is used when it is set; otherwise its title.
    return window->accessibleName().isEmpty() ? window->windowTitle() : window->accessibleName();
}

QString RecordName(TDataModul_Notar &dm, const TDataSet &ds)
{
    // The record as the register holds it, or, for one not stored yet, as typed.
    const auto value = [&ds](const char *fieldName) {
        const TField *f = ds.FindField(QLatin1String(fieldName));
        if (!f)
            return QString();
        // The stored value comes first. A person stored as "Meier" and now typed as "Maier" is
        // still named "Meier"; only a record with nothing stored shows the typed text.
        const QString stored = f->Text(ds.OldValue(f->Index())).trimmed();
        return stored.isEmpty() ? f->AsString().trimmed() : stored;
    };
    if (&ds == dm.DeedsDataSet()) {
        const QString number = value("URKUNDENNUMMER");
        return number.isEmpty() ? QStringLiteral("Urkunde ohne Nummer") : QStringLiteral("Urkunde ") + number;
    }
    if (&ds == &dm.ZTablePerson) {
        QStringList name;
        // NAME comes before FIRSTNAME, joined as "Beispiel, Anna"; an empty part is left out.
        for (const char *part : {"NAME", "FIRSTNAME"})
            if (const QString text = value(part); !text.isEmpty())
                name << text;
        return name.isEmpty() ? QStringLiteral("Person ohne Namen")
                              : QStringLiteral("Person „%1“").arg(name.join(QStringLiteral(", ")));
    }
    if (&ds == &dm.ZTableUrkundeBeteiligte)
        return QStringLiteral("Beteiligte");
    if (&ds == &dm.ZTableP2P)
        return QStringLiteral("Vertretung");
    if (&ds == &dm.ZTableVorfallBezeichnung)
        return QStringLiteral("Geschäftsvorfälle");
    return ds.objectName();
}

// Why the text cannot be stored in the field as it is; empty when it fits.
QString TextRefusal(const TDataSet &ds, const TField &field, const QString &text)
{
    // Only string fields are checked. If TextProblem throws, no refusal is given and the record's
    // own reason applies.
    if (field.DataType() != TFieldType::String)
        return QString();
    try {
        return ds.TextProblem(field.FieldName(), text);
    } catch (const std::exception &) {
        return QString();
    }
}

void AddRecord(TDataModul_Notar &dm, TDataSet &ds, QList<TUnsavedValue> &values)
{
    const QList<TWindowBinder> binders = BindersOf(&ds);
    // The first binder's window names the record unless a typed text names another window; it is
    // empty when no window edits the dataset.
    const QString window = binders.isEmpty() ? QString() : binders.first().Window;
    const QString record = RecordName(dm, ds);
    QString recordReason = dm.RefusalReason(&ds);
    if (recordReason.isEmpty())
        recordReason = kRecordNotSaved;

    struct TPending {
        QString Window;
        TDBBinder::TPendingText Text;
    };
    QList<TPending> pending;
    for (const TWindowBinder &b : binders)
        for (const TDBBinder::TPendingText &p : b.Binder->PendingTexts())
            pending.append({b.Window, p});

    // The count from before this record shows afterwards whether any line was added for it.
    const int before = int(values.size());
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const TField *field = ds.Fields(i);
        const QString label = ds.FieldLabels.value(field->FieldName().toUpper());
        // The first pending text whose field name matches, ignoring case, is used; a second
        // window's pending text for the same field is not listed.
        const auto typed = std::find_if(pending.cbegin(), pending.cend(), [field](const TPending &p) {
            return p.Text.FieldName.compare(field->FieldName(), Qt::CaseInsensitive) == 0;
        });
        TUnsavedValue value{window, record, label, QString(), QString()};
        QString refusal;
        if (typed != pending.cend()) {
            value.Window = typed->Window;
            // The field's label comes first, then the control's accessible name, and the field
            // name last.
            if (value.Field.isEmpty())
                value.Field = typed->Text.Control->accessibleName();
            value.Text = typed->Text.Text;
            refusal = typed->Text.Problem;
        } else {
            // Values the user cannot type (keys, the closed flag) are not listed one by one.
            const QString now = field->Text(ds.CurrentValue(i));
            // Fields without a label or without a change are skipped, so a changed key field never
            // appears on its own.
            if (label.isEmpty() || now == field->Text(ds.OldValue(i)))
                continue;
            value.Text = now;
        }
        if (value.Field.isEmpty())
            value.Field = field->FieldName();
        if (refusal.isEmpty())
            refusal = TextRefusal(ds, *field, value.Text);
        // The reason is chosen in this order: the typed text's own problem, then the field's
        // refusal of the text, then the record's reason.
        value.Reason = refusal.isEmpty() ? recordReason : refusal;
        values.append(value);
    }
    if (values.size() == before)
        values.append({window, record, QString(), QString(), recordReason});
}

QString OneLine(const QString &text, const QString &lineBreak)
{
    // The regex is built once. "\r\n" is tried first, so the pair is replaced once: "a\r\nb"
    // becomes "a↵b".
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QString line = text;
    return line.replace(breaks, lineBreak);
}
} // namespace

QList<TWindowBinder> BindersOf(const TDataSet *ds)
{
    QList<TWindowBinder> found;
    for (const QWidget *window : QApplication::topLevelWidgets())
        for (TDBBinder *binder : window->findChildren<TDBBinder *>())
            if (binder->Source() && binder->Source()->DataSet() == ds)
                found.append({WindowName(window), binder});
    return found;
}

QList<TUnsavedValue> UnsavedValues(TDataModul_Notar &dm)
{
    QList<TUnsavedValue> values;
    // The deeds dataset leads the list; the contains check keeps it from appearing twice if
    // Tables() also returns it.
    QList<TDataSet *> datasets{dm.DeedsDataSet()};
    for (TDataSet *table : dm.Tables())
        if (!datasets.contains(table))
            datasets.append(table);
    for (TDataSet *ds : datasets)
        if (ds && (ds->State() == TDataSetState::Edit || ds->State() == TDataSetState::Insert))
            AddRecord(dm, *ds, values);
    return values;
}

QString UnsavedValueLine(const TUnsavedValue &value, int maxTextLength)
{
    QStringList parts;
    if (!value.Window.isEmpty())
        parts << QStringLiteral("Fenster „%1“").arg(value.Window);
    parts << value.Record;
    QString line = parts.join(QStringLiteral(", "));
    if (!value.Field.isEmpty()) {
        QString text = OneLine(value.Text, QStringLiteral("↵"));
        // With a limit of 200, a text of 250 characters keeps 199 of them plus "…", which makes
        // exactly 200.
        if (maxTextLength > 0 && text.size() > maxTextLength)
            text = text.left(maxTextLength - 1) + QStringLiteral("…");
        line += QStringLiteral(", Feld „%1“: „%2“").arg(value.Field, text);
    }
    // Line breaks in the reason become blanks, and simplified then merges runs of blanks into one.
    return line + QStringLiteral(" – ") + OneLine(value.Reason, QStringLiteral(" ")).simplified();
}

QString UnsavedEditsOnCloseQuestion(const QList<TUnsavedValue> &values)
{
    QStringList lines{QStringLiteral("Nicht alle Eingaben konnten gespeichert werden:")};
    for (const TUnsavedValue &value : values)
        lines << UnsavedValueLine(value, kQuestionTextLength);
    lines << QStringLiteral("OK beendet das Programm trotzdem; die nicht gespeicherten Eingaben gehen dabei "
                            "verloren.")
          << QStringLiteral("Abbruch lässt das Programm offen, damit Sie die Eingaben korrigieren können.");
    return lines.join(QLatin1Char('\r'));
}

void LogUnsavedValues(const QList<TUnsavedValue> &values)
{
    for (const TUnsavedValue &value : values)
        WriteLog(QStringLiteral("Nicht gespeichert: ") + UnsavedValueLine(value), 1);
}

void WriteTypedTextsIntoRecords()
{
    for (const QWidget *window : QApplication::topLevelWidgets())
        for (TDBBinder *binder : window->findChildren<TDBBinder *>()) {
            try {
                // Each binder's refusal is caught on its own, so one refused text does not stop
                // the other windows.
                binder->UpdateData();
            } catch (const std::exception &) {
                // Refused: the text stays on screen and is named when the end saves.
            }
        }
}
