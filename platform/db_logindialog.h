#pragma once
// The database log-on prompt: asks for user name and password before a connect.
#include <QString>

// Shows the prompt with the user name preset; true with the entered values on OK, false on cancel.
bool ShowLoginDialog(const QString &database, QString &user, QString &password);
