/*
 * Checks that database failures reach the operator as Chinese sentences chosen by the kind of
 * failure, naming the table, fields or file, while the engine's English wording stays available
 * through engineText. One test runs bad statements on a fresh SQLite file and compares each thrown
 * DbError's engine code and text. Another opens a file of filler bytes and expects it to be named
 * as damaged. The last saves through an edit window frame over a throwaway table and checks the
 * one message the scripted interaction records. initTestCase runs first, because englishIn only
 * proves something when the engine itself speaks English.
 */
#include "operator_text.h"
#include "platform/database_connection.h"
#include "platform/database_error.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/browse_edit_controller.h"
#include "shell/edit_window_frame.h"
#include "shell/feature_window.h"
#include "test_tree.h"

#include <QFile>
#include <QFormLayout>
#include <QLineEdit>
#include <QPointer>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

class TestFailureReasons : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void engineFailureIsToldInChinese_data();
    void engineFailureIsToldInChinese();
    void damagedFileIsNamed();
    void gridWriteRefusedByTheEngineSaysWhy_data();
    void gridWriteRefusedByTheEngineSaysWhy();
};

// The engine's own texts are English: the reasons must not be taken from them.
void TestFailureReasons::initTestCase()
{
    QVERIFY(systemTextsAreEnglish());
}

void TestFailureReasons::engineFailureIsToldInChinese_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("told");
    // The setup row ('A1', 2, '甲') already holds CODE A1, so only the primary key clashes here.
    QTest::newRow("key taken") << "INSERT INTO BOOKS (CODE, PART, NAME) VALUES ('A1', 1, '甲')"
                               << EngineError::KeyViolation
                               << "键值重复：数据表“BOOKS”中已有“CODE”相同的记录。";
    // CODE B1 is new, but NAME 甲 with PART 2 repeats the setup row, so only the two-field unique
    // key is broken and both of its fields are named.
    QTest::newRow("two-field key taken")
        << "INSERT INTO BOOKS (CODE, PART, NAME) VALUES ('B1', 2, '甲')"
        << EngineError::KeyViolation << "键值重复：数据表“BOOKS”中已有“NAME”、“PART”相同的记录。";
    QTest::newRow("required field")
        << "INSERT INTO BOOKS (CODE, PART) VALUES ('C1', 3)" << EngineError::RequiredField
        << "必填字段没有填：数据表“BOOKS”的“NAME”不能为空。";
    // PART -1 fails the CHECK rule, which the text does not tie to any field.
    QTest::newRow("another rule") << "INSERT INTO BOOKS (CODE, PART, NAME) VALUES ('D1', -1, '乙')"
                                  << EngineError::General << "数据不合数据表的规则，未能写入。";
    QTest::newRow("missing table")
        << "SELECT * FROM LOANS" << EngineError::NotFound << "数据库中没有数据表“LOANS”。";
    QTest::newRow("missing field")
        << "SELECT TITLE FROM BOOKS" << EngineError::General << "数据表中没有字段“TITLE”。";
    QTest::newRow("held by another")
        << "INSERT INTO BOOKS (CODE, PART, NAME) VALUES ('E1', 4, '丙')" << EngineError::Locked
        << "数据库正被其他程序或操作占用，请稍后再做。";
    // A plain syntax error has no kind of its own, so the text falls back to the engine's error
    // number, here SQLite's generic 1.
    QTest::newRow("any other") << "SELECT FROM BOOKS" << EngineError::General
                               << "数据库出错（错误号 1）。";
}

// A failure the engine reports in its own words is told by its kind, naming the table and
// the fields; the engine's words are kept for the maintainer only.
void TestFailureReasons::engineFailureIsToldInChinese()
{
    QFETCH(QString, statement);
    QFETCH(int, code);
    QFETCH(QString, told);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("library.sqlite"));
    QSqlDatabase db = openDatabaseFile(QStringLiteral("reasons"), file, true);
    const auto closed = qScopeGuard([] { closeDatabase(QStringLiteral("reasons")); });
    execSql(db,
        QStringLiteral("CREATE TABLE BOOKS (CODE TEXT PRIMARY KEY, PART INTEGER CHECK (PART >= 0), "
                       "NAME TEXT NOT NULL, UNIQUE (NAME, PART))"));
    execSql(db, QStringLiteral("INSERT INTO BOOKS (CODE, PART, NAME) VALUES ('A1', 2, '甲')"));
    // Another program holds the library for writing, and will not let go.
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("o"));
    const auto otherClosed = qScopeGuard([&] {
        // The QSqlDatabase copy is dropped before removeDatabase, so Qt does not report the
        // connection as still in use.
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("o"));
    });
    if (code == EngineError::Locked) {
        other.setDatabaseName(file);
        QVERIFY(other.open());
        // BEGIN IMMEDIATE takes the write lock and holds it until the guard closes the connection.
        // A busy timeout of zero makes db fail at once instead of waiting for the lock.
        execSql(other, QStringLiteral("BEGIN IMMEDIATE"));
        execSql(db, QStringLiteral("PRAGMA busy_timeout = 0"));
    }
    try {
        execSql(db, statement);
        // Reached only when execSql returns without throwing.
        QFAIL("the engine took the statement");
    } catch (const DbError &error) {
        QCOMPARE(error.engineCode(), code);
        QCOMPARE(error.text(), told);
        // Besides the listed table and field names, the told text must carry no English. The
        // engine's own text must still carry some, which shows it is kept apart from the told
        // text.
        QCOMPARE(englishIn(error.text(), { "BOOKS", "CODE", "NAME", "PART", "LOANS", "TITLE" }),
            QString());
        QVERIFY(!englishIn(error.engineText()).isEmpty());
    }
}

// A damaged library is named: the operator knows which file to restore.
void TestFailureReasons::damagedFileIsNamed()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("library.sqlite"));
    QFile damaged(file);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // Filler bytes with no SQLite header, so the engine cannot read the file as a database.
    damaged.write(QByteArray(4096, '\xA5'));
    damaged.close();
    const auto closed = qScopeGuard([] { closeDatabase(QStringLiteral("reasons")); });
    try {
        // Opening and the first read are both inside the try, so the DbError may come from either
        // step.
        QSqlDatabase db = openDatabaseFile(QStringLiteral("reasons"), file, false);
        execSql(db, QStringLiteral("SELECT * FROM sqlite_master"));
        QFAIL("a damaged file was read");
    } catch (const DbError &error) {
        QCOMPARE(error.engineCode(), EngineError::Corrupt);
        QCOMPARE(error.text(),
            QStringLiteral("数据库文件“%1”已损坏，或不是本系统的数据库文件。").arg(file));
        QCOMPARE(englishIn(error.text(), { file }), QString());
    }
}

void TestFailureReasons::gridWriteRefusedByTheEngineSaysWhy_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("told");
    QTest::newRow("key taken") << "01"
                               << "十六开"
                               << "键值重复：数据表“TSG_SIZES”中已有“DM”相同的记录。";
    QTest::newRow("required field")
        << "02" << QString() << "必填字段没有填：数据表“TSG_SIZES”的“MC”不能为空。";
}

// A window without words of its own for an engine's refusal tells the engine's reason: in
// Chinese, naming the table and the field, never the engine's English.
void TestFailureReasons::gridWriteRefusedByTheEngineSaysWhy()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, told);
    TestTree tree;
    tree.openAsSuperUser();
    ScriptedInteraction ui;
    QSqlDatabase db = tree.db();
    // A throwaway table with a unique DM and a required MC, seeded with the row '01'. The first
    // data row collides on DM, and the second leaves MC empty.
    execSql(db,
        QStringLiteral("CREATE TABLE TSG_SIZES (Mey INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "DM TEXT UNIQUE, MC TEXT NOT NULL)"));
    execSql(db, QStringLiteral("INSERT INTO TSG_SIZES (DM, MC) VALUES ('01', '十六开')"));
    // The QPointer lets the guard's delete do nothing if the window is already gone.
    QPointer<FeatureWindow> window
        = new FeatureWindow(QStringLiteral("Formsizes"), QStringLiteral("开本"));
    const auto freed = qScopeGuard([&] { delete window; });
    EditWindowFrame frame(window, db, tree.state(), QStringLiteral("TSG_SIZES"), {}, {});
    QFormLayout *form = frame.addFormPanel(QStringLiteral("Panel1"));
    auto *dm = new QLineEdit(form->parentWidget());
    auto *mc = new QLineEdit(form->parentWidget());
    form->addRow(QStringLiteral("代码"), dm);
    form->addRow(QStringLiteral("名称"), mc);
    frame.controller->bindField(dm, QStringLiteral("DM"));
    frame.controller->bindField(mc, QStringLiteral("MC"));
    frame.controller->select();
    window->show();
    // The same order as an operator: add, fill both fields, then confirm with the yes button.
    frame.SpeedButtonadd->click();
    dm->setText(code);
    mc->setText(name);
    frame.Buttonyes->click();
    // Exactly one message reaches the operator, and it is the engine's reason told in Chinese.
    QCOMPARE(ui.texts(), QStringList { told });
    QCOMPARE(englishIn(ui.texts().constFirst(), { "TSG_SIZES", "DM", "MC" }), QString());
    // Still the single seeded row, so the refused record was not written.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM TSG_SIZES")).toInt(), 1);
}

QTEST_MAIN(TestFailureReasons)
#include "tst_failure_reasons.moc"
