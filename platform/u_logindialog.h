#pragma once
// The log-on prompt of the database connection: asks for user name and password before a connect
// when automatic log-on is off. Hook it into the connection:
//   connection.OnLogin = [&](QString &u, QString &p) { return ShowLoginDialog(u, p, connection.Database); };
#include <QDialog>
#include <QString>
#include <functional>

class QLineEdit;

class TLoginDialog : public QDialog
{
    Q_OBJECT
  public:
    explicit TLoginDialog(QWidget *parent = nullptr);
    QLineEdit *EditDatabase = nullptr; // shown, not editable
    QLineEdit *EditUser = nullptr;
    QLineEdit *EditPassword = nullptr;
};

// Shows the dialog modally with user preset; true with the entries on OK, false on cancel
// (user and password then stay as they were).
bool ShowLoginDialog(QString &user, QString &password, const QString &database = QString());

// Test seam: while set, ShowLoginDialog asks the responder instead of showing the dialog.
using TLoginResponder = std::function<bool(QString &user, QString &password)>;
// Installs a responder (nullptr restores the dialog); returns the one in force before.
TLoginResponder SetLoginResponder(TLoginResponder responder);
