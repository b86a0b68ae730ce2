// What keeps two workstations from giving a new deed the same register number, with the Firebird
// kind: the transaction that stores a new deed holds a small table of the program's own for
// protected write, so that new deeds are stored one after the other, and reads the year's numbers
// as committed at that moment.
//
// It does not hold the deeds table itself for protected write: a printout of the register keeps
// the deeds it closes changed, and uncommitted, until the print system has the document, and for
// that long nobody could store a new deed. The deeds table is held for shared write only, which
// lets the printout's changes and other writers go on, but makes an older version of this program,
// which holds the deeds table for protected write while it stores a new deed, and this one wait for
// each other: both kinds of workstation may share a register database.
#include "base/u_logfile.h"
#include "platform/exceptions.h"
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"
#include "register/u_notarrules.h"

namespace
{
const QString kDeedsTable = QStringLiteral("URKUNDE");

bool TableExists(TConnection &db, const QString &table)
{
    try {
        return !db.TableColumns(table).isEmpty();
    } catch (const EDatabaseError &) {
        return false;
    }
}

// Makes the numbering table in a transaction of its own when the database lacks it (the empty
// template and every register made before hold the schema without it). True when it exists
// afterwards.
bool MakeNumberingTable(TConnection &db)
{
    if (TableExists(db, kNumberingTable))
        return true;
    try {
        db.StartTransaction();
        // It holds no rows: only its reservation counts.
        db.Execute(QStringLiteral("CREATE TABLE %1 (ID INTEGER)").arg(kNumberingTable));
        db.Execute(QStringLiteral("COMMENT ON TABLE %1 IS 'Von der Urkundenrolle angelegt und ohne Daten: "
                                  "eine neue Urkunde reserviert diese Tabelle, solange ihre Nummer vergeben "
                                  "wird, damit keine Nummer zweimal vergeben wird.'")
                       .arg(kNumberingTable));
        db.Commit();
        WriteLog(
            QStringLiteral("Tabelle %1 für die Vergabe der Urkundennummern angelegt.").arg(kNumberingTable),
            1);
        return true;
    } catch (const std::exception &e) {
        try {
            db.Rollback();
        } catch (...) {
        }
        // Another workstation may have made it at the same moment.
        if (TableExists(db, kNumberingTable))
            return true;
        WriteLog(QStringLiteral("Tabelle %1 kann nicht angelegt werden; neue Urkunden halten beim Speichern "
                                "die ganze Tabelle %2: ")
                         .arg(kNumberingTable, kDeedsTable) +
                     ErrorMessage(e),
                 1);
        return false;
    }
}
} // namespace

void TDataModul_Notar::PrepareNumbering()
{
    // Without the table new deeds hold the whole deeds table, as before; the other kinds cannot
    // reserve tables at all and store new deeds unguarded.
    QStringList held{kDeedsTable}, shared;
    if (ProgramConfig.DBType == kDBTypeFirebird && MakeNumberingTable(ZConnectionFirebird)) {
        held = QStringList{kNumberingTable};
        shared = QStringList{kDeedsTable};
    }
    for (TDataSet *ds : {static_cast<TDataSet *>(&ZQueryUrkunde), static_cast<TDataSet *>(&ZTableUrkunde)}) {
        ds->InsertProtectedTables = held;
        ds->InsertSharedTables = shared;
    }
}
