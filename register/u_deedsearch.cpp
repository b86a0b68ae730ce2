#include "register/u_deedsearch.h"

#include "base/F_Messagesbox.h"
#include "base/u_errors.h"
#include "platform/dataset.h"
#include "platform/u_finddialog.h"
#include "register/dm_notar.h"
#include "register/u_notarrules.h"

#include <QHash>
#include <functional>
#include <optional>
#include <vector>

// ---------------------------------------------------------------- text rules

QString UpperCaseAZ(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return result;
}

bool FieldTextContains(const QString &fieldText, const QString &upperSearchText)
{
    return !upperSearchText.isEmpty() && UpperCaseAZ(fieldText).contains(upperSearchText, Qt::CaseSensitive);
}

bool DeedNumberMatches(const QString &deedNumber, const QString &searchText)
{
    return TrimControl(deedNumber) == TrimControl(searchText);
}

bool DeedFieldsContain(const TDataSet &deeds, const QString &upperSearchText)
{
    for (int i = 0; i < deeds.FieldCount(); ++i) {
        if (FieldTextContains(deeds.Fields(i)->AsString(), upperSearchText))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- the searches

namespace
{
const QString kDeedKey = QStringLiteral("IDM_URKUNDE");
const QString kDeedNumber = QStringLiteral("URKUNDENNUMMER");

// The participant rows of the deeds in the dataset, read from the database in one statement the
// first time a search needs them (the participants table is a detail of the disabled data source
// and does not follow the walk). Held per deed as the upper-cased text forms of all their fields.
class TParticipantTexts
{
  public:
    TParticipantTexts(TDataModul_Notar &dm, const TDataSet &deeds) : FDm(dm), FDeeds(deeds) {}

    // Whether a field of one of the deed's participant rows holds the search text.
    bool Contain(const QVariant &deedKey, const QString &upperSearchText)
    {
        if (upperSearchText.isEmpty() || deedKey.isNull())
            return false;
        if (!FLoaded)
            Load();
        const auto rows = FTexts.constFind(deedKey.toLongLong());
        if (rows == FTexts.constEnd())
            return false;
        for (const QString &text : *rows) {
            if (text.contains(upperSearchText, Qt::CaseSensitive))
                return true;
        }
        return false;
    }

  private:
    void Load()
    {
        FLoaded = true;
        const TField *key = FDeeds.FieldByName(kDeedKey);
        std::optional<qint64> low, high;
        for (int row = 0; row < FDeeds.RowCount(); ++row) {
            const QVariant v = FDeeds.RowValue(row, key->Index());
            if (v.isNull())
                continue;
            const qint64 k = v.toLongLong();
            low = low ? std::min(*low, k) : k;
            high = high ? std::max(*high, k) : k;
        }
        if (!low)
            return;
        const TResultSet rows = FDm.ZConnectionFirebird.Execute(
            QStringLiteral("select * from URKUNDEBETEIDIGTE where URKUNDE_ID >= ? and URKUNDE_ID <= ?"),
            {*low, *high});
        int deedColumn = -1;
        std::vector<TField> fields;
        fields.reserve(size_t(rows.Columns.size()));
        for (int c = 0; c < rows.Columns.size(); ++c) {
            fields.emplace_back(nullptr, c, rows.Columns[c], TFieldOptions());
            if (rows.Columns[c].Name.compare(QStringLiteral("URKUNDE_ID"), Qt::CaseInsensitive) == 0)
                deedColumn = c;
        }
        if (deedColumn < 0)
            return;
        for (const auto &row : rows.Rows) {
            if (row.value(deedColumn).isNull())
                continue;
            QStringList &texts = FTexts[row.value(deedColumn).toLongLong()];
            for (int c = 0; c < row.size() && c < int(fields.size()); ++c)
                texts << UpperCaseAZ(fields[size_t(c)].Text(row[c]));
        }
    }

    TDataModul_Notar &FDm;
    const TDataSet &FDeeds;
    bool FLoaded = false;
    QHash<qint64, QStringList> FTexts;
};

// Runs a walk over the deeds with their data source disabled and enables it again however the
// walk ends. Text typed into the deed's controls is handed to the record first: the controls no
// longer hear from a disabled source, and the first move of the walk must save that text, not drop
// it.
void WalkDisabled(TDataSource &source, const std::function<void()> &walk)
{
    if (TDataSet *ds = source.DataSet())
        ds->UpdateRecord();
    const auto enable = [&] {
        source.SetEnabled(true);
        // Active again: the window shows the current deed and its commands follow it.
        if (source.OnDataChange)
            source.OnDataChange(source, nullptr);
    };
    source.SetEnabled(false);
    try {
        walk();
    } catch (...) {
        enable();
        throw;
    }
    enable();
}

TDataSet &Deeds(TDataModul_Notar &dm)
{
    TDataSet *ds = dm.DeedsDataSet();
    if (!ds)
        throw EDatabaseError(QStringLiteral("JvDataSourceUrkunde: keine Datenmenge."));
    return *ds;
}
} // namespace

bool RunNumberSearch(TDataModul_Notar &dm, const QString &searchText)
{
    bool found = true;
    TDataSet &deeds = Deeds(dm);
    WalkDisabled(dm.JvDataSourceUrkunde, [&] {
        deeds.First();
        while (!deeds.Eof()) {
            found = DeedNumberMatches(deeds.FieldByName(kDeedNumber)->AsString(), searchText);
            if (found)
                break;
            deeds.Next();
        }
    });
    if (!found)
        ShowError(kMsgNotFound);
    return found;
}

bool RunFullTextSearch(TDataModul_Notar &dm, const QString &searchText, bool down, bool &searchFound)
{
    const QString upperText = UpperCaseAZ(searchText);
    TDataSet &deeds = Deeds(dm);
    WalkDisabled(dm.JvDataSourceUrkunde, [&] {
        TParticipantTexts participants(dm, deeds);
        const auto step = [&] { down ? deeds.Next() : deeds.Prior(); };
        if (searchFound) {
            searchFound = false;
            step();
        } else {
            down ? deeds.First() : deeds.Last();
        }
        while (!(down ? deeds.Eof() : deeds.Bof()) && !searchFound) {
            const bool matches = DeedFieldsContain(deeds, upperText) ||
                                 participants.Contain(deeds.FieldByName(kDeedKey)->Value(), upperText);
            searchFound = matches;
            if (!matches)
                step();
        }
    });
    if (!searchFound)
        ShowError(kMsgNotFound);
    return searchFound;
}

// ---------------------------------------------------------------- the find dialogs

namespace
{
void GuardedRun(const std::function<void()> &handler)
{
    Guarded(handler);
}
} // namespace

void SetupNumberFindDialog(TFindDialog &dialog)
{
    dialog.setObjectName(QStringLiteral("FindDialog1"));
    dialog.SetDown(true);
    dialog.SetHideMatchCase(true);
    dialog.SetHideWholeWord(true);
    dialog.SetHideUpDown(true);
    dialog.Guard = GuardedRun;
}

void SetupFullTextFindDialog(TFindDialog &dialog)
{
    dialog.setObjectName(QStringLiteral("FindDialog2"));
    dialog.SetDown(true);
    dialog.SetMatchCase(false);
    dialog.SetHideMatchCase(true);
    dialog.SetHideWholeWord(true);
    dialog.SetHideUpDown(false);
    dialog.Guard = GuardedRun;
}

void GehezurUrkunde(TFindDialog &numberDialog)
{
    numberDialog.Execute();
}

void Volltextsuche(TFindDialog &fullTextDialog)
{
    fullTextDialog.Execute();
}

void NumberSearchFind(TFindDialog &numberDialog)
{
    if (DataModul_Notar)
        RunNumberSearch(*DataModul_Notar, numberDialog.FindText());
}

void FullTextSearchFind(TFindDialog &fullTextDialog, bool &searchFound)
{
    if (DataModul_Notar)
        RunFullTextSearch(*DataModul_Notar, fullTextDialog.FindText(), fullTextDialog.Down(), searchFound);
}
