// A message taller than the screen (a save failure naming many fields, a long server text): the box
// stays within the screen's available area, frame included, its text scrolls to its last line, and
// its buttons lie whole in view and end it. A short message is shown whole, without a scroll bar.
// Checked on the test's screen and, in a copy of this program, on a screen of 640 x 480.
#include "base/F_Messagesbox.h"
#include "platform/u_widgets.h"
#include "support/helper_process.h"
#include "support/messagebox_recorder.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <gtest/gtest.h>

namespace
{
QString Lines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("Das Feld „Feld %1“ enthält Zeichen, die das Register nicht speichern kann.").arg(i);
    return lines.join(QLatin1Char('\r'));
}

QString Rect(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

enum class TScroll { None, Down, Across };

// What is wrong with the box on its screen; empty when nothing is.
QStringList Misfits(TForm_Messagebox *box, TScroll scrolls)
{
    QStringList wrong;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    if (!available.contains(box->frameGeometry()))
        wrong << QStringLiteral("box %1 beyond the area %2").arg(Rect(box->frameGeometry()), Rect(available));
    const QRect inside(box->mapToGlobal(QPoint(0, 0)), box->size());
    for (TAdvSmoothButton *button : {box->ASButtonOK, box->ASBCancel}) {
        if (button->isHidden())
            continue;
        const QRect at(button->mapToGlobal(QPoint(0, 0)), button->size());
        if (!button->isVisible() || !available.contains(at) || !inside.contains(at) ||
            button->visibleRegion().boundingRect() != button->rect())
            wrong << QStringLiteral("button %1 at %2 not whole in view").arg(button->objectName(), Rect(at));
    }
    const QWidget *view = box->MessagetextScroller->viewport();
    // Scrolled to its end, the text's last line or the end of its one long word is in view.
    const auto scrollsToTheEnd = [&](QScrollBar *bar, bool across) {
        if (!bar->isVisible() || bar->maximum() <= 0)
            return false;
        bar->setValue(bar->maximum());
        const QPoint end = box->Messagetext->mapTo(view, QPoint(box->Messagetext->width(), box->Messagetext->height()));
        bar->setValue(0);
        return across ? end.x() <= view->width() : end.y() <= view->height();
    };
    QScrollBar *down = box->MessagetextScroller->verticalScrollBar();
    QScrollBar *across = box->MessagetextScroller->horizontalScrollBar();
    switch (scrolls) {
    case TScroll::None:
        if (down->isVisible() || across->isVisible())
            wrong << QStringLiteral("a short text has a scroll bar");
        if (box->Messagetext->height() > view->height() || box->Messagetext->width() > view->width())
            wrong << QStringLiteral("a short text is not shown whole");
        break;
    case TScroll::Down:
        if (!scrollsToTheEnd(down, false))
            wrong << QStringLiteral("the last line cannot be scrolled into view");
        if (across->isVisible())
            wrong << QStringLiteral("lines that break have a scroll bar across");
        break;
    case TScroll::Across:
        if (!scrollsToTheEnd(across, true))
            wrong << QStringLiteral("the end of the long word cannot be scrolled into view");
        break;
    }
    if (box->Messagetext->height() < box->Messagetext->heightForWidth(box->Messagetext->width()))
        wrong << QStringLiteral("the text is cut off");
    return wrong;
}

// Shows each box for real, checks it and ends it by a click on "&OK": the problems found, each
// with its case.
QStringList CheckBoxes()
{
    const struct {
        const char *Name;
        TMessageBoxKind Kind;
        QString Text;
        TScroll Scrolls;
    } cases[] = {
        {"200 lines, OK and Abbruch", TMessageBoxKind::OkCancel, Lines(200), TScroll::Down},
        {"200 lines, OK only", TMessageBoxKind::OkOnly, Lines(200), TScroll::Down},
        {"one word of 2000 characters", TMessageBoxKind::OkOnly, QString(2000, u'x'), TScroll::Across},
        {"two lines", TMessageBoxKind::OkCancel, Lines(2), TScroll::None},
    };
    QStringList wrong;
    for (const auto &c : cases) {
        bool seen = false;
        WhenModal([&](TQVZFORM *w) {
            auto *box = qobject_cast<TForm_Messagebox *>(w);
            if (!box)
                return;
            seen = true;
            for (const QString &problem : Misfits(box, c.Scrolls))
                wrong << QString::fromLatin1(c.Name) + QStringLiteral(": ") + problem;
            QTest::mouseClick(box->ASButtonOK, Qt::LeftButton);
        });
        int result = 0;
        if (c.Kind == TMessageBoxKind::OkCancel) {
            result = ShowMessageBox(QStringLiteral("Fehler"), c.Text);
        } else {
            ShowMessageBoxOK(QStringLiteral("Fehler"), c.Text);
            result = 1;
        }
        if (!seen || result != 1)
            wrong << QString::fromLatin1(c.Name) + QStringLiteral(": not ended by its OK button");
    }
    return wrong;
}

// In a copy of this program on a screen of the size the arguments give.
int CheckOnThisScreen(const QStringList &)
{
    const QStringList wrong = CheckBoxes();
    for (const QString &problem : wrong)
        std::printf("%s\n", problem.toUtf8().constData());
    std::printf("screen %s\n", Rect(QGuiApplication::primaryScreen()->availableGeometry()).toUtf8().constData());
    return wrong.isEmpty() ? 0 : 1;
}
const THelperRegistration kOnThisScreen("messageboxfit", CheckOnThisScreen);
} // namespace

TEST(MessageBoxFit, TallTextScrollsAndTheButtonsStayInView)
{
    const QStringList wrong = CheckBoxes();
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
}

TEST(MessageBoxFit, OnASmallScreen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile config(dir.filePath(QStringLiteral("screen.json")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(R"({"screens": [{"name": "klein", "x": 0, "y": 0, "width": 640, "height": 480,
                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    config.close();
    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config.fileName());
    helper.setProcessEnvironment(env);
    helper.setProcessChannelMode(QProcess::MergedChannels);
    helper.start(QCoreApplication::applicationFilePath(), HelperArguments(QStringLiteral("messageboxfit"), {}));
    ASSERT_TRUE(helper.waitForFinished(60000));
    const QString output = QString::fromUtf8(helper.readAll());
    EXPECT_TRUE(output.contains(QStringLiteral("screen 0,0 640x480"))) << output.toStdString();
    EXPECT_EQ(helper.exitCode(), 0) << output.toStdString();
}
