/*
 * Builds the database log-on dialog and the function that shows it modally, copying the entries
 * back only on OK. A responder held in a function-local static can stand in for the dialog:
 * ShowLoginDialog consults it first, and SetLoginResponder swaps it.
 */
#include "platform/u_logindialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
// Function-local static, so the responder exists on first use whatever the order of static
// initialisation.
TLoginResponder &Responder()
{
    static TLoginResponder responder;
    return responder;
}
} // namespace

TLoginDialog::TLoginDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LoginDialog"));
    setWindowTitle(QStringLiteral("Datenbank-Anmeldung"));
    EditDatabase = new QLineEdit(this);
    EditDatabase->setObjectName(QStringLiteral("EditDatabase"));
    // The database name is only shown, and NoFocus keeps it out of the tab order.
    EditDatabase->setReadOnly(true);
    EditDatabase->setFocusPolicy(Qt::NoFocus);
    EditUser = new QLineEdit(this);
    EditUser->setObjectName(QStringLiteral("EditUser"));
    EditPassword = new QLineEdit(this);
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    EditPassword->setEchoMode(QLineEdit::Password);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Datenbank:"), EditDatabase);
    form->addRow(QStringLiteral("&Benutzername:"), EditUser);
    form->addRow(QStringLiteral("&Passwort:"), EditPassword);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ButtonOK"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    // Without this, Cancel could become the default when focused and Return would cancel instead
    // of pressing OK.
    cancel->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

bool ShowLoginDialog(QString &user, QString &password, const QString &database)
{
    // An empty std::function tests false, so installing nullptr brings the real dialog back here.
    if (Responder())
        return Responder()(user, password);
    TLoginDialog dialog;
    dialog.EditDatabase->setText(database);
    dialog.EditUser->setText(user);
    // With a user name at hand the password is what is missing.
    (user.isEmpty() ? dialog.EditUser : dialog.EditPassword)->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    user = dialog.EditUser->text();
    password = dialog.EditPassword->text();
    return true;
}

TLoginResponder SetLoginResponder(TLoginResponder responder)
{
    // The moved-from slot is overwritten on the next line, so nothing reads it in between.
    TLoginResponder previous = std::move(Responder());
    Responder() = std::move(responder);
    return previous;
}
