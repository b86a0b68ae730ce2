// The log-on prompt: the dialog itself, and what its answer does to a connect.
#include "platform/u_logindialog.h"
#include "support/db_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <gmock/gmock.h>

namespace
{

// Fills the dialog once it is shown and closes it with OK (accept) or cancel.
void AnswerDialog(const QString &password, bool accept, QString *userShown)
{
    // A zero-delay single shot runs once the event loop turns, which here is inside the dialog
    // that ShowLoginDialog is showing, so activeModalWidget is that dialog.
    QTimer::singleShot(0, [=] {
        auto *dialog = qobject_cast<TLoginDialog *>(QApplication::activeModalWidget());
        // ASSERT_NE inside the lambda only leaves the lambda, not the test.
        ASSERT_NE(dialog, nullptr);
        *userShown = dialog->EditUser->text();
        dialog->EditPassword->setText(password);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
}

TEST(LoginDialog, OkHandsBackTheEntriesCancelKeepsThem)
{
    QString user = QStringLiteral("sysdba"), password, shown;
    AnswerDialog(QStringLiteral("geheim"), true, &shown);
    // The user name passed in is shown prefilled; OK returns true and writes the typed password
    // back.
    EXPECT_TRUE(ShowLoginDialog(user, password, QStringLiteral("/data/NOTAR.FDB")));
    EXPECT_EQ(shown, QStringLiteral("sysdba"));
    EXPECT_EQ(user, QStringLiteral("sysdba"));
    EXPECT_EQ(password, QStringLiteral("geheim"));

    password = QStringLiteral("alt");
    AnswerDialog(QStringLiteral("neu"), false, &shown);
    // Cancel returns false and leaves the password as it was, although "neu" was typed.
    EXPECT_FALSE(ShowLoginDialog(user, password));
    EXPECT_EQ(password, QStringLiteral("alt"));
}

class LoginPrompt : public TDbFixture
{
};

TEST_F(LoginPrompt, CancelIsAFailedConnectOkConnects)
{
    Db.Disconnect();
    Db.LoginPrompt = true;
    Db.OnLogin = [&](QString &u, QString &p) { return ShowLoginDialog(u, p, Db.Database); };

    // The responder answers in place of the prompt. Returning false makes Connect throw
    // EDatabaseError and leaves the connection closed. SetLoginResponder hands back the previous
    // responder.
    auto previous = SetLoginResponder([](QString &, QString &) { return false; });
    EXPECT_THROW(Db.Connect(), EDatabaseError);
    EXPECT_FALSE(Db.Connected());

    QString asked;
    SetLoginResponder([&](QString &u, QString &p) {
        asked = u;
        // The password the responder writes is the one the connect uses. asked records the user
        // name that was offered, sysdba.
        p = QStringLiteral("pinewheel");
        return true;
    });
    EXPECT_NO_THROW(Db.Connect());
    EXPECT_TRUE(Db.Connected());
    EXPECT_EQ(asked, QStringLiteral("sysdba"));
    // Restoring the previous responder keeps later tests from seeing this one.
    SetLoginResponder(previous);
}

} // namespace
