/*
 * Tests of the shared configuration loader. SharedConfigStartup reads an INI file from the program
 * folder's config subfolder into the global SharedConfiguration record and into LogLevel, and
 * falls back to defaults for missing or unreadable values. LoadSaveSharedConfig(true) writes the
 * record back. The fixture replaces the global ComputerName with a fixed name so that per-computer
 * sections can be matched, and TearDown shuts the configuration down before restoring the name.
 */
#include "base/u_config.h"

#include "base/u_logfile.h"
#include "support/startup_programfolder.h"

#include <QDir>
#include <gtest/gtest.h>

namespace
{
class SharedConfig : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        FSavedName = ComputerName;
        // The per-computer sections tested below are named after this value: COMP_PC01,
        // DICOM_COMP_PC01 and PC01.
        ComputerName = "PC01";
    }
    void TearDown() override
    {
        SharedConfigShutdown();
        ComputerName = FSavedName;
    }
    // The loader reads this file under config/, as the tests below show.
    void WriteIni(const QByteArray &content) const { FFolder.WriteFile("config/Palviran.INI", content); }
    TTempProgramFolder FFolder;
    QString FSavedName;
};
} // namespace

TEST_F(SharedConfig, DefaultsWithoutFile)
{
    // LogLevel is first set away from its default, so the check below proves that startup without
    // a file resets it to 10.
    LogLevel = 1; // as the program's own file left it
    SharedConfigStartup();
    EXPECT_EQ(LogLevel, 10);
    EXPECT_EQ(SharedConfiguration.Style, 6);
    EXPECT_EQ(SharedConfiguration.IgnoreFilesSmallerAs, 10);
    EXPECT_EQ(SharedConfiguration.Import, "c:\\gdt\\Palviran\\import\\Palviran.gdt");
    EXPECT_EQ(SharedConfiguration.WLSCU.AET, "MyAET");
    EXPECT_EQ(SharedConfiguration.WLSCU.IP, "127.0.0.1");
    EXPECT_EQ(SharedConfiguration.WLSCU.Port, 104);
    EXPECT_EQ(SharedConfiguration.LocalAET, "Palviran");
    EXPECT_TRUE(SharedConfiguration.Durchgefuehrt);
    // The folder defaults are built from the temporary program folder's path, and each ends with a
    // slash.
    EXPECT_EQ(SharedConfiguration.DicomDataFolder, FFolder.Path() + "DATA/DICOM/");
    EXPECT_EQ(SharedConfigFolder, FFolder.Path() + "config/");
    EXPECT_EQ(SharedToolsFolder, FFolder.Path() + "tools/");
    EXPECT_EQ(SharedLogFolder, FFolder.Path() + "log/");
    // Reading when there is no file creates no config folder.
    EXPECT_FALSE(QDir(SharedConfigFolder).exists());
}

TEST_F(SharedConfig, ValueForms)
{
    struct Case {
        QByteArray level;
        int logLevel;
    } cases[] = {{"0x3C", 60}, {"abc", 10}, {"-1", -1}, {"$0A", 10}};
    for (const Case &c : cases) {
        // Each case writes the same file apart from Level. It holds a boolean written as a word,
        // booleans written as 0, -1 and 2, a path padded with a space and a tab, and a
        // 3000-character value.
        WriteIni("[LOG]\r\nLevel=" + c.level +
                 "\r\n[GUI]\r\nStyle=300\r\n[Scanner]\r\nUSEPDF=true\r\nstempel=0\r\n"
                 "[Viewer]\r\nWord=-1\r\n[FeaturesEnabled]\r\nLichttisch=2\r\n"
                 "[GDT]\r\nVerzeichnis= \t/daten/gdt \r\n8402=" +
                 QByteArray(3000, 'z') + "\r\n");
        SharedConfigStartup();
        EXPECT_EQ(LogLevel, c.logLevel) << c.level.constData();
        EXPECT_EQ(SharedConfiguration.Style, 300);
        EXPECT_TRUE(SharedConfiguration.USEPDF); // a word takes the default
        EXPECT_FALSE(SharedConfiguration.stempel);
        // Both -1 and 2 read as true, while 0 reads as false.
        EXPECT_TRUE(SharedConfiguration.Word);
        EXPECT_TRUE(SharedConfiguration.Lichttisch);
        // The leading space and tab and the trailing space are trimmed from the path.
        EXPECT_EQ(SharedConfiguration.Verzeichnis, "/daten/gdt");
        // The 3000-character value is cut to 2047 characters.
        EXPECT_EQ(SharedConfiguration.Gdt8402, QString(2047, u'z'));
    }
}

TEST_F(SharedConfig, OnlyThisComputersSectionsAreRead)
{
    // The file has sections for this computer, for PC02 and for an empty name, and only the ones
    // matching ComputerName are read.
    const QByteArray sections =
        "[COMP_PC01]\r\nDevice=3\r\nScanner=0\r\n"
        "[DICOM_COMP_PC01]\r\nLocalPort=4242\r\n"
        "[PC01]\r\nGeplant=1\r\n"
        "[COMP_PC02]\r\nDevice=9\r\n[DICOM_COMP_PC02]\r\nLocalPort=9\r\n[PC02]\r\nZeitfilter=9\r\n"
        "[COMP_]\r\nDevice=5\r\n[DICOM_COMP_]\r\nModality=US\r\n[]\r\nSortby=Name\r\n";
    WriteIni(sections);
    SharedConfigStartup();
    EXPECT_EQ(SharedConfiguration.Device, 3);
    EXPECT_FALSE(SharedConfiguration.Scanner);
    EXPECT_TRUE(SharedConfiguration.USEPDF); // the section Scanner is another thing
    EXPECT_EQ(SharedConfiguration.LocalPort, 4242);
    EXPECT_TRUE(SharedConfiguration.Geplant);
    // Zeitfilter stays 0 because only PC02's section sets it.
    EXPECT_EQ(SharedConfiguration.Zeitfilter, 0);
    // Modality keeps its default SC because no matching DICOM section sets it.
    EXPECT_EQ(SharedConfiguration.Modality, "SC");

    // With an empty name, COMP_, DICOM_COMP_ and the empty [] section match instead. LocalPort
    // falls back to 105 because DICOM_COMP_ does not set it.
    ComputerName.clear();
    SharedConfigStartup();
    EXPECT_EQ(SharedConfiguration.Device, 5);
    EXPECT_EQ(SharedConfiguration.LocalPort, 105);
    EXPECT_EQ(SharedConfiguration.Modality, "US");
    EXPECT_EQ(SharedConfiguration.Sortby, "Name");
}

TEST_F(SharedConfig, DicomImportFolderBesideTheProgramIsTheDefault)
{
    SharedConfigStartup();
    // Without a DICOMImport folder beside the program, SucheDICOM holds something else. Once the
    // folder exists it becomes the default, and a value in the INI file overrides it.
    EXPECT_NE(SharedConfiguration.SucheDICOM, FFolder.Path() + "DICOMImport");
    QDir().mkpath(FFolder.Path() + "DICOMImport");
    SharedConfigStartup();
    EXPECT_EQ(SharedConfiguration.SucheDICOM, FFolder.Path() + "DICOMImport");
    WriteIni("[GDT]\r\nSucheDICOM=/daten/dicom\r\n");
    SharedConfigStartup();
    EXPECT_EQ(SharedConfiguration.SucheDICOM, "/daten/dicom");
}

TEST_F(SharedConfig, WritingBackGivesTheSameRecord)
{
    WriteIni("; eigene Zeile\r\n[GUI]\r\nStyle=2\r\n");
    SharedConfigStartup();
    SharedConfiguration.WLSCU.Port = 11112;
    SharedConfiguration.Sortby = "Datum";
    LogLevel = 60;
    // Passing true writes the record. LogLevel is changed afterwards, so rereading must bring back
    // every written value.
    LoadSaveSharedConfig(true);
    LogLevel = 1;
    SharedConfigStartup();
    EXPECT_EQ(SharedConfiguration.Style, 2);
    EXPECT_EQ(SharedConfiguration.WLSCU.Port, 11112);
    EXPECT_EQ(SharedConfiguration.Sortby, "Datum");
    EXPECT_EQ(LogLevel, 60);
    // The user's own comment line and the original lines stay at the start of the file after the
    // record is written back.
    EXPECT_TRUE(FFolder.ReadFile("config/Palviran.INI").startsWith("; eigene Zeile\r\n[GUI]\r\nStyle=2\r\n"));
}
