// A key a field will not take because the field is full (its characters or its dictionary
// bytes) beeps, in every window: the operator hears that what he typed past the length (the
// last digits of a hyphenated ISBN at 图书征订, the end of a long title) is not there. The
// rule is the program's one keyboard rule; a key the field takes makes no sound. Every
// window the dispatcher opens is walked, each of its fields of a length that the operator
// can type in while adding a record.
#include "app/all_windows.h"
#include "shell/app_state.h"
#include "shell/date_mask.h"
#include "shell/gbk_length_validator.h"
#include "shell/scan_gate.h"
#include "shell/window_registry.h"
#include "test_tree.h"
#include "window_walk.h"

#include <QLineEdit>
#include <QtTest>

#include <memory>

using namespace lectora;
using namespace lectora::test;

namespace {

ScriptedInteraction &currentUi()
{
    return dynamic_cast<ScriptedInteraction &>(Interaction::current());
}

// How many characters of "1" fill `edit`: its maxLength, or its dictionary bytes when fewer;
// 0 when it has no length of its own.
int lengthOf(const QLineEdit *edit)
{
    int length = edit->maxLength() < 32767 ? edit->maxLength() : 0;
    if (const auto *bytes = qobject_cast<const GbkLengthValidator *>(edit->validator()))
        length = length > 0 ? std::min(length, bytes->maxBytes()) : bytes->maxBytes();
    return length;
}

// The fields of `window` the operator types in now that have a length of their own.
QList<QLineEdit *> fieldsWithALength(QWidget *window)
{
    QList<QLineEdit *> fields;
    for (QLineEdit *edit : window->findChildren<QLineEdit *>())
        if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly()
            && edit->inputMask().isEmpty() && lengthOf(edit) > 0 && !ScanGate::watches(edit))
            fields << edit;
    return fields;
}

} // namespace

class TestFieldLengths : public QObject
{
    Q_OBJECT

private slots:
    void aKeyBeyondTheLengthBeeps_data()
    {
        QTest::addColumn<int>("maxLength"); // 0: none
        QTest::addColumn<int>("maxBytes"); // 0: no dictionary length
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("beeps");
        QTest::newRow("room for one more") << 5 << 0 << "1234" << false << "5" << false;
        QTest::newRow("full") << 5 << 0 << "12345" << false << "6" << true;
        QTest::newRow("full, typed over a selection") << 5 << 0 << "12345" << true << "6" << false;
        QTest::newRow("bytes: a letter after two characters")
            << 0 << 4 << "汉字" << false << "a" << true;
        QTest::newRow("bytes: a letter after one character")
            << 0 << 4 << "汉a" << false << "b" << false;
        QTest::newRow("bytes: a character where a letter fits")
            << 0 << 4 << "汉a" << false << "字" << true;
        QTest::newRow("hyphenated ISBN-13 in 13 characters")
            << 13 << 20 << "978-7-111-213" << false << "8" << true;
        QTest::newRow("no length") << 0 << 0 << QString(200, u'1') << false << "1" << false;
    }

    void aKeyBeyondTheLengthBeeps()
    {
        QFETCH(int, maxLength);
        QFETCH(int, maxBytes);
        QFETCH(QString, before);
        QFETCH(bool, selectAll);
        QFETCH(QString, key);
        QFETCH(bool, beeps);
        ScriptedInteraction ui;
        QWidget window;
        auto *edit = new QLineEdit(&window);
        if (maxLength > 0)
            edit->setMaxLength(maxLength);
        if (maxBytes > 0)
            edit->setValidator(new GbkLengthValidator(maxBytes, edit));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        edit->setText(before);
        if (selectAll)
            edit->selectAll();
        // A key of its own text, as an input method gives a Chinese character.
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, key, Qt::NoModifier);
        QCOMPARE(ui.beeps(), beeps ? 1 : 0);
        QCOMPARE(edit->text(), beeps ? before : selectAll ? key : before + key);
    }

    // A date field tells its own refusals (its mask): one key, one beep at most.
    void aMaskedFieldBeepsOnce()
    {
        ScriptedInteraction ui;
        QWidget window;
        auto *edit = new QLineEdit(&window);
        useDateMask(edit, QLatin1Char(' '));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::keyClicks(edit, QStringLiteral("20261217"));
        edit->setCursorPosition(edit->text().size());
        const int before = ui.beeps();
        QTest::keyClicks(edit, QStringLiteral("9"));
        QVERIFY(ui.beeps() - before <= 1);
    }

    // Every window, every field of a length that takes keys while a record is added: full,
    // one key more beeps and changes nothing.
    void everyWindowsFullFieldBeeps()
    {
        TestTree tree;
        tree.openAsSuperUser();
        WindowRegistry registry;
        registerAllWindows(registry);
        int walked = 0;
        bool isbnAtOrdering = false;
        QStringList silent;
        walkWindows(registry, tree.state(), [&](const QString &key, QWidget *window) {
            for (QLineEdit *edit : fieldsWithALength(window)) {
                const QString full(lengthOf(edit), u'1');
                edit->setText(full);
                edit->setCursorPosition(int(full.size()));
                const int before = currentUi().beeps();
                QTest::keyClick(edit, Qt::Key_1);
                if (currentUi().beeps() != before + 1 || edit->text() != full)
                    silent << key + QLatin1Char('/') + edit->objectName();
                ++walked;
                if (key == QLatin1String("FORMTSGTSZD") && edit->objectName().contains(u"ISBN"))
                    isbnAtOrdering = lengthOf(edit) == 13;
            }
        });
        qInfo("%d fields of a length walked", walked);
        QCOMPARE(silent, QStringList());
        QVERIFY(walked > 50);
        QVERIFY(isbnAtOrdering);
    }
};

QTEST_MAIN(TestFieldLengths)
#include "tst_field_lengths.moc"
