#pragma once
// Settings shared by the maker's products on one installation: "Palviran.INI" in the config
// folder beside the program, with common sections and three sections per computer. Read once at
// start-up; this program uses the style of section GUI, and LOG/Level sets the log threshold.
#include <QString>

namespace u_config
{
struct DicomNode {
    QString AET;
    QString IP;
    int Port = 0;
};

struct TGlobalconfiguration {
    // GDT
    int IgnoreFilesSmallerAs = 10;
    QString Import;
    QString Export;
    QString Verzeichnis;
    QString VerzeichnisMobil;
    QString LocalImport;
    QString LocalImportSource;
    bool StrikterDateiname = true;
    bool DeleteFilesAfterImport = false;
    bool LastMenstrualDateWriteBack = false;
    QString PushCommand;
    bool TransferThumbsPath = false;
    bool MultiPullService = true;
    bool CheckUnzugeordnet = false;
    QString PatIDUnzugeordnet;
    int CheckStrict = 1;
    QString Gdt8315;
    QString Gdt8316;
    QString Gdt8402;
    QString SucheDICOM;
    QString SuchePDF;
    QString SucheWord;
    QString SucheFAX;
    QString SucheEsaote;
    QString SucheMindRay;
    QString SucheGE;
    QString Suche_Siemens;
    QString Suche_AcusonX150;
    QString Suche_Toshiba;
    QString SucheScan;
    int Version = 1;
    int Autosearch = 0;
    QString DICOMVIEWER;
    bool Dateinamen2Bemerkung = true;
    // Viewer
    bool Word = false;
    // SCAN
    int DarknessThreshold = 20;
    int Scan_PaperSize = 1;
    // Scanner
    bool USEPDF = true;
    bool stempel = true;
    // PVS
    int Search = 0;
    int ZeitpunktAuswahlPatient = 0;
    // Workflow
    int WorklistWaitForFinish = 1;
    bool StartWithWL = true;
    // Video
    bool Deinterlace = false;
    bool ErweiterteEinstellungen = false;
    // DATA_AL
    QString ArchiveDir;
    // RUQ
    int DefaultLichttischView = 9;
    bool StartViewerInLichttisch = false;
    // the computer's section
    int Compressor = 0;
    int AudioCompressor = 0;
    int Device = 0;
    int DevicePIP = 1;
    bool Native = false;
    int Size = 0;
    bool Audio = false;
    bool EnablePIP = false;
    QString WL_ArztName;
    bool Grabber = true;
    bool Scanner = true;
    bool OCR = true;
    // the computer's DICOM section
    QString LocalAET;
    int LocalPort = 105;
    QString Modality;
    // DICOM_WLSCU
    DicomNode WLSCU;
    // DICOMSCP
    int WorkListDeleteAfterDays = 3;
    int PortStoreSCP = 105;
    int PortWLSCP = 104;
    int PortQRSCP = 106;
    QString GDT_INFILE;
    // FeaturesEnabled
    bool Lichttisch = true;
    // GUI
    int Style = 6;
    // Import
    int WaitTimeOutImport = 40;
    // EMAIL
    QString SMTPHOST;
    int SMTPPort = 465;
    QString PSWD;
    QString Mail_TO;
    QString MAIL_From;
    // the section named after the computer
    bool Geplant = false;
    bool Durchgefuehrt = true;
    bool Gesehen = true;
    bool Abgeschlossen = false;
    bool Ergebniserhalten = false;
    bool Verfallen = false;
    bool Patientunbekannt = false;
    bool GesendeteteGdt = false;
    QString Performingphysican;
    int Zeitfilter = 0;
    QString Sortby;

    // Not a key: where DICOM data lie, set while the file is read.
    QString DicomDataFolder;
};
} // namespace u_config

extern u_config::TGlobalconfiguration SharedConfiguration;
extern QString SharedProgramFolder; // with a trailing "/"
extern QString SharedConfigFolder;  // + "config/"
extern QString SharedToolsFolder;   // + "tools/"
extern QString SharedLogFolder;     // + "log/"

// The shared file's full path.
QString SharedConfigFileName();

// write false: reads every key into SharedConfiguration and LOG/Level into LogLevel.
// write true: writes them back (nothing in this program asks for that).
void LoadSaveSharedConfig(bool write);

// Start of the unit, after the program's own configuration: names the folders and reads the
// file; its log level replaces the one read before.
void SharedConfigStartup();
void SharedConfigShutdown();
