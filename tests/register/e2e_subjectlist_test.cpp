// The subject list typed on a real X server, with and without a window manager: the editor stores
// what its edit holds, every line ended by CR LF, the lines of the list written at the first start
// (joined by a lone CR) among them.
#include "support/e2e_desktop.h"

#include <QRect>
#include <gtest/gtest.h>
#include <memory>

namespace
{
TEST(SubjectListE2E, ALineAddedOnTheDisplayIsStoredWithCrLfBetweenAllLines)
{
    for (const bool windowManager : {false, true}) {
        SCOPED_TRACE(windowManager ? "with a window manager" : "without a window manager");
        TProgramCopy copy;
        ASSERT_TRUE(copy.Valid());
        TXvfb x;
        ASSERT_TRUE(x.Running());
        std::unique_ptr<TWindowManager> manager;
        if (windowManager) {
            manager = std::make_unique<TWindowManager>(x.Display());
            ASSERT_TRUE(manager->Running());
        }
        TRunningProgram program(copy, x.Display());
        const QString window = program.WaitForWindow(QStringLiteral("^Torv-Urkundenrolle"));
        ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << copy.LogText().toStdString();

        // "Konfiguration Vorgangstitel", the tenth command of the deed menu (the disabled one and
        // the separators are passed over).
        QStringList keys{QStringLiteral("alt+u")};
        for (int i = 0; i < 9; ++i)
            keys << QStringLiteral("Down");
        keys << QStringLiteral("Return");
        ASSERT_TRUE(program.Keys(window, keys));
        const QString editor = program.WaitForWindow(QStringLiteral("^Voreinstellung: Gegenstand"));
        ASSERT_FALSE(editor.isEmpty()) << program.WindowList().toStdString();
        const QRect area = WindowOnScreen(x.Display(), editor).Client;
        ASSERT_FALSE(area.isEmpty());

        // Into the list with the mouse, a new last line, and OK clicked (the smooth buttons take no
        // keys): OK sits at the bottom right, 100 x 56 in the bottom panel of 66.
        ASSERT_TRUE(program.Click(editor, QPoint(area.width() / 2, area.height() / 2)));
        ASSERT_TRUE(program.Keys(editor, {QStringLiteral("ctrl+End"), QStringLiteral("Return"),
                                          QStringLiteral("S"), QStringLiteral("c"), QStringLiteral("h"),
                                          QStringLiteral("e"), QStringLiteral("n"), QStringLiteral("k"),
                                          QStringLiteral("u"), QStringLiteral("n"), QStringLiteral("g")}));
        ASSERT_TRUE(program.Click(editor, QPoint(area.width() - 60, area.height() - 33)));
        ASSERT_TRUE(program.WaitForNoWindow(QStringLiteral("^Voreinstellung: Gegenstand")))
            << program.WindowList().toStdString();
        ASSERT_TRUE(program.CloseWindow(window));
        ASSERT_EQ(program.WaitForExit(), 0) << copy.LogText().toStdString();

        // The bytes as stored. (A cast of the binary text column to characters drops every LF, and
        // a cast to octets shows the bytes in hex.)
        const QStringList rows = IsqlQuery(
            copy.DefaultDatabase(),
            QStringLiteral("select '#', cast(TEXT as varchar(2000) character set octets) from VORFALL"));
        QStringList stored;
        for (const QString &row : rows)
            if (row.startsWith(QLatin1Char('#')))
                stored << QString::fromLatin1(QByteArray::fromHex(row.mid(1).trimmed().toLatin1()));
        EXPECT_EQ(stored,
                  QStringList{QStringLiteral("Grundstückskaufvertrag\r\nErbauseinandersetzungsvertrag\r\n"
                                             "Hauptversammlung\r\nAnmeldung zum Handelsregister und "
                                             "Unterschr.-Begl. mit Entwurf\r\nGrundschuldbestellung\r\n"
                                             "Grundschuldbestellung und Unterschriftsbeglaubigung ohne "
                                             "Entwurf\r\nSchenkung")})
            << rows.join('\n').toStdString();
    }
}
} // namespace
