#pragma once
// The main data module on its own program folder: the empty template placed where a first start
// finds it, the configuration pointing at DATABASE/NOTAR.FDB below the folder, every message box
// recorded instead of shown.
#include "platform/db_connection.h"
#include "register/dm_notar.h"
#include "support/messagebox_recorder.h"
#include "support/startup_programfolder.h"

#include <gtest/gtest.h>
#include <memory>

class TDataModuleFixture : public ::testing::Test
{
  protected:
    // PrepareProgramFolder(), then a data module connected to the folder's database in Dm.
    void SetUp() override;

    // The program folder with the template, a fresh configuration; no data module yet.
    void PrepareProgramFolder();
    // A statement on the data module's connection.
    TResultSet Sql(const QString &sql, const QVariantList &params = {});

    TTempProgramFolder Folder;
    TMessageBoxRecorder Messages;
    std::unique_ptr<TDataModul_Notar> Dm;
};
