// The statistics of the active year: deeds per subject.
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"

void TDataModul_Notar::RefreshStatistik()
{
    // Every opening of the statistics reads the database afresh, through a new connection.
    ConnectDatabase(ProgramConfig.ConnectionString);
    ZQueryStatistik.Close();
    // count(*) counts the deeds: count(GEGENSTAND) would count no NULLs, and the row of the deeds
    // without a subject would show 0 however many there are.
    ZQueryStatistik.SetSQL(QStringLiteral("SELECT GEGENSTAND , count(*) as Anzahl FROM URKUNDE where ") +
                           YearClause() + QStringLiteral(" group by gegenstand order by gegenstand"));
    ZQueryStatistik.Open();
    ZQueryStatistik.Refresh();
}
