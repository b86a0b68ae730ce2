/*
 * Builds a modal log-on dialog on the stack and runs it with exec, which blocks until OK or
 * cancel. The database name is shown read-only. user and password are written back only on OK, and
 * the password field always starts empty.
 */
#include "platform/db_logindialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

bool ShowLoginDialog(const QString &database, QString &user, QString &password)
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("LoginDialog"));
    dialog.setWindowTitle(QStringLiteral("Datenbankanmeldung"));
    auto *layout = new QFormLayout(&dialog);
    layout->addRow(new QLabel(QStringLiteral("Datenbank:")), new QLabel(database));
    auto *userEdit = new QLineEdit(user);
    userEdit->setObjectName(QStringLiteral("EditUser"));
    auto *passwordEdit = new QLineEdit;
    passwordEdit->setObjectName(QStringLiteral("EditPassword"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    layout->addRow(QStringLiteral("Benutzername:"), userEdit);
    layout->addRow(QStringLiteral("Passwort:"), passwordEdit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    // When a user name is preset, the cursor starts in the password field, the only one left to
    // fill.
    if (!user.isEmpty())
        passwordEdit->setFocus();
    // Cancel or closing the window leaves user and password as they were.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    user = userEdit->text();
    password = passwordEdit->text();
    return true;
}
