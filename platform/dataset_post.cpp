// Changing rows: insert and append with the columns' defaults, edit, post with the check that the
// texts fit and the key from the generator, the statements that write a row, the guard around a
// write (a transaction of its own with the caller's check, tried again after a conflict with another
// workstation), cancel, delete, and the error events of edit, post and delete. The end of a pending
// edit before a move is here too; the moves themselves and the fetching of rows lie in dataset.cpp.
#include "platform/dataset.h"

#include "platform/clock.h"
#include "platform/dataset_private.h"
#include "platform/exceptions.h"
#include "platform/u_cp1252.h"
#include "platform/u_strings.h"

using namespace dataset_detail;

namespace
{
const char *const EmptyDataSet = "Cannot perform this operation on an empty dataset";

bool IsBlobType(TFieldType t)
{
    return t == TFieldType::Memo || t == TFieldType::Blob;
}

// One condition that finds a row by a column's old value. The database keeps times finer than
// the millisecond we read back, so a time is found within a millisecond on either side.
void AddRowCondition(QStringList &where, QVariantList &params, const TColumnInfo &column,
                     const QVariant &value)
{
    if (IsNullValue(value)) {
        where << column.Name + QStringLiteral(" IS NULL");
    } else if (value.typeId() == QMetaType::QDateTime) {
        where << column.Name + QStringLiteral(" > ?") << column.Name + QStringLiteral(" < ?");
        params << value.toDateTime().addMSecs(-1) << value.toDateTime().addMSecs(1);
    } else if (value.typeId() == QMetaType::QTime) {
        where << column.Name + QStringLiteral(" > ?") << column.Name + QStringLiteral(" < ?");
        params << value.toTime().addMSecs(-1) << value.toTime().addMSecs(1);
    } else {
        where << column.Name + QStringLiteral(" = ?");
        params << value;
    }
}
} // namespace

// ---- changes

void TDataSet::CheckBrowseMode()
{
    if (!Active())
        return;
    Notify(TDataSource::TEvent::CheckBrowseMode);
    if (FState == TDataSetState::Edit || FState == TDataSetState::Insert) {
        UpdateRecord();
        if (FModified)
            Post();
        else
            Cancel();
    }
}

void TDataSet::BeginInsertAppend(bool append)
{
    CheckActive();
    CheckWritable();
    CheckBrowseMode();
    if (BeforeInsert)
        BeforeInsert(*this);
    CheckBrowseMode();
    LoadTableInfo();
    // A detail row without its master's key would belong to nothing.
    if (HasMasterLink() && IsNullValue(MasterValue()))
        Fail(QStringLiteral("Kein Hauptdatensatz vorhanden: %1 kann keine Zeile anlegen.").arg(objectName()));

    TRow row(FColumns.size());
    for (int i = 0; i < FColumns.size(); ++i) {
        auto it = FDefaults.constFind(FColumns[i].Name.toUpper());
        if (it == FDefaults.constEnd())
            continue;
        QVariant def = it.value();
        const QString word =
            def.typeId() == QMetaType::QString ? def.toString().trimmed().toUpper() : QString();
        if (word == QLatin1String("NOW") || word == QLatin1String("CURRENT_TIMESTAMP"))
            def = Now();
        else if (word == QLatin1String("TODAY") || word == QLatin1String("CURRENT_DATE"))
            def = Today();
        try {
            row[i] = FFields[size_t(i)]->Convert(def);
        } catch (const EDatabaseError &) {
            // A default the program cannot express leaves the column to the database.
        }
    }
    if (HasMasterLink()) {
        const int link = ColumnIndex(FLinkField);
        if (link >= 0)
            row[link] = FFields[size_t(link)]->Convert(MasterValue());
    }
    FFetched.push_back(row);
    const int pos = append || FCur < 0 ? int(FView.size()) : FCur;
    FView.insert(pos, int(FFetched.size()) - 1);
    FCur = pos;
    FBuffer = row;
    FOldValues = TRow(FColumns.size());
    FInsertRowPending = true;
    FModified = false;
    FBof = FEof = false;
    SetState(TDataSetState::Insert);
    Notify(TDataSource::TEvent::DataSet);
    if (AfterInsert)
        AfterInsert(*this);
}

void TDataSet::Append()
{
    BeginInsertAppend(true);
}

void TDataSet::Insert()
{
    BeginInsertAppend(false);
}

void TDataSet::Edit()
{
    if (FState == TDataSetState::Edit || FState == TDataSetState::Insert)
        return;
    if (Active() && FView.isEmpty()) {
        Insert();
        return;
    }
    try {
        CheckActive();
        CheckWritable();
        FBuffer = FFetched[FView[FCur]];
        FOldValues = FBuffer;
        FModified = false;
        SetState(TDataSetState::Edit);
    } catch (EDatabaseError &e) {
        TDataAction action = TDataAction::Fail;
        if (OnEditError)
            OnEditError(*this, e, action);
        if (action == TDataAction::Abort)
            throw EAbort(e.what());
        throw;
    }
}

void TDataSet::Post()
{
    UpdateRecord();
    if (FState != TDataSetState::Edit && FState != TDataSetState::Insert)
        Fail(QString::fromLatin1(NotEditing));
    Notify(TDataSource::TEvent::CheckBrowseMode);
    if (BeforePost)
        BeforePost(*this);
    try {
        CheckRecordFits();
        WriteRow();
    } catch (EDatabaseError &e) {
        TDataAction action = TDataAction::Fail;
        if (OnPostError)
            OnPostError(*this, e, action);
        if (action == TDataAction::Abort)
            throw EAbort(e.what());
        throw;
    }
    FFetched[FView[FCur]] = FBuffer;
    FBuffer.clear();
    FOldValues.clear();
    FInsertRowPending = false;
    FModified = false;
    SetState(TDataSetState::Browse);
    Notify(TDataSource::TEvent::DataSet);
    if (AfterPost)
        AfterPost(*this);
}

QString TDataSet::TextProblem(const QString &fieldName, const QString &text) const
{
    return TextProblem(*FieldByName(fieldName), text);
}

QString TDataSet::TextProblem(const TField &field, const QString &text) const
{
    const QString label = FieldLabels.value(field.FieldName().toUpper(), field.FieldName());
    // Text columns of a database that holds single bytes (Firebird, character set NONE) get
    // Windows-1252; the driver refuses what it lacks. Checked here first, so that the message names
    // the field and every such letter at once (the ones that cannot be seen by their code).
    const bool singleByte = FConnection && FConnection->SingleByteText();
    if (singleByte) {
        const QList<char32_t> missing = Cp1252Unmappable(text);
        if (!missing.isEmpty())
            return QStringLiteral("Das Feld \"%1\" enthält Zeichen, die das Register nicht speichern kann: "
                                  "%2.\rBitte ersetzen Sie diese Zeichen.")
                .arg(label, CharacterNames(missing));
    }
    if (field.DataType() == TFieldType::String && field.Size() > 0) {
        // Counted as stored: an accent written as a character of its own goes in with its letter.
        const qsizetype length = (singleByte ? ComposedForCp1252(text) : text).toUcs4().size();
        if (length > field.Size())
            return QStringLiteral("Das Feld \"%1\" darf höchstens %2 Zeichen lang sein; der Text hat %3 "
                                  "Zeichen.\rBitte kürzen Sie ihn.")
                .arg(label)
                .arg(field.Size())
                .arg(length);
    }
    return QString();
}

void TDataSet::CheckRecordFits()
{
    LoadTableInfo();
    QStringList problems;
    for (int i = 0; i < FColumns.size(); ++i) {
        if (!FWritable[i] || FBuffer[i].typeId() != QMetaType::QString)
            continue;
        const QString problem = TextProblem(*FFields[size_t(i)], FBuffer[i].toString());
        if (!problem.isEmpty())
            problems << problem;
    }
    if (!problems.isEmpty())
        throw EDataCheckError(problems.join(QLatin1Char('\r')));
}

QVariant TDataSet::GeneratedKey(int column)
{
    const qint64 next = FConnection->GeneratorValue(FSequenceName, 1);
    try {
        return FFields[size_t(column)]->Convert(next);
    } catch (const EDatabaseError &) {
        // Generator values are never handed out twice: once past what the key column holds, no
        // further row of this table can ever be stored in this database.
        if (!KeyExhaustedMessage.isEmpty())
            throw EDataCheckError(KeyExhaustedMessage);
        throw EDataCheckError(QStringLiteral("Die Datenbank kann in der Tabelle %1 keine weiteren Datensätze "
                                             "aufnehmen: der neue Schlüssel %2 passt nicht in das Feld %3.")
                                  .arg(UpdateTable())
                                  .arg(next)
                                  .arg(FFields[size_t(column)]->FieldName()));
    }
}

void TDataSet::WriteRow()
{
    CheckWritable();
    LoadTableInfo();
    const QString table = UpdateTable();
    const int n = FColumns.size();
    if (FState == TDataSetState::Insert) {
        // The check may still change the new record (a number taken at the last moment): the
        // statement is made after it.
        GuardedWrite(TRowChange::Insert, [this, n, table] { InsertRow(table, n); });
        return;
    }

    QStringList sets;
    QVariantList params;
    for (int i = 0; i < n; ++i) {
        if (!FWritable[i])
            continue;
        if (UpdateMode == TUpdateMode::WhereKeyOnly && SameValue(FBuffer[i], FOldValues[i]))
            continue;
        sets << FColumns[i].Name + QStringLiteral(" = ?");
        params << FBuffer[i];
    }
    if (sets.isEmpty())
        return;
    QStringList where;
    auto addCondition = [&](int i) { AddRowCondition(where, params, FColumns[i], FOldValues[i]); };
    bool byKey = UpdateMode == TUpdateMode::WhereKeyOnly && !FKeyColumns.isEmpty();
    for (const QString &k : FKeyColumns)
        if (ColumnIndex(k) < 0 || IsNullValue(FOldValues[ColumnIndex(k)]))
            byKey = false;
    if (byKey) {
        for (const QString &k : FKeyColumns)
            addCondition(ColumnIndex(k));
    } else {
        for (int i = 0; i < n; ++i)
            if (FWritable[i] && !IsBlobType(FColumns[i].Type))
                addCondition(i);
    }
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                            .arg(table, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND ")));
    GuardedWrite(TRowChange::Update, [&] {
        const TResultSet rs = FConnection->Execute(sql, params);
        if (rs.RowsAffected == 0)
            Fail(QStringLiteral("Der Datensatz wurde inzwischen von einer anderen Arbeitsstation geändert "
                                "oder gelöscht und wurde nicht gespeichert."));
    });
}

void TDataSet::InsertRow(const QString &table, int n)
{
    if (!FSequenceName.isEmpty() && !FSequenceField.isEmpty()) {
        const int k = ColumnIndex(FSequenceField);
        if (k >= 0 && IsNullValue(FBuffer[k]))
            FBuffer[k] = GeneratedKey(k);
    }
    QStringList cols, marks;
    QVariantList params;
    for (int i = 0; i < n; ++i) {
        if (!FWritable[i] || IsNullValue(FBuffer[i]))
            continue;
        cols << FColumns[i].Name;
        marks << QStringLiteral("?");
        params << FBuffer[i];
    }
    const QString sql =
        cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                       : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    FConnection->Execute(sql, params);
}

void TDataSet::GuardedWrite(TRowChange change, const std::function<void()> &write)
{
    if (!BeforeWriteRow) {
        write();
        return;
    }
    // Inside a caller's transaction the check and the write go with it.
    if (FConnection->InTransaction()) {
        BeforeWriteRow(*this, change);
        write();
        return;
    }
    const QStringList reserved = change == TRowChange::Insert ? InsertProtectedTables : QStringList();
    const QStringList shared = change == TRowChange::Insert ? InsertSharedTables : QStringList();
    // The failure that ends the attempt is the one to report, not one of the rollback.
    const auto rollBack = [this] {
        try {
            FConnection->Rollback();
        } catch (...) {
        }
    };
    constexpr int attempts = 5;
    for (int attempt = 1;; ++attempt) {
        FConnection->StartTransaction(reserved, shared);
        try {
            BeforeWriteRow(*this, change);
            write();
            FConnection->Commit();
            return;
        } catch (const EDatabaseError &e) {
            rollBack();
            if (e.Kind() != TDbErrorKind::Conflict || attempt == attempts)
                throw;
        } catch (...) {
            rollBack();
            throw;
        }
    }
}

// Takes the current row out of the fetched rows and the view; the cursor stays on the row that
// followed it, or on the new last row.
void TDataSet::DropCurrentRow()
{
    const int fetched = FView[FCur];
    FView.remove(FCur);
    FFetched.remove(fetched);
    for (int &v : FView)
        if (v > fetched)
            --v;
    if (FCur >= FView.size())
        FCur = int(FView.size()) - 1;
}

void TDataSet::Cancel()
{
    if (FState != TDataSetState::Edit && FState != TDataSetState::Insert)
        return;
    if (FState == TDataSetState::Insert && FInsertRowPending && FCur >= 0)
        DropCurrentRow();
    FInsertRowPending = false;
    FBuffer.clear();
    FOldValues.clear();
    FModified = false;
    FBof = FEof = FView.isEmpty();
    SetState(TDataSetState::Browse);
    Notify(TDataSource::TEvent::DataSet);
}

void TDataSet::Delete()
{
    CheckActive();
    if (FState == TDataSetState::Insert) {
        Cancel();
        return;
    }
    Cancel();
    if (FView.isEmpty())
        Fail(QString::fromLatin1(EmptyDataSet));
    CheckWritable();
    if (BeforeDelete)
        BeforeDelete(*this);
    try {
        LoadTableInfo();
        const TRow &row = FFetched[FView[FCur]];
        QStringList where;
        QVariantList params;
        auto addCondition = [&](int i) { AddRowCondition(where, params, FColumns[i], row[i]); };
        bool byKey = !FKeyColumns.isEmpty();
        for (const QString &k : FKeyColumns)
            if (ColumnIndex(k) < 0 || IsNullValue(row[ColumnIndex(k)]))
                byKey = false;
        if (byKey) {
            for (const QString &k : FKeyColumns)
                addCondition(ColumnIndex(k));
        } else {
            for (int i = 0; i < FColumns.size(); ++i)
                if (FWritable[i] && !IsBlobType(FColumns[i].Type))
                    addCondition(i);
        }
        GuardedWrite(TRowChange::Delete, [&] {
            FConnection->Execute(QStringLiteral("DELETE FROM %1 WHERE %2")
                                     .arg(UpdateTable(), where.join(QStringLiteral(" AND "))),
                                 params);
        });
    } catch (EDatabaseError &e) {
        TDataAction action = TDataAction::Fail;
        if (OnDeleteError)
            OnDeleteError(*this, e, action);
        if (action == TDataAction::Abort)
            throw EAbort(e.what());
        throw;
    }
    DropCurrentRow();
    FBof = FEof = FView.isEmpty();
    Notify(TDataSource::TEvent::DataSet);
    if (AfterDelete)
        AfterDelete(*this);
}
