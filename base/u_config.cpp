/*
 * Reads or writes the shared configuration file with one list of calls. Each TWalk call either
 * stores a field under its section and key or loads it with a default, so reading and writing
 * always cover the same keys. SharedConfigStartup derives the program, tools, config and log
 * folders and must run before loading, because the file name is built from SharedConfigFolder.
 * Values land in the global SharedConfiguration and, for the log level, in LogLevel;
 * SharedConfigShutdown resets them without saving.
 */
#include "base/u_config.h"

#include "base/u_logfile.h"
#include "platform/program_path.h"
#include "platform/u_inifile.h"
#include "platform/u_strings.h"

#include <QFileInfo>

u_config::TGlobalconfiguration SharedConfiguration;
QString SharedProgramFolder;
QString SharedConfigFolder;
QString SharedToolsFolder;
QString SharedLogFolder;

namespace
{
// One walk over the key table serves reading and writing.
class TWalk
{
  public:
    // The walk keeps a reference to the ini object, which must outlive it; write fixes the
    // direction for every call made through it.
    TWalk(TIniFile &ini, bool write) : FIni(ini), FWrite(write) {}

    // On write the field is stored as it is and the default is ignored; on read a missing key
    // yields the default, and either value passes through TrimControl.
    void IniString(QString &field, const QString &section, const QString &key, const QString &defaultValue)
    {
        if (FWrite)
            FIni.WriteString(section, key, field);
        else
            field = TrimControl(FIni.ReadString(section, key, defaultValue));
    }
    // Same pattern for numbers: the default applies only on reading, and only to a missing key.
    void IniInteger(int &field, const QString &section, const QString &key, int defaultValue)
    {
        if (FWrite)
            FIni.WriteInteger(section, key, field);
        else
            field = FIni.ReadInteger(section, key, defaultValue);
    }
    void IniBool(bool &field, const QString &section, const QString &key, bool defaultValue)
    {
        if (FWrite)
            FIni.WriteBool(section, key, field);
        else
            field = FIni.ReadBool(section, key, defaultValue);
    }
    void IniDicomNode(u_config::DicomNode &node, const QString &section)
    {
        IniString(node.AET, section, QStringLiteral("AET"), QStringLiteral("MyAET"));
        IniString(node.IP, section, QStringLiteral("IP"), QStringLiteral("127.0.0.1"));
        IniInteger(node.Port, section, QStringLiteral("Port"), 104);
    }

  private:
    // A reference, not a copy, so every call reaches the one ini object created in
    // LoadSaveSharedConfig.
    TIniFile &FIni;
    bool FWrite;
};

// Windows-style with a trailing backslash, so appending a name gives a subfolder:
// FixedImportFolder + "PDF" ends in "\Import\PDF".
const QString FixedImportFolder = QStringLiteral("C:\\Palviran\\Import\\");
} // namespace

QString SharedConfigFileName()
{
    // Depends on SharedConfigFolder, so it names the intended file only after SharedConfigStartup.
    return SharedConfigFolder + QStringLiteral("Palviran") + QStringLiteral(".INI");
}

void LoadSaveSharedConfig(bool write)
{
    // One body serves both directions through this alias, so a key added below is read and written
    // alike.
    u_config::TGlobalconfiguration &c = SharedConfiguration;
    // Per-computer sections: for ComputerName "PC1" they are "COMP_PC1", "DICOM_COMP_PC1" and
    // plain "PC1", so several computers keep their own values in one shared file.
    const QString computer = QStringLiteral("COMP_") + ComputerName;
    const QString dicom = QStringLiteral("DICOM_") + computer;
    const QString names = ComputerName;
    TIniFile ini(SharedConfigFileName());
    TWalk w(ini, write);

    const QString dicomImport = SharedProgramFolder + QStringLiteral("DICOMImport");
    // Computed in both directions but used only when reading: the DICOMImport folder below the
    // program folder when it exists, else FixedImportFolder + "DICOM".
    const QString sucheDicomDefault =
        QFileInfo(dicomImport).isDir() ? dicomImport : FixedImportFolder + QStringLiteral("DICOM");
    // Always derived from the program folder and never read from or written to the file, so it
    // follows the program folder wherever that is.
    c.DicomDataFolder = SharedProgramFolder + QStringLiteral("DATA/DICOM/");

    const QString gdt = QStringLiteral("GDT");
    // The GDT section holds the exchange file paths, the search folders and the import switches,
    // shared by all computers.
    w.IniInteger(c.IgnoreFilesSmallerAs, gdt, QStringLiteral("IgnoreFilesSmallerAs"), 10);
    w.IniString(c.Import, gdt, QStringLiteral("Import"),
                QStringLiteral("c:\\gdt\\Palviran\\import\\Palviran.gdt"));
    w.IniString(c.Export, gdt, QStringLiteral("Export"),
                QStringLiteral("c:\\gdt\\Palviran\\export\\Palviran.gdt"));
    w.IniString(c.Verzeichnis, gdt, QStringLiteral("Verzeichnis"), QString());
    w.IniString(c.VerzeichnisMobil, gdt, QStringLiteral("VerzeichnisMobil"), QString());
    w.IniString(c.LocalImport, gdt, QStringLiteral("LocalImport"),
                QStringLiteral("c:\\gdt\\Palviran\\localimport\\Palviran.gdt"));
    w.IniString(c.LocalImportSource, gdt, QStringLiteral("LocalImportSource"),
                QStringLiteral("c:\\gdt\\Palviran\\localSource\\Palviran.gdt"));
    w.IniBool(c.StrikterDateiname, gdt, QStringLiteral("StrikterDateiname"), true);
    w.IniBool(c.DeleteFilesAfterImport, gdt, QStringLiteral("DeleteFilesAfterImport"), false);
    w.IniBool(c.LastMenstrualDateWriteBack, gdt, QStringLiteral("LastMenstrualDateWriteBack"), false);
    w.IniString(c.PushCommand, gdt, QStringLiteral("PushCommand"), QString());
    w.IniBool(c.TransferThumbsPath, gdt, QStringLiteral("TransferThumbsPath"), false);
    w.IniBool(c.MultiPullService, gdt, QStringLiteral("MultiPullService"), true);
    w.IniBool(c.CheckUnzugeordnet, gdt, QStringLiteral("CheckUnzugeordnet"), false);
    w.IniString(c.PatIDUnzugeordnet, gdt, QStringLiteral("PatIDUnzugeordnet"), QString());
    w.IniInteger(c.CheckStrict, gdt, QStringLiteral("CheckStrict"), 1);
    w.IniString(c.Gdt8315, gdt, QStringLiteral("8315"), QString());
    w.IniString(c.Gdt8316, gdt, QStringLiteral("8316"), QStringLiteral("Palviran"));
    w.IniString(c.Gdt8402, gdt, QStringLiteral("8402"), QStringLiteral("ALLG00"));
    w.IniString(c.SucheDICOM, gdt, QStringLiteral("SucheDICOM"), sucheDicomDefault);
    w.IniString(c.SuchePDF, gdt, QStringLiteral("SuchePDF"), FixedImportFolder + QStringLiteral("PDF"));
    w.IniString(c.SucheWord, gdt, QStringLiteral("SucheWord"), FixedImportFolder + QStringLiteral("Word"));
    w.IniString(c.SucheFAX, gdt, QStringLiteral("SucheFAX"), FixedImportFolder + QStringLiteral("FAX"));
    w.IniString(c.SucheEsaote, gdt, QStringLiteral("SucheEsaote"),
                FixedImportFolder + QStringLiteral("Esaote"));
    w.IniString(c.SucheMindRay, gdt, QStringLiteral("SucheMindRay"),
                FixedImportFolder + QStringLiteral("MindRay"));
    w.IniString(c.SucheGE, gdt, QStringLiteral("SucheGE"), FixedImportFolder + QStringLiteral("GE"));
    w.IniString(c.Suche_Siemens, gdt, QStringLiteral("Suche_Siemens"),
                FixedImportFolder + QStringLiteral("Siemens"));
    w.IniString(c.Suche_AcusonX150, gdt, QStringLiteral("Suche_AcusonX150"),
                FixedImportFolder + QStringLiteral("AcusonX150"));
    w.IniString(c.Suche_Toshiba, gdt, QStringLiteral("Suche_Toshiba"),
                FixedImportFolder + QStringLiteral("Toshiba"));
    w.IniString(c.SucheScan, gdt, QStringLiteral("SucheScan"), FixedImportFolder + QStringLiteral("Scan"));
    w.IniInteger(c.Version, gdt, QStringLiteral("Version"), 1);
    w.IniInteger(c.Autosearch, gdt, QStringLiteral("Autosearch"), 0);
    w.IniString(c.DICOMVIEWER, gdt, QStringLiteral("DICOMVIEWER"), QString());
    w.IniBool(c.Dateinamen2Bemerkung, gdt, QStringLiteral("Dateinamen2Bemerkung"), true);

    // Keys that stand alone in their section; sections with several keys below reuse a local name
    // so the spelling sits in one place.
    w.IniBool(c.Word, QStringLiteral("Viewer"), QStringLiteral("Word"), false);
    w.IniInteger(c.DarknessThreshold, QStringLiteral("SCAN"), QStringLiteral("DarknessThreshold"), 20);
    w.IniInteger(c.Scan_PaperSize, QStringLiteral("SCAN"), QStringLiteral("Scan_PaperSize"), 1);
    w.IniBool(c.USEPDF, QStringLiteral("Scanner"), QStringLiteral("USEPDF"), true);
    w.IniBool(c.stempel, QStringLiteral("Scanner"), QStringLiteral("stempel"), true);
    w.IniInteger(c.Search, QStringLiteral("PVS"), QStringLiteral("Search"), 0);
    w.IniInteger(c.ZeitpunktAuswahlPatient, QStringLiteral("PVS"), QStringLiteral("ZeitpunktAuswahlPatient"),
                 0);
    w.IniInteger(c.WorklistWaitForFinish, QStringLiteral("Workflow"), QStringLiteral("WorklistWaitForFinish"),
                 1);
    w.IniBool(c.StartWithWL, QStringLiteral("Workflow"), QStringLiteral("StartWithWL"), true);
    w.IniBool(c.Deinterlace, QStringLiteral("Video"), QStringLiteral("Deinterlace"), false);
    w.IniBool(c.ErweiterteEinstellungen, QStringLiteral("Video"), QStringLiteral("ErweiterteEinstellungen"),
              false);
    w.IniString(c.ArchiveDir, QStringLiteral("DATA_AL"), QStringLiteral("ArchiveDir"),
                QStringLiteral("C:\\Palviran\\Archiv"));
    w.IniInteger(c.DefaultLichttischView, QStringLiteral("RUQ"), QStringLiteral("DefaultLichttischView"), 9);
    w.IniBool(c.StartViewerInLichttisch, QStringLiteral("RUQ"), QStringLiteral("StartViewerInLichttisch"),
              false);

    // Capture and device settings live in the computer's own section, so each machine keeps its
    // own devices.
    w.IniInteger(c.Compressor, computer, QStringLiteral("Compressor"), 0);
    w.IniInteger(c.AudioCompressor, computer, QStringLiteral("AudioCompressor"), 0);
    w.IniInteger(c.Device, computer, QStringLiteral("Device"), 0);
    w.IniInteger(c.DevicePIP, computer, QStringLiteral("DevicePIP"), 1);
    w.IniBool(c.Native, computer, QStringLiteral("Native"), false);
    w.IniInteger(c.Size, computer, QStringLiteral("Size"), 0);
    w.IniBool(c.Audio, computer, QStringLiteral("Audio"), false);
    w.IniBool(c.EnablePIP, computer, QStringLiteral("EnablePIP"), false);
    w.IniString(c.WL_ArztName, computer, QStringLiteral("WL_ArztName"), QString());
    w.IniBool(c.Grabber, computer, QStringLiteral("Grabber"), true);
    w.IniBool(c.Scanner, computer, QStringLiteral("Scanner"), true);
    w.IniBool(c.OCR, computer, QStringLiteral("OCR"), true);

    // The local DICOM identity is also per computer; its port default 105 equals the PortStoreSCP
    // default below.
    w.IniString(c.LocalAET, dicom, QStringLiteral("LocalAET"), QStringLiteral("Palviran"));
    w.IniInteger(c.LocalPort, dicom, QStringLiteral("LocalPort"), 105);
    w.IniString(c.Modality, dicom, QStringLiteral("Modality"), QStringLiteral("SC"));

    // The worklist node is one section shared by all computers, read and written through
    // IniDicomNode.
    w.IniDicomNode(c.WLSCU, QStringLiteral("DICOM_WLSCU"));

    const QString scp = QStringLiteral("DICOMSCP");
    // Server settings are shared by all computers, each port with its own default.
    w.IniInteger(c.WorkListDeleteAfterDays, scp, QStringLiteral("WorkListDeleteAfterDays"), 3);
    w.IniInteger(c.PortStoreSCP, scp, QStringLiteral("PortStoreSCP"), 105);
    w.IniInteger(c.PortWLSCP, scp, QStringLiteral("PortWLSCP"), 104);
    w.IniInteger(c.PortQRSCP, scp, QStringLiteral("PortQRSCP"), 106);
    w.IniString(c.GDT_INFILE, scp, QStringLiteral("GDT_INFILE"),
                QStringLiteral("c:\\gdt\\Palviran\\scpimport\\Palviran.gdt"));

    w.IniBool(c.Lichttisch, QStringLiteral("FeaturesEnabled"), QStringLiteral("Lichttisch"), true);
    // Any integer may be stored here; the style module turns it into a style through StyleFromInt.
    w.IniInteger(c.Style, QStringLiteral("GUI"), QStringLiteral("Style"), 6);
    // LogLevel is a global outside SharedConfiguration, so reading changes the log level at once
    // and writing saves the level in force.
    w.IniInteger(LogLevel, QStringLiteral("LOG"), QStringLiteral("Level"), 10);
    w.IniInteger(c.WaitTimeOutImport, QStringLiteral("Import"), QStringLiteral("WaitTimeOutImport"), 40);

    const QString mail = QStringLiteral("EMAIL");
    // The mail settings are shared by all computers.
    w.IniString(c.SMTPHOST, mail, QStringLiteral("SMTPHOST"), QStringLiteral("localhost"));
    w.IniInteger(c.SMTPPort, mail, QStringLiteral("SMTPPort"), 465);
    w.IniString(c.PSWD, mail, QStringLiteral("PSWD"), QString());
    w.IniString(c.Mail_TO, mail, QStringLiteral("Mail_TO"), QString());
    w.IniString(c.MAIL_From, mail, QStringLiteral("MAIL_From"), QString());

    // List filter switches, physician, time filter and sort order sit under the bare computer
    // name, so each computer keeps its own view.
    w.IniBool(c.Geplant, names, QStringLiteral("Geplant"), false);
    w.IniBool(c.Durchgefuehrt, names, QStringLiteral("Durchgefuehrt"), true);
    w.IniBool(c.Gesehen, names, QStringLiteral("Gesehen"), true);
    w.IniBool(c.Abgeschlossen, names, QStringLiteral("Abgeschlossen"), false);
    w.IniBool(c.Ergebniserhalten, names, QStringLiteral("Ergebniserhalten"), false);
    w.IniBool(c.Verfallen, names, QStringLiteral("Verfallen"), false);
    w.IniBool(c.Patientunbekannt, names, QStringLiteral("Patientunbekannt"), false);
    w.IniBool(c.GesendeteteGdt, names, QStringLiteral("GesendeteteGdt"), false);
    w.IniString(c.Performingphysican, names, QStringLiteral("Performingphysican"), QString());
    w.IniInteger(c.Zeitfilter, names, QStringLiteral("Zeitfilter"), 0);
    w.IniString(c.Sortby, names, QStringLiteral("Sortby"), QString());
}

void SharedConfigStartup()
{
    // The other folders are built by appending to this one, so they always change together.
    SharedProgramFolder = ProgramFileFolder();
    SharedToolsFolder = SharedProgramFolder + QStringLiteral("tools/");
    SharedConfigFolder = SharedProgramFolder + QStringLiteral("config/");
    SharedLogFolder = SharedProgramFolder + QStringLiteral("log/");
    // Only reads; nothing is saved at start-up.
    LoadSaveSharedConfig(false);
}

void SharedConfigShutdown()
{
    // Resets every field to its default-constructed value without writing the file; LogLevel keeps
    // the value read.
    SharedConfiguration = u_config::TGlobalconfiguration();
    SharedProgramFolder.clear();
    SharedConfigFolder.clear();
    SharedToolsFolder.clear();
    SharedLogFolder.clear();
}
