/*
 * Reads PDF files back by running the poppler tools pdfinfo, pdffonts and pdftotext and parsing
 * their standard output. Every function goes through the local Run, which starts the tool, waits
 * for it and returns what it printed, whatever the outcome; only ReadPdfInfo reports whether the
 * tool succeeded. ReadPdfInfo picks keys out of pdfinfo's "Key: value" lines, and PdfWords parses
 * the word boxes of pdftotext -bbox.
 */
#include "support/print_pdf.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace
{
// A tool that runs past 60 seconds, crashes or exits non-zero clears *ok, but whatever it printed
// is still returned, so callers without ok get partial or empty text.
QString Run(const QString &program, const QStringList &args, bool *ok = nullptr)
{
    QProcess p;
    p.start(program, args);
    const bool finished = p.waitForFinished(60000);
    if (ok)
        *ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

TPdfInfo ReadPdfInfo(const QString &file)
{
    TPdfInfo info;
    info.Raw = Run(QStringLiteral("pdfinfo"), {file}, &info.Ok);
    // Only the first colon splits a line, so a value that holds colons stays whole; lines without
    // a colon are skipped.
    for (const QString &line : info.Raw.split(u'\n')) {
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        const QString key = line.left(colon);
        const QString value = line.mid(colon + 1).trimmed();
        if (key == QLatin1String("Pages")) {
            info.Pages = value.toInt();
        } else if (key == QLatin1String("Title")) {
            info.Title = value;
        } else if (key == QLatin1String("Page size")) {
            // A value such as "595.276 x 841.89 pts (A4)" gives 595.276 and 841.89; without a
            // match the captures are empty and both sizes become 0.
            static const QRegularExpression size(QStringLiteral("^([0-9.]+) x ([0-9.]+) pts"));
            const auto m = size.match(value);
            info.Width = m.captured(1).toDouble();
            info.Height = m.captured(2).toDouble();
        } else if (key == QLatin1String("Page rot")) {
            // The swap acts on the size read from an earlier "Page size" line: a rotation of 90
            // gives 90 % 180 = 90, so an upright 595 x 842 page becomes 842 x 595.
            if (value.toInt() % 180 != 0)
                std::swap(info.Width, info.Height);
        }
    }
    return info;
}

QString PdfText(const QString &file, bool layout, int first, int last)
{
    // A page number of 0 or less leaves that end of the range open; "-" makes pdftotext write to
    // standard output.
    QStringList args;
    if (layout)
        args << QStringLiteral("-layout");
    if (first > 0)
        args << QStringLiteral("-f") << QString::number(first);
    if (last > 0)
        args << QStringLiteral("-l") << QString::number(last);
    args << file << QStringLiteral("-");
    return Run(QStringLiteral("pdftotext"), args);
}

QString PdfFonts(const QString &file)
{
    return Run(QStringLiteral("pdffonts"), {file});
}

std::vector<TPdfWord> PdfWords(const QString &file)
{
    std::vector<TPdfWord> words;
    const QString html =
        Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    static const QRegularExpression item(
        QStringLiteral("<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    int page = 0;
    for (auto it = item.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        QString text = m.captured(3);
        // &amp; is undone last, so "&amp;lt;" turns into the text "&lt;" and not into "<".
        text.replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&apos;"), QLatin1String("'"))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        words.push_back({text, m.captured(1).toDouble(), m.captured(2).toDouble(), page});
    }
    return words;
}
