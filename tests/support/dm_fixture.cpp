/*
 * Prepares a data module test on a temporary program folder: the template database copied into
 * EmptyDB, a fresh configuration aimed at DATABASE/NOTAR.FDB, then a connected module.
 */
#include "support/dm_fixture.h"

#include "register/u_VelloranConfig.h"
#include "support/db_fixture.h"

#include <QFile>

void TDataModuleFixture::PrepareProgramFolder()
{
    ProgramFolder = Folder.Path();
    ProgramConfig = {};
    // Writing an empty file creates the EmptyDB folder; the file is removed again because
    // QFile::copy does not overwrite an existing file.
    Folder.WriteFile("EmptyDB/NOTAR.FDB", QByteArray());
    QFile::remove(Folder.Path() + "EmptyDB/NOTAR.FDB");
    ASSERT_TRUE(QFile::copy(TemplateDatabasePath(), Folder.Path() + "EmptyDB/NOTAR.FDB"));
    ProgramConfig.ConnectionString = Folder.Path() + "DATABASE/NOTAR.FDB";
}

void TDataModuleFixture::SetUp()
{
    ASSERT_NO_FATAL_FAILURE(PrepareProgramFolder());
    Dm = std::make_unique<TDataModul_Notar>();
    ASSERT_TRUE(Dm->ZConnectionFirebird.Connected());
}

TResultSet TDataModuleFixture::Sql(const QString &sql, const QVariantList &params)
{
    return Dm->ZConnectionFirebird.Execute(sql, params);
}
