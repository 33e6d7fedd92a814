// The floor of the program's start: a Qt program that shows one Chinese label in a
// window titled "hello" and nothing else. startup_time.sh times it beside lectora.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("图书馆管理信息系统"));
    label.setWindowTitle(QStringLiteral("hello"));
    label.show();
    return QApplication::exec();
}
