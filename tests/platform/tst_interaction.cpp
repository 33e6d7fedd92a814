#include "platform/interaction.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

using namespace lectora;

// A telling box that comes up while a scanner types on: what is typed into it goes to the
// field behind it once the action ends; what the operator presses to close it does not.
class TestInteraction : public QObject
{
    Q_OBJECT

private slots:
    void keysTypedIntoATellingBox_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("enters");
        QTest::newRow("a scan and its Enter") << "0000000001\n"
                                              << "0000000001" << 1;
        QTest::newRow("Space presses the button") << " "
                                                  << "" << 0;
        QTest::newRow("Enter presses the button") << "\n"
                                                  << "" << 0;
        QTest::newRow("a blank inside a scan is kept") << "12 3\n"
                                                       << "12 3" << 1;
    }

    void keysTypedIntoATellingBox()
    {
        QFETCH(QString, typed);
        QFETCH(QString, field);
        QFETCH(int, enters);
        QWidget window;
        auto *edit = new QLineEdit(&window);
        (new QVBoxLayout(&window))->addWidget(edit);
        int entered = 0;
        connect(edit, &QLineEdit::returnPressed, this, [&entered] { ++entered; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        edit->setFocus();
        bool closed = false;
        QTimer::singleShot(0, this, [&] {
            QWidget *box = QApplication::activeModalWidget();
            QVERIFY(box);
            // Keys reach the box's focused button, as the operator's do.
            QWidget *keys = box->focusWidget() ? box->focusWidget() : box;
            for (const QChar c : typed) {
                if (c == QLatin1Char('\n'))
                    QTest::keyClick(keys, Qt::Key_Return);
                else if (c == QLatin1Char(' '))
                    QTest::keyClick(keys, Qt::Key_Space);
                else
                    QTest::keyClicks(keys, QString(c));
            }
            closed = !box->isVisible();
            if (!closed)
                QTest::keyClick(box, Qt::Key_Escape);
        });
        {
            const ActionInProgress action;
            WidgetInteraction().message(&window, QStringLiteral("Vantry科技"),
                QStringLiteral("还书成功！"), MessageIcon::Information, QMessageBox::Ok,
                QMessageBox::Ok);
        }
        QVERIFY(closed);
        QCOMPARE(edit->text(), field);
        QCOMPARE(entered, enters);
    }
};

QTEST_MAIN(TestInteraction)
#include "tst_interaction.moc"
