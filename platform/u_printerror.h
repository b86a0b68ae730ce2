#pragma once
// What goes wrong in printing: the printer or its canvas refuses (a document that does not begin,
// a page that does not come, a page or font the printout cannot lay out on), or the print system
// or the file does not take the finished document.
#include <QString>
#include <stdexcept>

class EPrintError : public std::runtime_error
{
  public:
    explicit EPrintError(const QString &message)
        : std::runtime_error(message.toStdString()), FMessage(message)
    {
    }
    const QString &Message() const { return FMessage; }

  private:
    QString FMessage;
};
