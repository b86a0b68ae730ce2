#pragma once
// Tests of the person search and the person window: the main data module on a fresh copy of the
// template database in a temporary program folder, message boxes answered by a recorder, and
// helpers that store persons, representations and deeds directly.
#include "register/dm_notar.h"
#include "support/messagebox_recorder.h"
#include "support/startup_programfolder.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <utility>

class TPersonDbTest : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // Stores a person with the given columns ("NAME", "FIRSTNAME", ...; QVariant() is NULL) and
    // returns its key.
    int AddPerson(std::initializer_list<std::pair<const char *, QVariant>> columns);
    // Stores a representation: from is represented by to. Returns the relation's key.
    int AddRepresentation(int from, int to);
    // Stores a deed of the given year with the person as its participant.
    void AddDeedWith(int personId, int year = 2024);
    // Column values read straight from the database ("" for NULL).
    QString PersonColumn(int id, const QString &column);
    int CountRows(const QString &sqlFromWhere, const QVariantList &params = {});
    // Log texts written since the last call.
    QStringList NewLog();

    TTempProgramFolder Folder;
    TMessageBoxRecorder Messages;
    std::unique_ptr<TDataModul_Notar> Dm;

  private:
    int FLogMark = 0;
};
