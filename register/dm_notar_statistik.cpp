// The statistics of the active year: deeds per subject.
#include "base/u_logfile.h"
#include "platform/exceptions.h"
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"

namespace
{
// Where the windows stood before the statistics connected anew: the new connection closes every
// dataset and opens only the deeds (at their first row) and their companions.
struct TPlaces {
    QString Database; // host and path the rows were read from
    QVariant Deed;    // key of the deed shown in the main window
    bool PersonOpen = false;
    QVariant Person; // key of the person shown in the person window
    bool VertretenDurchOpen = false;
    bool VertrittOpen = false;
};

QString DatabaseOf(const TDataModul_Notar &dm)
{
    return dm.ZConnectionFirebird.HostName + QLatin1Char('=') + dm.ZConnectionFirebird.Database;
}

QVariant CurrentKey(TDataSet &dataSet, const QString &keyField)
{
    if (!dataSet.Active() || dataSet.IsEmpty())
        return {};
    const QVariant key = dataSet.FieldByName(keyField)->Value();
    return key.isNull() ? QVariant() : key;
}

TPlaces RememberPlaces(TDataModul_Notar &dm)
{
    TPlaces places;
    places.Database = DatabaseOf(dm);
    places.Deed = CurrentKey(*dm.DeedsDataSet(), QStringLiteral("IDM_URKUNDE"));
    places.PersonOpen = dm.ZTablePerson.Active();
    places.Person = CurrentKey(dm.ZTablePerson, QStringLiteral("IDM_PERSON"));
    places.VertretenDurchOpen = dm.VertretenDurch.Active();
    places.VertrittOpen = dm.Vertritt.Active();
    return places;
}

// Keys of another database name other rows: then the windows start afresh. A deed that came back
// into edit after the new connection is not moved away from.
void ReturnToPlaces(TDataModul_Notar &dm, const TPlaces &places)
{
    if (!dm.ZConnectionFirebird.Connected() || DatabaseOf(dm) != places.Database)
        return;
    try {
        TDataSet *deeds = dm.DeedsDataSet();
        if (places.Deed.isValid() && deeds->Active() && deeds->State() == TDataSetState::Browse)
            deeds->Locate(QStringLiteral("IDM_URKUNDE"), places.Deed);
        if (places.PersonOpen && !dm.ZTablePerson.Active()) {
            dm.ZTablePerson.Open();
            if (places.Person.isValid())
                dm.ZTablePerson.Locate(QStringLiteral("IDM_PERSON"), places.Person);
        }
        if (places.VertretenDurchOpen && !dm.VertretenDurch.Active())
            dm.VertretenDurch.Open();
        if (places.VertrittOpen && !dm.Vertritt.Active())
            dm.Vertritt.Open();
    } catch (const std::exception &e) {
        // The statistics are counted all the same; the windows then show where the connection left them.
        WriteLog(QStringLiteral("Statistik: ") + ErrorMessage(e), 1);
    }
}
} // namespace

void TDataModul_Notar::RefreshStatistik()
{
    // Every opening of the statistics reads the database afresh, through a new connection; the
    // main window and the person window are put back where they were.
    const TPlaces places = RememberPlaces(*this);
    ConnectDatabase(ProgramConfig.ConnectionString);
    // The failed connection has been told with its own message: the statistics end there
    // instead of adding a second message about the missing connection.
    if (ConnectFailed)
        throw EAbort(QStringLiteral("Statistik: keine Verbindung zur Datenbank.").toStdString());
    ReturnToPlaces(*this, places);
    ZQueryStatistik.Close();
    // count(*) counts the deeds: count(GEGENSTAND) would count no NULLs, and the row of the deeds
    // without a subject would show 0 however many there are.
    ZQueryStatistik.SetSQL(QStringLiteral("SELECT GEGENSTAND , count(*) as Anzahl FROM URKUNDE where ") +
                           YearClause() + QStringLiteral(" group by gegenstand order by gegenstand"));
    ZQueryStatistik.Open();
    ZQueryStatistik.Refresh();
}
