#pragma once
// The program's own settings, "Velloran.INI" in the config folder beside the program: where the
// register database lies and of which kind it is, automatic log-on, the style preselected in the
// configuration dialog, extra connection properties, and the notary's name and address.
#include <QString>
#include <QStringList>

namespace u_VelloranConfig
{
struct TGlobalconfiguration {
    QString ConnectionString;
    int DBType = 0; // 0 Firebird, 1 MS-SQL, 2 ADO
    bool Autologon = true;
    int StyleIndex = 0;
    QStringList ConnectionParameters; // "name=value" lines; read, never written
};
} // namespace u_VelloranConfig

// The notary's name and address lines, as they stand in the main window's caption and the
// titles of the printouts.
struct TNotaryData {
    static constexpr int MaxLength = 45; // per field
    QString Name;
    QString Anschrift1;
    QString Anschrift2;
    QString Anschrift3;
};

extern u_VelloranConfig::TGlobalconfiguration ProgramConfig;
extern TNotaryData NotaryData;
extern QString ProgramFolder; // with a trailing "/"
extern QString ConfigFolder;  // ProgramFolder + "config/"

// The settings file's full path.
QString VelloranConfigFileName();

// Fills ProgramConfig, NotaryData and LogLevel from the file; a missing file gives the defaults.
void LoadConfig();
// Writes the settings of ProgramConfig and the LogLevel in force. Never raises: a failure is
// only logged.
void SaveConfig();
// What OK of the configuration dialog saves: the settings as SaveConfig does, and NotaryData (each
// field cut to its 45 characters). Never raises: a failure is logged once and the result is false,
// with the reason of the first failure in reason (the system's own words where it gave them).
bool SaveConfigWithNotaryData(QString *reason = nullptr);

// Start of the unit, right after the log unit: names the folders and reads the file.
void VelloranConfigStartup();
void VelloranConfigShutdown();
