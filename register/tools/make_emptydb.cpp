// Build tool: makes the empty template database <dist>/EmptyDB/NOTAR.FDB with the program's own
// creation routine, so that no database file has to be kept in the repository.
#include "platform/db_connection.h"
#include "register/dm_createDB.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_emptydb <database file>\n");
        return 2;
    }
    const QString target = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString work = target + QStringLiteral(".new");
    QDir().mkpath(QFileInfo(target).path());
    QFile::remove(work);
    try {
        CreateDatabaseFile(work);
    } catch (const EDatabaseError &e) {
        std::fprintf(stderr, "make_emptydb: %s\n", e.Message().toLocal8Bit().constData());
        return 1;
    }
    // The engine makes its files for its owner only; every user of the program copies the template.
    QFile::setPermissions(work, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ReadOther);
    QFile::remove(target);
    if (!QFile::rename(work, target)) {
        std::fprintf(stderr, "make_emptydb: cannot move %s into place\n", work.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
