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
// Then the keys of the faults once seen, over every date line an edit window binds (a row
// opened with 修改, saved by the window's own key or a click on 确定, the row read back
// with sqlite3) and over every picker (left by Tab): what is stored is the date meant, or
// the save is refused and nothing is stored; leaving the field or saving never changes
// what it shows.
#include "app/all_windows.h"
#include "edit_walk.h"
#include "platform/operator_error.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/browse_edit_controller.h"
#include "shell/date_picker.h"
#include "shell/login_window.h"
#include "shell/main_window.h"
#include "shell/typed_values.h"
#include "shell/window_registry.h"
#include "test_tree.h"
#include "window_walk.h"
#include "x_session.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QProcess>
#include <QtTest>

#include <memory>

using namespace lectora;
using namespace lectora::test;

namespace {

XSession *session = nullptr;

// A month and day unlike any field's own, so that a part skipped keeps a date that shows.
const QDate kTyped(2027, 1, 5);
const QString kTypedKeys = QStringLiteral("20270105");
// The ways a date is written.
const QStringList kTypedForms { QStringLiteral("20270105"), QStringLiteral("2027-01-05"),
    QStringLiteral("2027-1-5"), QStringLiteral("2027/01/05"), QStringLiteral("2027.1.5") };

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

// What a save takes from the field: the date it shows, read as every commit reads it.
QDate heldDate(QWidget *field)
{
    if (auto *picker = qobject_cast<DatePicker *>(field))
        return picker->shownDate().value_or(QDate());
    if (const auto *picker = qobject_cast<QDateTimeEdit *>(field))
        return picker->date();
    const std::optional<QVariant> stored = storedDate(qobject_cast<QLineEdit *>(field)->text());
    return stored ? QDate::fromString(stored->toString(), Qt::ISODate) : QDate();
}

// Where the keys of a row start.
enum class Start { Home, Place, DoubleClick, ByTab };

// A row of the faults once seen: the date the field holds, where the keys start, the keys,
// and the date meant ("" when the keys make no date and a save must be refused).
struct FaultRow
{
    const char *name;
    QString start;
    Start from;
    int place; // with Place and DoubleClick
    QString keys;
    QString meant;
    bool tabFirst = false; // the field left by Tab before the save
    bool byClick = false; // saved by a click on 确定 rather than by its key
};

QList<FaultRow> faultRows()
{
    return {
        { "Home, 2027-1-2", "2026-12-24", Start::Home, 0, "2027-1-2", "2027-01-02" },
        { "Home, 2025-3-7", "2025-03-11", Start::Home, 0, "2025-3-7", "2025-03-07" },
        { "before the 1 of 17, 2, Tab, 确定 clicked", "2026-12-17", Start::Place, 8, "2",
            "2026-12-27", true, true },
        { "27-1-5", "2026-12-17", Start::ByTab, 0, "27-1-5", "" },
        { "Home, 27-1-5", "2026-12-17", Start::Home, 0, "27-1-5", "" },
        { "2027-02-30", "2026-12-17", Start::ByTab, 0, "2027-02-30", "" },
        { "2027-13-01", "2026-12-17", Start::ByTab, 0, "2027-13-01", "" },
        { "2027-04-31", "2026-12-17", Start::ByTab, 0, "2027-04-31", "" },
        { "2027-04-31, 确定 clicked", "2026-12-17", Start::ByTab, 0, "2027-04-31", "", false,
            true },
        { "right of its text, 2026-11-30", "2027-03-15", Start::Place, 10, "2026-11-30",
            "2026-11-30" },
        { "a date after a date", "2027-03-15", Start::ByTab, 0, "2027-01-052026-11-30",
            "2026-11-30" },
        { "double click, 20280709", "2027-02-02", Start::DoubleClick, 6, "20280709", "2028-07-09" },
    };
}

// Types `keys` (or presses the key named `key`) once `target` has the keyboard, and waits
// until the program has read them.
bool typeAndWait(KeysTaken &taken, const QWidget *target, const QString &keys)
{
    if (!session->keysTo(target,
            { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), keys }))
        return false;
    taken.sent(int(keys.size()));
    return QTest::qWaitFor([&] { return taken.allTaken(); }, 20000);
}

bool pressAndWait(KeysTaken &taken, const QWidget *target, const QString &key)
{
    if (!session->keysTo(target, { QStringLiteral("key"), key }))
        return false;
    taken.sent(1);
    return QTest::qWaitFor([&] { return taken.allTaken(); }, 20000);
}

// Types `keys`, then leaves the field by Tab, as the operator ends a date; true once the
// program has read them all.
bool typeKeys(const QWidget *field, const QString &keys)
{
    KeysTaken taken;
    return typeAndWait(taken, field, keys) && pressAndWait(taken, field, QStringLiteral("Tab"));
}

// The line a field's text is typed in.
QLineEdit *lineOf(QWidget *field)
{
    if (auto *line = qobject_cast<QLineEdit *>(field))
        return line;
    return field->findChild<QLineEdit *>();
}

// Puts the cursor of `field` where `row` starts, as the operator does: a click of the
// mouse at a place, a double click, Home, or entering the field by Tab.
bool startRow(KeysTaken &taken, QWidget *field, const FaultRow &row)
{
    QLineEdit *line = lineOf(field);
    if (row.from == Start::ByTab || row.from == Start::Home) {
        field->setFocus(Qt::TabFocusReason);
        if (!QTest::qWaitFor([&] { return field->hasFocus(); }, 5000))
            return false;
        return row.from == Start::ByTab || pressAndWait(taken, field, QStringLiteral("Home"));
    }
    std::optional<QPoint> at;
    for (int x = 0; x < line->width() && !at; ++x)
        if (line->cursorPositionAt(QPoint(x, line->height() / 2)) == row.place)
            at = QPoint(x, line->height() / 2);
    if (!at)
        return false;
    const QPoint global = line->mapToGlobal(*at);
    const bool twice = row.from == Start::DoubleClick;
    if (!session->xdotool({ QStringLiteral("mousemove"), QString::number(global.x()),
            QString::number(global.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
            twice ? QStringLiteral("2") : QStringLiteral("1"), QStringLiteral("--delay"),
            QStringLiteral("50"), QStringLiteral("1") }))
        return false;
    // A picker may put the cursor of a click at the nearest part of its own: wherever the
    // click leaves it, a whole date typed is that date.
    const bool exact = QTest::qWaitFor(
        [&] {
            return field->hasFocus()
                && (twice ? line->hasSelectedText() : line->cursorPosition() == row.place);
        },
        qobject_cast<QLineEdit *>(field) ? 5000 : 1000);
    return exact || (!qobject_cast<QLineEdit *>(field) && field->hasFocus());
}

// `field` of the last row of `table`, read by sqlite3 from the library's file.
QString readBack(const QString &file, const QString &table, const QString &field)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"),
        { file,
            QStringLiteral("SELECT IFNULL(%1,'') FROM %2 ORDER BY rowid DESC LIMIT 1;")
                .arg(field, table) });
    if (!sqlite.waitForFinished(20000))
        return QStringLiteral("(sqlite3 did not end)");
    return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
}

// The mnemonic of a button's text ("确定(&Y)": "Y"), if it has one.
QString mnemonicOf(const QAbstractButton *button)
{
    const qsizetype at = button->text().indexOf(QLatin1Char('&'));
    return at >= 0 && at + 1 < button->text().size() ? button->text().mid(at + 1, 1).toLower()
                                                     : QString();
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
        int pickers = 0;
        walkWindows(m_registry, m_tree->state(), [&](const QString &key, QWidget *window) {
            const QList<QWidget *> fields = dateFields(window);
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
        });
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

    // The operator goes to another window in the middle of a record and comes back: the
    // field he was typing in has the keyboard again, in every window that edits records.
    void fieldKeepsTheKeyboardThroughAnotherWindow_data()
    {
        QTest::addColumn<QString>("key");
        if (!session->running())
            return;
        int windows = 0;
        walkWindows(m_registry, m_tree->state(), [&](const QString &key, QWidget *window) {
            if (anyEditing(window)) {
                QTest::newRow(qPrintable(key)) << key;
                ++windows;
            }
        });
        QVERIFY(windows > 10);
    }

    void fieldKeepsTheKeyboardThroughAnotherWindow()
    {
        QFETCH(QString, key);
        ScriptedInteraction ui;
        answerEverything(ui);
        const WalkedWindow walked = openForWalk(m_registry, key, m_tree->state(), session);
        QVERIFY(walked.window);
        QWidget *window = walked.window.get();
        QWidget *field = QApplication::focusWidget();
        QVERIFY(field && field != window && window->isAncestorOf(field));
        QVERIFY(session->hasKeyboard(field));
        QWidget other;
        other.setWindowTitle(QStringLiteral("another program"));
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitFor(
            [&] { return session->activeWindow() == other.winId() && other.isActiveWindow(); },
            20000));
        window->activateWindow();
        QVERIFY(QTest::qWaitFor(
            [&] { return session->activeWindow() == window->winId() && window->isActiveWindow(); },
            20000));
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QVERIFY(session->hasKeyboard(field));
    }

    // The faults once seen, rerun in every date line an edit window binds to its table.
    void faultRowsInDateLines_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("field");
        if (!session->running())
            return;
        int lines = 0;
        walkBoundFields(m_registry, m_tree->state(),
            [&](const QString &key, const QString &field, const Binding &binding) {
                auto *line = qobject_cast<QLineEdit *>(binding.editor);
                if (line && !line->isReadOnly() && isDateMask(line)) {
                    QTest::addRow("%s/%s", qPrintable(key), qPrintable(field)) << key << field;
                    ++lines;
                }
            });
        // 读者登记's 发证日期, 读者推荐's 预约时间, 期刊征订's 预订时间, 图书征订's 预订日期 ...
        QVERIFY(lines >= 4);
    }

    void faultRowsInDateLines()
    {
        QFETCH(QString, key);
        QFETCH(QString, field);
        LECTORA_REQUIRE_TOOLS("sqlite3");
        QSqlDatabase db = m_tree->db();
        ScriptedInteraction ui;
        for (int i = 0; i < 200; ++i)
            ui.answer(QMessageBox::Yes);
        seedReaderCodes(db);
        std::unique_ptr<QWidget> window(m_registry.create(key, m_tree->state(), nullptr));
        QVERIFY(window);
        const Binding binding = bindingOf(window.get(), field);
        QVERIFY(binding.controller);
        BrowseEditController *c = binding.controller;
        auto *line = qobject_cast<QLineEdit *>(binding.editor);
        const QHash<QString, QVariant> listValues = listValuesOf(window.get());
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitFor(
            [&] { return session->activeWindow() == window->winId() && window->isActiveWindow(); },
            20000));
        auto *confirm = window->findChild<QAbstractButton *>(QStringLiteral("Buttonyes"));
        const QString file = db.databaseName();
        KeysTaken taken;
        for (const FaultRow &row : faultRows()) {
            const QString name = QString::fromUtf8(row.name);
            seedRow(db, c->table(), field, row.start, listValues);
            QVERIFY2(openForEdit(window.get(), c), qPrintable(name));
            QTRY_COMPARE(line->text(), row.start);
            QVERIFY2(startRow(taken, line, row), qPrintable(name));
            QVERIFY(typeAndWait(taken, line, row.keys));
            if (row.tabFirst) {
                const QString shown = line->displayText();
                QVERIFY(pressAndWait(taken, line, QStringLiteral("Tab")));
                QTRY_VERIFY(!line->hasFocus());
                QCOMPARE(line->displayText(), shown);
            }
            const QString shown = line->displayText();
            ui.clear();
            // The window's own save: its key (where 确定 has one), or a click on it.
            if (!row.byClick && confirm && !mnemonicOf(confirm).isEmpty()) {
                QVERIFY(pressAndWait(
                    taken, window.get(), QStringLiteral("alt+") + mnemonicOf(confirm)));
            } else {
                QVERIFY(confirm);
                const QPoint centre = confirm->mapToGlobal(confirm->rect().center());
                QVERIFY(session->xdotool({ QStringLiteral("mousemove"), QString::number(centre.x()),
                    QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("1") }));
            }
            if (row.meant.isEmpty()) {
                // Refused with a message naming what is shown; the edit stays open.
                QTRY_VERIFY2_WITH_TIMEOUT(!ui.texts().isEmpty(), qPrintable(name), 20000);
                QVERIFY2(ui.texts().constFirst().contains(line->text()),
                    qPrintable(name + QLatin1String(": ") + ui.texts().join(QLatin1Char('|'))));
                QVERIFY(c->isEditing());
                QCOMPARE(line->displayText(), shown);
                QCOMPARE(readBack(file, c->table(), field), row.start);
                c->cancel();
                QTRY_VERIFY(!c->isEditing());
            } else {
                QTRY_VERIFY2_WITH_TIMEOUT(!c->isEditing(),
                    qPrintable(name + QLatin1String(": ") + ui.texts().join(QLatin1Char('|'))),
                    20000);
                QCOMPARE(readBack(file, c->table(), field), row.meant);
            }
        }
    }

    // The same rows in every date field of every window, pickers and lines, the line of a
    // window that saves its own fields included (图书注销's 注销日期, 回溯建库's 到馆日期):
    // left by Tab, the field shows what was typed and reads as the date meant, or refuses
    // naming what it shows.
    void faultRowsInEveryDateField_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("index");
        if (!session->running())
            return;
        int pickers = 0;
        walkWindows(m_registry, m_tree->state(), [&](const QString &key, QWidget *window) {
            const QList<QWidget *> fields = dateFields(window);
            for (int i = 0; i < fields.size(); ++i) {
                if (auto *picker = qobject_cast<QDateTimeEdit *>(fields.at(i))) {
                    // Every picker of the program types by the one rule.
                    QVERIFY2(qobject_cast<DatePicker *>(picker),
                        qPrintable(key + QLatin1Char('/') + picker->objectName()));
                    ++pickers;
                }
                QTest::addRow(
                    "%s/%s %d", qPrintable(key), qPrintable(fields.at(i)->objectName()), i)
                    << key << i;
            }
        });
        QVERIFY(pickers > 10);
    }

    void faultRowsInEveryDateField()
    {
        QFETCH(QString, key);
        QFETCH(int, index);
        ScriptedInteraction ui;
        answerEverything(ui);
        const WalkedWindow walked = openForWalk(m_registry, key, m_tree->state(), session);
        QVERIFY(walked.window);
        QWidget *field = dateFields(walked.window.get()).value(index);
        QVERIFY(field);
        auto *picker = qobject_cast<DatePicker *>(field);
        auto *line = qobject_cast<QLineEdit *>(field);
        QVERIFY(picker || line);
        KeysTaken taken;
        for (const FaultRow &row : faultRows()) {
            const QString name = QString::fromUtf8(row.name);
            field->clearFocus();
            if (picker)
                picker->setDate(QDate::fromString(row.start, Qt::ISODate));
            else
                line->setText(row.start);
            QVERIFY2(startRow(taken, field, row), qPrintable(name));
            QVERIFY(typeAndWait(taken, field, row.keys));
            const QString shown = lineOf(field)->displayText();
            QVERIFY(pressAndWait(taken, field, QStringLiteral("Tab")));
            QCOMPARE(lineOf(field)->displayText(), shown);
            std::optional<QDate> read;
            if (picker) {
                try {
                    read = committedDate(picker);
                } catch (const OperatorError &refusal) {
                    QVERIFY(refusal.text().contains(shown));
                }
            } else if (const std::optional<QVariant> stored = storedDate(line->text())) {
                read = QDate::fromString(stored->toString(), Qt::ISODate);
            }
            QVERIFY2((read ? read->toString(Qt::ISODate) : QString()) == row.meant,
                qPrintable(name + QLatin1String(": ") + shown));
        }
    }

    // The working date of the login, its text selected as the dialog shows it or entered by
    // Tab, takes each way of writing the date as that date; what follows it (the status
    // bar, every due date and fine) is dated by it. What is no date is refused at 确认,
    // naming what the picker shows; the login takes no other date for it (never the year
    // 2715 for "27-1-5").
    void loginDateIsTheDateTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<bool>("isDate");
        for (const QString &typed : kTypedForms) {
            QTest::addRow("%s, Tab", qPrintable(typed)) << typed << false << true;
            QTest::addRow("%s, its text selected", qPrintable(typed)) << typed << true << true;
        }
        for (const char *typed : { "27-1-5", "2027-02-30", "2027-13-01", "2027-04-31" })
            QTest::addRow("%s, Tab", typed) << QString::fromLatin1(typed) << false << false;
    }

    void loginDateIsTheDateTyped()
    {
        QFETCH(QString, typed);
        QFETCH(bool, selectAll);
        QFETCH(bool, isDate);
        LECTORA_REQUIRE_X_SESSION(*session);
        TestTree tree;
        tree.openAsSuperUser();
        tree.data().closeDatabases();
        const QDate workDate = tree.state().WorkDate;
        ScriptedInteraction ui;
        LoginDialog dialog(tree.state(), tree.data(), tree.programDir());
        dialog.show();
        QVERIFY(QTest::qWaitFor([&] { return session->activeWindow() == dialog.winId(); }, 20000));
        dialog.editDate->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(dialog.editDate->hasFocus());
        if (selectAll)
            dialog.editDate->selectAll();
        QVERIFY(typeKeys(dialog.editDate, typed));
        if (isDate) {
            QTRY_COMPARE(heldDate(dialog.editDate), kTyped);
            return;
        }
        auto *picker = qobject_cast<DatePicker *>(dialog.editDate);
        QVERIFY(picker);
        QTRY_VERIFY(!dialog.editDate->hasFocus());
        const QString shown = picker->shownText();
        QVERIFY(!picker->shownDate());
        dialog.BitBtnok->click();
        QCOMPARE(ui.texts(), QStringList { QStringLiteral("日期不是有效日期：") + shown });
        QCOMPARE(picker->shownText(), shown);
        QCOMPARE(tree.state().WorkDate, workDate);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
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
