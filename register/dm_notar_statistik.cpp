// The statistics of the active year: deeds per subject.
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"

void TDataModul_Notar::RefreshStatistik()
{
    // Every opening of the statistics reads the database afresh, through a new connection.
    ConnectDatabase(ProgramConfig.ConnectionString);
    ZQueryStatistik.Close();
    // count(GEGENSTAND) counts subjects, not rows: deeds without a subject form one row with 0.
    ZQueryStatistik.SetSQL(
        QStringLiteral("SELECT GEGENSTAND , count(GEGENSTAND) as Anzahl FROM URKUNDE where ") + YearClause() +
        QStringLiteral(" group by gegenstand order by gegenstand"));
    ZQueryStatistik.Open();
    ZQueryStatistik.Refresh();
}
