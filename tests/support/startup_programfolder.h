#pragma once
// A temporary program folder for tests of the start-up units: the program's folder points into
// it, the log unit writes into its log/ folder, and everything is put back afterwards.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

class TTempProgramFolder
{
  public:
    // startLog: also start the log unit, so that WriteLog writes into <folder>/log/.
    explicit TTempProgramFolder(bool startLog = true);
    ~TTempProgramFolder();
    TTempProgramFolder(const TTempProgramFolder &) = delete;
    TTempProgramFolder &operator=(const TTempProgramFolder &) = delete;

    // The folder, with a trailing "/".
    QString Path() const;
    QString ConfigPath() const { return Path() + QStringLiteral("config/"); }
    // Writes a file below the folder (missing folders are made).
    void WriteFile(const QString &relativePath, const QByteArray &content) const;
    QByteArray ReadFile(const QString &relativePath) const;
    // All lines of every log file, in file name order, without line ends.
    QStringList LogLines() const;
    // The texts of those lines (what follows LinePrefix).
    QStringList LogTexts() const;

  private:
    QTemporaryDir FDir;
    int FSavedLevel;
};
