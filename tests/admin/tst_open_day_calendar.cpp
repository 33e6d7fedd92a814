/*
 * Tests the open-day calendar window and how it stores marks. Selecting day cells and pressing OK
 * toggles a " ." mark on those days in the month's single TSG_KGRL row, and OpenDayCalendar and
 * CountOpenDays read that row back. The selectDays helper drives the grid selection and storedRow
 * reads the stored columns straight from the table. Each test builds a fresh TestTree opened as
 * super user and a ScriptedInteraction, so ui.texts() lists every message the window showed.
 */
#include "admin/open_day_calendar.h"
#include "admin/open_day_calendar_window.h"
#include "circulation/overdue_days.h"
#include "platform/sql_query.h"
#include "test_tree.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

namespace {
// Selects the cells of days `from` to `to` of the shown month (one week row).
void selectDays(OpenDayCalendarWindow &window, int from, int to)
{
    // Clearing first means only the new range is toggled; leftover cells from an earlier selection
    // would otherwise be toggled again by OK.
    window.StringGridCalendar->clearSelection();
    // cellOfDay's row is one past the grid row, hence the r - 1 below. The range is a rectangle,
    // so both days must sit in one week row or days outside from..to get selected too.
    const auto [r1, c1] = window.cellOfDay(from);
    const auto [r2, c2] = window.cellOfDay(to);
    window.StringGridCalendar->setRangeSelected(
        QTableWidgetSelectionRange(r1 - 1, c1, r2 - 1, c2), true);
}

// Returns the 31 cells D01..D31 of the row for a year and a zero-padded month such as "03". It
// returns an empty list when no row exists, and a null column reads as "<null>" so days past the
// month's end stand apart from empty text.
QStringList storedRow(QSqlDatabase db, const QString &year, const QString &month)
{
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT * FROM TSG_KGRL WHERE TYEAR = ? AND TMONTH = ?"), { year, month });
    QStringList cells;
    if (!q.next())
        return cells;
    // All 31 columns are read for every month, so shorter months show their trailing nulls.
    for (int d = 1; d <= 31; ++d) {
        const QVariant v = q.value(QStringLiteral("D%1").arg(d, 2, 10, QLatin1Char('0')));
        cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
    }
    return cells;
}
} // namespace

class TestOpenDayCalendar : public QObject
{
    Q_OBJECT

private slots:
    // March 2026 opens on year 2026 and combo index 2, because the month combo is zero-based. Day
    // 1 falls on a Sunday in the top-left cell, which the grid shows right-aligned to two
    // characters (" 1").
    void confirmTogglesTheSelectedDays()
    {
        TestTree tree;
        tree.openAsSuperUser();
        QSqlDatabase db = tree.db();
        ScriptedInteraction ui;
        OpenDayCalendarWindow window(db, QDate(2026, 3, 10));
        QCOMPARE(window.EditYear->text(), QStringLiteral("2026"));
        QCOMPARE(window.ComboBoxMonth->currentIndex(), 2);
        QCOMPARE(window.StringGridCalendar->item(0, 0)->text(), QStringLiteral(" 1")); // a Sunday

        selectDays(window, 3, 5);
        window.BitBtnOk->click();
        QStringList expected;
        for (int d = 1; d <= 31; ++d)
            expected << QString::number(d) + (d >= 3 && d <= 5 ? QStringLiteral(" .") : QString());
        QCOMPARE(storedRow(db, QStringLiteral("2026"), QStringLiteral("03")), expected);
        QCOMPARE(window.StringGridCalendar->item(0, 2)->text(), QStringLiteral(" 3 ."));

        // The overdue-day count reads exactly these marks.
        OpenDayCalendar calendar(db);
        // Both ends of the range count: 3..5 gives 3, and starting at the 4th leaves days 4 and 5,
        // which gives 2.
        QCOMPARE(CountOpenDays(calendar, QDate(2026, 3, 1), QDate(2026, 3, 31)), 3);
        QCOMPARE(CountOpenDays(calendar, QDate(2026, 3, 4), QDate(2026, 3, 31)), 2);
        QVERIFY(CalendarCoversRange(calendar, QDate(2026, 3, 1), QDate(2026, 3, 31)));

        // The same selection again closes them; only one row per month.
        window.BitBtnOk->click();
        // The second OK toggles the same three days back off, and the count of 1 shows the month's
        // row was updated rather than a new one inserted.
        QCOMPARE(CountOpenDays(OpenDayCalendar(db), QDate(2026, 3, 1), QDate(2026, 3, 31)), 0);
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM TSG_KGRL")).toInt(), 1);
        QCOMPARE(ui.texts(), QStringList());
    }

    // Leaving January for June and coming back reloads the grid from the stored row, so the mark
    // on the 6th shows again and its left neighbour stays unmarked.
    void anotherMonthAndBackShowsTheMarks()
    {
        TestTree tree;
        tree.openAsSuperUser();
        ScriptedInteraction ui;
        OpenDayCalendarWindow window(tree.db(), QDate(2026, 3, 10));
        window.ComboBoxMonth->setCurrentIndex(0);
        QCOMPARE(window.shownMonth(), 1);
        selectDays(window, 6, 6);
        window.BitBtnOk->click();
        window.ComboBoxMonth->setCurrentIndex(5);
        window.ComboBoxMonth->setCurrentIndex(0);
        const auto [row, column] = window.cellOfDay(6);
        QCOMPARE(window.StringGridCalendar->item(row - 1, column)->text(), QStringLiteral(" 6 ."));
        QVERIFY(!window.StringGridCalendar->item(row - 1, column - 1)
                     ->text()
                     .contains(QLatin1Char('.')));
    }

    // Typing 2028 over the year re-lays February for a leap year. Exactly 29 grid cells get items,
    // and the stored row keeps D30 and D31 null.
    void leapFebruaryAndATypedYear()
    {
        TestTree tree;
        tree.openAsSuperUser();
        QSqlDatabase db = tree.db();
        ScriptedInteraction ui;
        OpenDayCalendarWindow window(db, QDate(2026, 2, 1));
        window.EditYear->selectAll();
        QTest::keyClicks(window.EditYear, QStringLiteral("2028"));
        QCOMPARE(window.shownYear(), 2028);
        int shown = 0;
        for (int r = 0; r < window.StringGridCalendar->rowCount(); ++r)
            for (int c = 0; c < 7; ++c)
                shown += window.StringGridCalendar->item(r, c) ? 1 : 0;
        QCOMPARE(shown, 29);

        selectDays(window, 29, 29);
        window.BitBtnOk->click();
        const QStringList row = storedRow(db, QStringLiteral("2028"), QStringLiteral("02"));
        QCOMPARE(row.size(), 31);
        QCOMPARE(row.at(28), QStringLiteral("29 ."));
        QCOMPARE(row.at(29), QStringLiteral("<null>"));
        QCOMPARE(row.at(30), QStringLiteral("<null>"));
        // The window opened on February 2026 but stored nothing for it, because only the typed
        // year got a row.
        QVERIFY(storedRow(db, QStringLiteral("2026"), QStringLiteral("02")).isEmpty());

        window.UpDownYearDown->click();
        QCOMPARE(window.EditYear->text(), QStringLiteral("2027"));
    }

    // A year box that says another year than the month shown ("a2b", "1e3", two digits)
    // is refused on 确定 with the typed-value message: no marks are stored under a year the
    // operator did not see.
    void typedYearThatIsNotShownIsRefused_data()
    {
        // Each value leaves text in the box that does not parse as the shown year. The empty row
        // is typed as a Backspace over the selected text.
        QTest::addColumn<QString>("typed");
        QTest::newRow("letters around a digit") << "a2b";
        QTest::newRow("an exponent") << "1e3";
        QTest::newRow("two digits of a year") << "13";
        QTest::newRow("empty") << "";
    }
    void typedYearThatIsNotShownIsRefused()
    {
        QFETCH(QString, typed);
        TestTree tree;
        tree.openAsSuperUser();
        QSqlDatabase db = tree.db();
        ScriptedInteraction ui;
        OpenDayCalendarWindow window(db, QDate(2026, 3, 10));
        window.EditYear->selectAll();
        if (typed.isEmpty())
            QTest::keyClick(window.EditYear, Qt::Key_Backspace);
        else
            QTest::keyClicks(window.EditYear, typed);
        QCOMPARE(window.EditYear->text(), typed);
        // The shown year stays 2026 whatever the box says, which is why OK must refuse instead of
        // storing under it.
        QCOMPARE(window.shownYear(), 2026);
        selectDays(window, 3, 5);
        window.BitBtnOk->click();
        QCOMPARE(ui.texts(), QStringList { QStringLiteral("年度不是有效数字：") + typed });
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM TSG_KGRL")).toInt(), 0);
        // The refusal leaves the operator's typed text in the box rather than resetting it.
        QCOMPARE(window.EditYear->text(), typed);
    }
};

QTEST_MAIN(TestOpenDayCalendar)
#include "tst_open_day_calendar.moc"
