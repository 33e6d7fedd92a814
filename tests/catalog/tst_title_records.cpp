#include "catalog/catalogue_edit_panel.h"
#include "catalog/cataloguing.h"
#include "catalog/cataloguing_window.h"
#include "catalog/retro_conversion_window.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"

#include "copies_script.h"
#include "table_rows.h"
#include "test_tree.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

using namespace lectora;
using namespace lectora::test;

// The book cataloguing window and the retrospective conversion save and cancel their
// records through one flow: each in its own tables, with one call number.

namespace {

const QString kCatalogue = QStringLiteral("图书编目");
const QString kStaged = QStringLiteral("回溯建库");

TitleTables tablesOf(const QString &window)
{
    return window == kCatalogue ? TitleTables::catalogue() : TitleTables::staged();
}

QString padded(int n)
{
    return QString::number(n).rightJustified(15, u'0');
}

} // namespace

class TestTitleRecords : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<TestTree> m_tree;
    std::unique_ptr<ScriptedInteraction> m_ui;
    std::unique_ptr<TitleRecordWindow> m_window;

    QSqlDatabase db() const { return m_tree->db(); }
    AppState &state() { return m_tree->state(); }

    TitleRecordWindow *openWindow(const QString &window)
    {
        if (window == kCatalogue)
            m_window = std::make_unique<CataloguingWindow>(state(), db(), *m_clock);
        else
            m_window = std::make_unique<RetroConversionWindow>(state(), db());
        m_window->show();
        m_window->activateWindow();
        if (!QTest::qWaitForWindowActive(m_window.get()))
            qWarning("window not active");
        return m_window.get();
    }

    // Every row either window writes, to show what a step left alone.
    QStringList holdings()
    {
        QStringList all;
        for (const char *sql :
            { "SELECT SJHRK, TITLE, FLH, PJH, SSH, FBS FROM TSG_TSGC ORDER BY Mey",
                "SELECT SJHRK, TITLE, FLH, PJH, SSH, FBS FROM TSG_SMYB ORDER BY Mey",
                "SELECT SJHRK, XH, TXMBH FROM TSG_TXM ORDER BY Mey",
                "SELECT SJHRK, XH, TXMBH FROM TSG_YBTXM ORDER BY Mey",
                "SELECT SJHRK, XH, TXMBH FROM TSG_TXMCK ORDER BY Mey",
                "SELECT FLH, XH, ZCBZ FROM TSG_ZCHK ORDER BY Mey" })
            all << tableRows(db(), QString::fromLatin1(sql)) << QStringLiteral("--");
        return all;
    }

private slots:
    void init()
    {
        m_clock = std::make_unique<FixedClock>(QDateTime({ 2026, 12, 14 }, { 9, 30 }, Qt::UTC));
        Clock::install(m_clock.get());
        m_tree = std::make_unique<TestTree>();
        m_tree->openAsSuperUser();
        state().WorkDate = QDate(2026, 12, 14);
        state().ShelfNoMode = QStringLiteral("1");
        m_ui = std::make_unique<ScriptedInteraction>();
        for (const char *table :
            { "TSG_TSGC", "TSG_TXM", "TSG_TXMCK", "TSG_SMYB", "TSG_YBTXM", "TSG_ZCHK" })
            execSql(db(), QStringLiteral("DELETE FROM ") + QLatin1String(table));
    }
    void cleanup()
    {
        if (m_window && m_window->isEditing())
            m_window->cancel();
        m_window.reset();
        m_ui.reset();
        m_tree.reset();
        Clock::install(nullptr);
        m_clock.reset();
    }

    // The call number is class number "/" shelf number, and "/" volume for a volume; a
    // record without a shelf number keeps the call number it has (none for a new one). A
    // record is first saved with `firstShelf` under TP311 when that is given, then edited.
    void callNumber_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("classNumber");
        QTest::addColumn<QString>("firstShelf");
        QTest::addColumn<QString>("shelf");
        QTest::addColumn<QString>("volume");
        QTest::addColumn<QString>("expected"); // SSH as stored ("-" none), or "(no row)"
        QTest::addColumn<QString>("refusal");

        struct Case
        {
            const char *name;
            const char *classNumber;
            const char *firstShelf;
            const char *shelf;
            const char *volume;
            const char *expected;
            const char *refusal;
        };
        const Case cases[] = {
            { "class and shelf", "TP311", "", "12", "", "TP311/12", "" },
            { "class, shelf and volume", "TP311", "", "12", "2", "TP311/12/2", "" },
            { "shelf with a part after its dash", "TP311", "", "12-2", "", "TP311/12-2", "" },
            { "blanks around the parts", "TP311 ", "", " 12 ", " 2 ", "TP311/12/2", "" },
            { "new, empty shelf", "TP311", "", "", "", "-", "" },
            { "new, volume without shelf", "TP311", "", "", "2", "-", "" },
            { "new, blank shelf", "TP311", "", "  ", "", "-", "" },
            { "shelf emptied keeps the call number", "TP311", "5", "", "", "TP311/5", "" },
            { "volume without shelf keeps the call number", "TP311", "5", "", "3", "TP311/5", "" },
            { "class changed", "TP312", "5", "5", "", "TP312/5", "" },
            { "volume added", "TP311", "5", "5", "1", "TP311/5/1", "" },
            { "empty class", "", "", "12", "", "(no row)", "分类号不能为空!" },
            { "blank class", "  ", "", "12", "", "(no row)", "分类号不能为空!" },
            { "class edited empty keeps the record", "", "5", "12", "", "TP311/5",
                "分类号不能为空!" },
        };
        for (const QString &window : { kCatalogue, kStaged })
            for (const Case &c : cases)
                QTest::addRow("%s: %s", qPrintable(window), c.name)
                    << window << QString::fromUtf8(c.classNumber) << QString::fromUtf8(c.firstShelf)
                    << QString::fromUtf8(c.shelf) << QString::fromUtf8(c.volume)
                    << QString::fromUtf8(c.expected) << QString::fromUtf8(c.refusal);
    }
    void callNumber()
    {
        QFETCH(QString, window);
        QFETCH(QString, classNumber);
        QFETCH(QString, firstShelf);
        QFETCH(QString, shelf);
        QFETCH(QString, volume);
        QFETCH(QString, expected);
        QFETCH(QString, refusal);
        const TitleTables tables = tablesOf(window);

        CatalogueRecord record = newTitleRecord(state(), {}, false);
        record.insert("TITLE", QStringLiteral("数据结构"));
        record.insert("FBS", 1);
        std::optional<ShelfRegistration> before;
        if (!firstShelf.isEmpty()) {
            record.insert("FLH", QStringLiteral("TP311"));
            record.insert("PJH", firstShelf);
            const CatalogueSaveOutcome first
                = saveTitleRecord(db(), state(), tables, { record, {}, false, true });
            QCOMPARE(first.status, CatalogueSaveOutcome::Status::Saved);
            record = first.record;
            before = shelfRegistrationOf(state(), record);
        }
        record.insert("FLH", classNumber);
        record.insert("PJH", shelf);
        record.insert("JS", volume);
        const CatalogueSaveOutcome outcome = saveTitleRecord(
            db(), state(), tables, { record, before, false, firstShelf.isEmpty() });
        QCOMPARE(outcome.status,
            refusal.isEmpty() ? CatalogueSaveOutcome::Status::Saved
                              : CatalogueSaveOutcome::Status::Refused);
        QCOMPARE(outcome.message, refusal);
        const QStringList stored = tableRows(db(),
            QStringLiteral("SELECT IFNULL(SSH, '-') FROM %1 WHERE SJHRK = ?").arg(tables.records),
            { record.value("SJHRK") });
        QCOMPARE(stored,
            expected == QLatin1String("(no row)") ? QStringList {} : QStringList { expected });
    }

    // Only a catalogued title holds its shelf number in the register, so only there a
    // shelf number that is no whole number is refused; a staged record keeps it as typed.
    void onlyTheCatalogueRegistersShelfNumbers()
    {
        for (const QString &window : { kCatalogue, kStaged }) {
            CatalogueRecord record = newTitleRecord(state(), {}, false);
            record.insert("TITLE", QStringLiteral("数据结构"));
            record.insert("FBS", 1);
            record.insert("FLH", QStringLiteral("TP311"));
            record.insert("PJH", QStringLiteral("3a"));
            const QStringList before = holdings();
            const CatalogueSaveOutcome outcome
                = saveTitleRecord(db(), state(), tablesOf(window), { record, {}, false, true });
            if (window == kCatalogue) {
                QCOMPARE(outcome.status, CatalogueSaveOutcome::Status::Refused);
                QCOMPARE(outcome.message, QStringLiteral("排架号“3a”不是整数，不能登记种次号！"));
                QCOMPARE(holdings(), before);
            } else {
                QCOMPARE(outcome.status, CatalogueSaveOutcome::Status::Saved);
                QCOMPARE(tableRows(db(), "SELECT PJH, SSH FROM TSG_SMYB"),
                    QStringList { "3a|TP311/3a" });
                QCOMPARE(tableRows(db(), "SELECT * FROM TSG_ZCHK"), QStringList {});
            }
        }
    }

    // A transferred record shares its key with its catalogue title. Cancelling the one's
    // unsaved copies, or deleting the catalogue title, frees only its own numbers: those
    // the other kind's copies hold stay registered, so they are never given twice.
    void numbersTheOtherKindHoldsStayRegistered_data()
    {
        QTest::addColumn<QString>("acting");
        QTest::newRow("回溯建库 cancels its new record") << kStaged;
        QTest::newRow("图书编目 cancels its new record") << kCatalogue;
        QTest::newRow("图书编目 deletes its title") << QStringLiteral("delete");
    }
    void numbersTheOtherKindHoldsStayRegistered()
    {
        QFETCH(QString, acting);
        const QString key = QStringLiteral("K1");
        const bool catalogueActs = acting != kStaged;
        const QString own = padded(1);
        const QString other = padded(2);
        execSql(db(), "INSERT INTO TSG_TXM (SJHRK, XH, TXMBH, JCYES) VALUES (?, 1, ?, 0)",
            { key, catalogueActs ? own : other });
        execSql(db(), "INSERT INTO TSG_YBTXM (SJHRK, XH, TXMBH) VALUES (?, 1, ?)",
            { key, catalogueActs ? other : own });
        execSql(db(), "INSERT INTO TSG_TXMCK (SJHRK, XH, TXMBH) VALUES (?, 1, ?), (?, 1, ?)",
            { key, own, key, other });
        // The other kind's record is stored; the acting one only when it is deleted.
        const QString stored
            = catalogueActs ? QStringLiteral("TSG_SMYB") : QStringLiteral("TSG_TSGC");
        execSql(db(),
            QStringLiteral(
                "INSERT INTO %1 (SJHRK, TITLE, FLH, FBS) VALUES (?, '数据结构', 'TP311', 1)")
                .arg(stored),
            { key });
        if (acting == QLatin1String("delete")) {
            execSql(db(),
                "INSERT INTO TSG_TSGC (SJHRK, TITLE, FLH, FBS) VALUES (?, '数据结构', 'TP311', 1)",
                { key });
            QCOMPARE(deleteCatalogueRecord(db(), state(), key).status,
                DeleteTitleOutcome::Status::Deleted);
        } else {
            discardUnsavedTitle(db(), tablesOf(acting), key);
        }
        QCOMPARE(tableRows(db(), "SELECT SJHRK, TXMBH FROM TSG_TXMCK"),
            QStringList { key + u'|' + other });
    }

    // Through each window: a new record with two copies saved; a second new record with a
    // copy cancelled, which takes its copy and number away and leaves the first as it was;
    // the first edited, given a third copy and cancelled, which keeps the copy but not the
    // edit; then edited into another class and saved, which moves its shelf number in the
    // register (the catalogue's only). Both windows leave the same rows, each in its own
    // tables.
    void saveAndCancelAlike_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("registered");
        QTest::addColumn<QStringList>("registeredAfterEdit");
        QTest::newRow("图书编目") << kCatalogue << QStringList { "I242.4|7|1" }
                                  << QStringList { "I242.5|1|1" };
        QTest::newRow("回溯建库") << kStaged << QStringList {} << QStringList {};
    }
    void saveAndCancelAlike()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, registered);
        QFETCH(QStringList, registeredAfterEdit);
        const TitleTables tables = tablesOf(window);
        const TitleTables other = tablesOf(window == kCatalogue ? kStaged : kCatalogue);
        const QString titleSql
            = QStringLiteral("SELECT TITLE, FLH, PJH, IFNULL(SSH, '-'), FBS, BMR FROM %1")
                  .arg(tables.records);
        const QString copiesSql
            = QStringLiteral("SELECT SJHRK, XH, TXMBH FROM %1 ORDER BY Mey").arg(tables.copies);
        const QString numbersSql
            = QStringLiteral("SELECT SJHRK, XH, TXMBH FROM TSG_TXMCK ORDER BY Mey");

        TitleRecordWindow *w = openWindow(window);
        w->add();
        QVERIFY(w->isEditing());
        CatalogueEditPanel *panel = w->Panel3;
        panel->setText("TITLE", QStringLiteral("红楼梦"));
        panel->setText("FLH", QStringLiteral("I242.4"));
        panel->setText("PJH", QStringLiteral("7"));
        scriptCopies(*m_ui, QStringLiteral("101-102"));
        w->editCopies();
        QCOMPARE(panel->text("FBS"), QStringLiteral("2"));
        QVERIFY(w->save());
        QVERIFY(!w->isEditing());
        const QString key = w->currentKey();
        QVERIFY(key.startsWith(QStringLiteral("RK")));

        QCOMPARE(
            tableRows(db(), titleSql), QStringList { "红楼梦|I242.4|7|I242.4/7|2|系统管理员" });
        const QStringList copies { key + "|1|" + padded(101), key + "|2|" + padded(102) };
        QCOMPARE(tableRows(db(), copiesSql), copies);
        QCOMPARE(tableRows(db(), numbersSql), copies);
        QCOMPARE(tableRows(db(), "SELECT FLH, XH, ZCBZ FROM TSG_ZCHK"), registered);
        QCOMPARE(
            tableRows(db(), QStringLiteral("SELECT * FROM %1").arg(other.records)), QStringList {});
        QCOMPARE(
            tableRows(db(), QStringLiteral("SELECT * FROM %1").arg(other.copies)), QStringList {});
        // Nothing is left noted as the copies of a record never saved.
        QCOMPARE(removeCopiesOfUnsavedTitles(db(), tables.kind).titles, QStringList {});
        const QStringList saved = holdings();

        // A new record cancelled after its copy was written: the copy and its number go.
        w->add();
        panel->setText("TITLE", QStringLiteral("石头记"));
        panel->setText("FLH", QStringLiteral("I242.4"));
        const QString cancelledKey = panel->record().value("SJHRK").toString();
        scriptCopies(*m_ui, QStringLiteral("103"));
        w->editCopies();
        QCOMPARE(tableRows(db(), copiesSql).last(), cancelledKey + "|1|" + padded(103));
        QCOMPARE(tableRows(db(), numbersSql).last(), cancelledKey + "|1|" + padded(103));
        w->cancel();
        QVERIFY(!w->isEditing());
        QCOMPARE(holdings(), saved);
        QCOMPARE(removeCopiesOfUnsavedTitles(db(), tables.kind).titles, QStringList {});

        // A stored record's edit cancelled: a copy added meanwhile stays, the edit does not.
        QVERIFY(w->moveToKey(key));
        w->edit();
        QVERIFY(w->isEditing());
        panel->setText("TITLE", QStringLiteral("改了"));
        scriptCopies(*m_ui, QStringLiteral("104"));
        w->editCopies();
        w->cancel();
        QVERIFY(!w->isEditing());
        QCOMPARE(tableRows(db(), QStringLiteral("SELECT TITLE, FBS FROM %1").arg(tables.records)),
            QStringList { "红楼梦|3" });
        const QStringList three = copies + QStringList { key + "|3|" + padded(104) };
        QCOMPARE(tableRows(db(), copiesSql), three);
        QCOMPARE(tableRows(db(), numbersSql), three);

        w->edit();
        panel->setText("FLH", QStringLiteral("I242.5"));
        panel->setText("PJH", QStringLiteral("1"));
        QVERIFY(w->save());
        QCOMPARE(
            tableRows(db(), titleSql), QStringList { "红楼梦|I242.5|1|I242.5/1|3|系统管理员" });
        QCOMPARE(tableRows(db(), "SELECT FLH, XH, ZCBZ FROM TSG_ZCHK"), registeredAfterEdit);
        QCOMPARE(tableRows(db(), copiesSql), three);
        QVERIFY(m_ui->texts().isEmpty());
    }
};

QTEST_MAIN(TestTitleRecords)
#include "tst_title_records.moc"
