// A date typed into a date field is the date it holds, the year included, however the keys
// arrived there: by Tab, or by a click that left the cursor inside the year. Every window
// registered with the dispatcher is walked, each of its date pickers and masked date lines
// the operator can type in (while adding a record, in a window that edits them), so a new
// window or field is walked without being named here. A window whose first field is a date
// takes a date typed as soon as it opens from the menu. The keys go through a real window
// manager (xdotool under openbox), typed as a keyboard types them, in each way a date is
// written: with or without separators, with one digit for a month or day; never another
// month. A double click in a picker selects its whole text ("2026年12月17日" is one word):
// the date typed over it is the date. The login dialog's working date is walked the same way.
#include "app/all_windows.h"
#include "shell/app_state.h"
#include "shell/login_window.h"
#include "shell/main_window.h"
#include "shell/window_registry.h"
#include "test_tree.h"
#include "window_walk.h"
#include "x_session.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QtTest>

#include <memory>

using namespace lectora;
using namespace lectora::test;

namespace {

XSession *session = nullptr;

// A month and day unlike any field's own, so that a part skipped keeps a date that shows.
const QDate kTyped(2027, 1, 5);
const QString kTypedKeys = QStringLiteral("20270105");
// The ways a date is written; a separator typed before the year is whole is refused, and
// the year goes on with the next digit.
const QStringList kTypedForms { QStringLiteral("20270105"), QStringLiteral("2027-01-05"),
    QStringLiteral("2027-1-5"), QStringLiteral("2027/01/05"), QStringLiteral("202-7-1-5") };

bool isDateMask(const QLineEdit *line)
{
    return line->inputMask().startsWith(QLatin1String("9999-99-99"));
}

// The date fields of `window` the operator can type in now: pickers and masked lines.
QList<QWidget *> dateFields(QWidget *window)
{
    QList<QWidget *> fields;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        const auto *picker = qobject_cast<QDateTimeEdit *>(w);
        const auto *line = qobject_cast<QLineEdit *>(w);
        const bool dateField = (picker && !picker->isReadOnly())
            || (line && isDateMask(line) && !line->isReadOnly());
        if (dateField && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus)
            fields << w;
    }
    return fields;
}

// What the field holds as a date.
QDate heldDate(QWidget *field)
{
    if (const auto *picker = qobject_cast<QDateTimeEdit *>(field))
        return picker->date();
    return QDate::fromString(
        qobject_cast<QLineEdit *>(field)->text(), QStringLiteral("yyyy-MM-dd"));
}

// Types `keys` into `field` once it has the keyboard, then leaves it by Tab, as the
// operator ends a date.
bool typeKeys(const QWidget *field, const QString &keys)
{
    return session->keysTo(field,
               { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), keys })
        && session->keysTo(field, { QStringLiteral("key"), QStringLiteral("Tab") });
}

} // namespace

class TestDateTyping : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        LECTORA_REQUIRE_X_SESSION(*session);
        m_tree = std::make_unique<TestTree>();
        m_tree->openAsSuperUser();
        registerAllWindows(m_registry);
    }

    void typedDateIsHeld_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("clicks"); // 0: entered by Tab
        QTest::addColumn<QString>("typed");
        if (!session->running())
            return;
        QStringList keys = m_registry.keys();
        keys.sort();
        int pickers = 0;
        for (const QString &key : std::as_const(keys)) {
            ScriptedInteraction ui;
            answerEverything(ui);
            const WalkedWindow walked = openForWalk(m_registry, key, m_tree->state());
            if (!walked.window)
                continue;
            const QList<QWidget *> fields = dateFields(walked.window.get());
            for (int i = 0; i < fields.size(); ++i) {
                const bool picker = qobject_cast<QDateTimeEdit *>(fields.at(i));
                pickers += picker;
                for (const QString &typed : kTypedForms)
                    QTest::addRow("%s/%s %d, Tab, %s", qPrintable(key),
                        qPrintable(fields.at(i)->objectName()), i, qPrintable(typed))
                        << key << i << 0 << typed;
                // A click leaves the cursor where it fell; in a masked line the keys then
                // overwrite from there, as typed.
                if (picker)
                    for (const int clicks : { 1, 2 })
                        for (const QString &typed : { kTypedKeys, QStringLiteral("2027-1-5") })
                            QTest::addRow("%s/%s %d, %s in the year, %s", qPrintable(key),
                                qPrintable(fields.at(i)->objectName()), i,
                                clicks == 1 ? "click" : "double click", qPrintable(typed))
                                << key << i << clicks << typed;
            }
        }
        // The walk itself is what is tested: the statistics windows' dates at least.
        QVERIFY(pickers > 10);
    }

    void typedDateIsHeld()
    {
        QFETCH(QString, key);
        QFETCH(int, index);
        QFETCH(int, clicks);
        QFETCH(QString, typed);
        ScriptedInteraction ui;
        answerEverything(ui);
        const WalkedWindow walked = openForWalk(m_registry, key, m_tree->state(), session);
        QVERIFY(walked.window);
        const QList<QWidget *> fields = dateFields(walked.window.get());
        QVERIFY(index < fields.size());
        QWidget *field = fields.at(index);
        // The first field of a new record is typed first: a window may hold the keys there
        // until it is (a code that must not stay empty).
        if (auto *first = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            first && first != field && first->text().isEmpty() && !first->isReadOnly())
            first->setText(QStringLiteral("01"));
        if (clicks > 0) {
            // Between the year's second and third digit: a picker takes no digit there by
            // itself.
            auto *line = field->findChild<QLineEdit *>();
            QVERIFY(line);
            const QPoint place = line->mapToGlobal(QPoint(line->contentsRect().left()
                    + line->fontMetrics().horizontalAdvance(line->text().left(2)) + 2,
                line->height() / 2));
            QVERIFY(session->xdotool({ QStringLiteral("mousemove"), QString::number(place.x()),
                QString::number(place.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
                QString::number(clicks), QStringLiteral("--delay"), QStringLiteral("50"),
                QStringLiteral("1") }));
            // The picker has seen the click (a double click its second) before the keys come.
            if (clicks == 2)
                QTRY_VERIFY(line->hasSelectedText());
        } else {
            field->setFocus(Qt::TabFocusReason);
        }
        QTRY_VERIFY(field->hasFocus());
        QVERIFY(typeKeys(field, typed));
        QTRY_COMPARE(heldDate(field), kTyped);
    }

    // The working date of the login, its text selected as the dialog shows it or entered by
    // Tab, takes each way of writing the date as that date; what follows it (the status
    // bar, every due date and fine) is dated by it.
    void loginDateIsTheDateTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("selectAll");
        for (const QString &typed : kTypedForms) {
            QTest::addRow("%s, Tab", qPrintable(typed)) << typed << false;
            QTest::addRow("%s, its text selected", qPrintable(typed)) << typed << true;
        }
    }

    void loginDateIsTheDateTyped()
    {
        QFETCH(QString, typed);
        QFETCH(bool, selectAll);
        LECTORA_REQUIRE_X_SESSION(*session);
        TestTree tree;
        tree.openAsSuperUser();
        tree.data().closeDatabases();
        ScriptedInteraction ui;
        LoginDialog dialog(tree.state(), tree.data(), tree.programDir());
        dialog.show();
        QVERIFY(QTest::qWaitFor([&] { return session->activeWindow() == dialog.winId(); }, 20000));
        dialog.editDate->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(dialog.editDate->hasFocus());
        if (selectAll)
            dialog.editDate->selectAll();
        QVERIFY(typeKeys(dialog.editDate, typed));
        QTRY_COMPARE(dialog.editDate->date(), kTyped);
    }

    // Opened from the menu, a window whose first field is a date has the keys there: the
    // first digit typed is the year's.
    void windowOpensInItsFirstDate_data()
    {
        QTest::addColumn<QString>("key");
        for (const char *key : { "FORMTSGDSTJ", "FORMTSGWDSTJ", "FORMTSGYDSTJ", "FORMTSGLTTJ",
                 "FORMTSGZXTJ", "FORMTSGTSBMTJ", "FORMTSGDZJSTJ", "FORMTSGDYJF" })
            QTest::newRow(key) << QString::fromLatin1(key);
    }

    void windowOpensInItsFirstDate()
    {
        QFETCH(QString, key);
        LECTORA_REQUIRE_X_SESSION(*session);
        ScriptedInteraction ui;
        TestTree tree;
        tree.openAsSuperUser();
        WindowRegistry registry;
        registerAllWindows(registry);
        MainWindow main(tree.state(), tree.data(), registry);
        main.show();
        QVERIFY(QTest::qWaitFor(
            [&] { return main.isActiveWindow() && session->activeWindow() == main.winId(); },
            20000));
        main.dispatch(key);
        QWidget *window = main.FindChildForm(key);
        QVERIFY(window);
        QTRY_COMPARE(main.mdiArea()->activeSubWindow()->widget(), window);
        auto *first = window->findChild<QDateTimeEdit *>(QStringLiteral("DateTimePicker1"));
        QVERIFY(first && first->isVisible());
        QTRY_VERIFY(first->hasFocus());
        QVERIFY(typeKeys(first, kTypedKeys));
        QTRY_COMPARE(first->date(), kTyped);
    }

private:
    std::unique_ptr<TestTree> m_tree;
    WindowRegistry m_registry;
};

int main(int argc, char **argv)
{
    XSession x11;
    session = &x11;
    x11.start(); // the test cases skip or fail with its reason when it could not start
    const auto application = makeProgramApplication(argc, argv);
    TestDateTyping test;
    return runTests(&test, argc, argv);
}

#include "tst_date_typing_x11.moc"
