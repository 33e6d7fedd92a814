#include "counting_interaction.h"
#include "platform/interaction.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

using namespace lectora;
using lectora::test::CountingInteraction;

namespace {

// A window of one field, the focus in it, counting the Enters it is given.
struct FieldWindow : QWidget
{
    QLineEdit *edit = new QLineEdit(this);
    int entered = 0;

    FieldWindow()
    {
        (new QVBoxLayout(this))->addWidget(edit);
        connect(edit, &QLineEdit::returnPressed, this, [this] { ++entered; });
    }
    bool shown()
    {
        show();
        edit->setFocus();
        return QTest::qWaitForWindowExposed(this);
    }
};

} // namespace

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
        FieldWindow window;
        QVERIFY(window.shown());
        QLineEdit *edit = window.edit;
        const int &entered = window.entered;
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

    // A question (是/否, 否 preselected) while keys come: the operator's letter and Enter, or
    // Enter alone, answer it; a scan never does, whatever letter it begins with, and is
    // typed into the field once the question is answered. Each scan after the first is
    // refused with a beep of its own.
    void keysTypedIntoAQuestion_data()
    {
        QTest::addColumn<QStringList>("entries"); // each typed, then Enter
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("enters");
        QTest::addColumn<int>("beeps");
        const int yes = QMessageBox::Yes;
        const int no = QMessageBox::No;
        QTest::newRow("Y") << QStringList { "Y" } << yes << "" << 0 << 0;
        QTest::newRow("y") << QStringList { "y" } << yes << "" << 0 << 0;
        QTest::newRow("N") << QStringList { "N" } << no << "" << 0 << 0;
        QTest::newRow("Enter alone") << QStringList { "" } << no << "" << 0 << 0;
        QTest::newRow("Space and Enter") << QStringList { " " } << no << "" << 0 << 0;
        QTest::newRow("a card beginning with Y, then N")
            << QStringList { "Y000000042", "N" } << no << "Y000000042" << 1 << 0;
        QTest::newRow("a card beginning with Y, then Enter")
            << QStringList { "Y000000042", "" } << no << "Y000000042" << 1 << 0;
        QTest::newRow("a card beginning with N, then Y")
            << QStringList { "N000000042", "Y" } << yes << "N000000042" << 1 << 0;
        QTest::newRow("a scan, then y")
            << QStringList { "0000000001", "y" } << yes << "0000000001" << 1 << 0;
        QTest::newRow("a scan beginning with a blank, then Y")
            << QStringList { " 0000000001", "Y" } << yes << " 0000000001" << 1 << 0;
        QTest::newRow("two scans, the second refused, then Y")
            << QStringList { "0000000001", "Y0000000002", "Y" } << yes << "0000000001" << 1 << 1;
        QTest::newRow("three scans, the second and the third refused, then N")
            << QStringList { "0000000001", "0000000002", "N0000000003", "N" } << no << "0000000001"
            << 1 << 2;
        QTest::newRow("YN is no answer") << QStringList { "YN", "N" } << no << "YN" << 1 << 0;
    }

    void keysTypedIntoAQuestion()
    {
        QFETCH(QStringList, entries);
        QFETCH(int, answer);
        QFETCH(QString, field);
        QFETCH(int, enters);
        QFETCH(int, beeps);
        FieldWindow window;
        QVERIFY(window.shown());
        QLineEdit *edit = window.edit;
        const int &entered = window.entered;
        CountingInteraction ui;
        QStringList stillUp;
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            for (const QString &entry : entries) {
                // Keys reach the box's focused button, as the operator's do.
                for (const QChar c : entry) {
                    QWidget *keys = box->focusWidget() ? box->focusWidget() : box;
                    if (c == QLatin1Char(' '))
                        QTest::keyClick(keys, Qt::Key_Space);
                    else
                        QTest::keyClicks(keys, QString(c));
                }
                QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
                if (box->isVisible())
                    stillUp << entry;
            }
            if (box->isVisible()) // the test fails below; the box goes
                box->done(QMessageBox::Cancel);
        });
        int got = 0;
        {
            const ActionInProgress action;
            got = ui.message(&window, QStringLiteral("Vantry科技"),
                QStringLiteral("  确认删除这条记录吗记录吗?  "), MessageIcon::Question,
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        }
        QCOMPARE(got, answer);
        // Up until the last entry, which answered it.
        QCOMPARE(stillUp, entries.mid(0, entries.size() - 1));
        QCOMPARE(edit->text(), field);
        QCOMPARE(entered, enters);
        QCOMPARE(ui.beeps, beeps);
    }
};

QTEST_MAIN(TestInteraction)
#include "tst_interaction.moc"
