#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velloran-Urkundenrolle"));
    QWidget w;
    w.setWindowTitle(QStringLiteral("Velloran-Urkundenrolle"));
    w.show();
    return app.exec();
}
