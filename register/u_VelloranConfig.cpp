/*
 * Keeps the program's settings in process-wide globals. The startup names the program and config
 * folders, then loads the INI file into ProgramConfig, NotaryData and LogLevel; the shutdown
 * resets all of them to their defaults. Saving first makes sure the config folder exists, then
 * writes through TIniFile: the plain save writes the settings sections, and the dialog's save also
 * writes the notary section. Each save catches every exception and logs one line instead of
 * raising. The startup has to run first, because the file's path is built from ConfigFolder.
 */
#include "register/u_VelloranConfig.h"

#include "base/u_logfile.h"
#include "platform/owner_files.h"
#include "platform/program_path.h"
#include "platform/u_inifile.h"
#include "platform/u_syserror.h"

#include <cerrno>

u_VelloranConfig::TGlobalconfiguration ProgramConfig;
TNotaryData NotaryData;
QString ProgramFolder;
QString ConfigFolder;

namespace
{
const QString SectionNotary = QStringLiteral("NOTAR");

QString Cut(const QString &text)
{
    // Keeps the first MaxLength (45) characters: a 50-character address line loses its last 5, and
    // shorter text is unchanged.
    return text.left(TNotaryData::MaxLength);
}

// The settings file itself is its owner's only; the folder is readable for all, as a program's
// folder is, and writable for its owner alone, whatever the umask: nobody else may put another
// settings file in its place.
void EnsureConfigFolder()
{
    // A folder that cannot be made raises EIniFileError with the system's reason as a separate
    // value, which SaveConfigWithNotaryData passes on to its caller.
    if (!MakeFolderPath(ConfigFolder, 0755)) {
        const QString reason = SystemErrorText(errno, ConfigFolder, TFileAccess::MakeFolder);
        throw EIniFileError("cannot create " + ConfigFolder.toStdString() + ": " + reason.toStdString(),
                            reason);
    }
}
} // namespace

QString VelloranConfigFileName()
{
    return ConfigFolder + QStringLiteral("Velloran.INI");
}

void LoadConfig()
{
    const TIniFile ini(VelloranConfigFileName());
    // A missing file, or any missing key, gives the default written here; the database defaults to
    // DATABASE/NOTAR.FDB in the program folder.
    ProgramConfig.ConnectionString = ini.ReadString(QStringLiteral("DB"), QStringLiteral("Connection"),
                                                    ProgramFolder + QStringLiteral("DATABASE/NOTAR.FDB"));
    ProgramConfig.DBType = ini.ReadInteger(QStringLiteral("DB"), QStringLiteral("Type"), 0);
    ProgramConfig.StyleIndex = ini.ReadInteger(QStringLiteral("GUI"), QStringLiteral("Style"), 0);
    LogLevel = ini.ReadInteger(QStringLiteral("LOG"), QStringLiteral("Level"), 1);
    ProgramConfig.Autologon = ini.ReadBool(QStringLiteral("LOGIN"), QStringLiteral("Auto"), true);
    // The extra connection properties are only read; neither writer puts them back into the file.
    ProgramConfig.ConnectionParameters = ini.ReadSectionValues(QStringLiteral("ConnectionParameter"));

    // Each notary field is cut when read as well as when written, so a hand-edited file cannot
    // bring in a longer value.
    NotaryData.Name = Cut(ini.ReadString(SectionNotary, QStringLiteral("Name"), QString()));
    NotaryData.Anschrift1 = Cut(ini.ReadString(SectionNotary, QStringLiteral("Anschrift1"), QString()));
    NotaryData.Anschrift2 = Cut(ini.ReadString(SectionNotary, QStringLiteral("Anschrift2"), QString()));
    NotaryData.Anschrift3 = Cut(ini.ReadString(SectionNotary, QStringLiteral("Anschrift3"), QString()));
}

namespace
{
void WriteSettings()
{
    EnsureConfigFolder();
    TIniFile ini(VelloranConfigFileName());
    ini.WriteString(QStringLiteral("DB"), QStringLiteral("Connection"), ProgramConfig.ConnectionString);
    ini.WriteInteger(QStringLiteral("DB"), QStringLiteral("Type"), ProgramConfig.DBType);
    ini.WriteInteger(QStringLiteral("GUI"), QStringLiteral("Style"), ProgramConfig.StyleIndex);
    ini.WriteInteger(QStringLiteral("LOG"), QStringLiteral("Level"), LogLevel);
    ini.WriteBool(QStringLiteral("LOGIN"), QStringLiteral("Auto"), ProgramConfig.Autologon);
}

void WriteNotaryData()
{
    EnsureConfigFolder();
    TIniFile ini(VelloranConfigFileName());
    ini.WriteString(SectionNotary, QStringLiteral("Name"), Cut(NotaryData.Name));
    ini.WriteString(SectionNotary, QStringLiteral("Anschrift1"), Cut(NotaryData.Anschrift1));
    ini.WriteString(SectionNotary, QStringLiteral("Anschrift2"), Cut(NotaryData.Anschrift2));
    ini.WriteString(SectionNotary, QStringLiteral("Anschrift3"), Cut(NotaryData.Anschrift3));
}

void LogSaveFailure()
{
    WriteLog(QStringLiteral("Error: Cannot write Config"), 1);
}
} // namespace

void SaveConfig()
{
    // Any exception, a folder that cannot be made included, ends in one log line, and the caller
    // never sees it.
    try {
        WriteSettings();
    } catch (...) {
        LogSaveFailure();
    }
}

bool SaveConfigWithNotaryData(QString *reason)
{
    // Each part is tried on its own, so that a value the file cannot take costs no other; one
    // save that failed is one log line.
    bool ok = true;
    const auto write = [&](void (*part)()) {
        QString why;
        try {
            part();
            return;
        } catch (const EIniFileError &e) {
            // An EIniFileError without a reason of its own falls back to its message text; an
            // exception of unknown type leaves the reason empty.
            why = e.Reason().isEmpty() ? QString::fromLocal8Bit(e.what()) : e.Reason();
        } catch (const std::exception &e) {
            why = QString::fromLocal8Bit(e.what());
        } catch (...) {
        }
        // Only the first failure sets reason, because ok is false after it. Example: the settings
        // fail with a folder error and the notary data then fails too, so reason keeps the folder
        // error.
        if (ok && reason)
            *reason = why;
        ok = false;
    };
    write(WriteSettings);
    write(WriteNotaryData);
    if (!ok)
        LogSaveFailure();
    return ok;
}

void VelloranConfigStartup()
{
    ProgramFolder = ProgramFileFolder();
    ConfigFolder = ProgramFolder + QStringLiteral("config/");
    ProgramConfig.ConnectionParameters.clear();
    LoadConfig();
}

void VelloranConfigShutdown()
{
    ProgramConfig = u_VelloranConfig::TGlobalconfiguration();
    NotaryData = TNotaryData();
    ProgramFolder.clear();
    ConfigFolder.clear();
}
