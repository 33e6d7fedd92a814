/*
 * Checks the circulation functions that save, read, rename and delete reader types (TSG_LTCS) and
 * departments (TSG_DZBM) against a database built fresh for each test. Each test seeds rows with
 * the fixture helpers addType, addDepartment and addReader, calls the function under test, and
 * reads the tables back with readReaderType, readDepartment, scalar or countRows to see what was
 * really stored. Renames are checked to carry the new name into the TSG_READER rows of that one
 * group, inside the same transaction, and deletes to be refused while any reader still uses the
 * row. init builds a new tree before every test and cleanup drops it, so no test sees another's
 * rows.
 */
#include "circulation/departments.h"
#include "circulation/reader_types.h"
#include "platform/database_error.h"
#include "platform/sql_query.h"

#include "reader_fixture.h"
#include "test_tree.h"

#include <QtTest>

using namespace lectora;
using namespace lectora::test;

// Qt Test runs each private slot as a test between init and cleanup, and each slot ending in _data
// feeds its rows to the test of the same name.
class TestReaderTypes : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void valuesStoredAsGiven_data();
    void valuesStoredAsGiven();
    void saveChecks_data();
    void saveChecks();
    void classACopiedToAll();
    void duplicateNumberRefusedByEngine();
    void renameCarriesReaders();
    void typeDeleteRefusedWhileUsed();

    void departmentCodes_data();
    void departmentCodes();
    void departmentSaveChecks();
    void departmentRenameAndDelete();
    void groupsKeepTheirReaders_data();
    void groupsKeepTheirReaders();

private:
    // Valid only between init and cleanup, since m_tree is empty outside them.
    QSqlDatabase db() { return m_tree->db(); }
    std::unique_ptr<TestTree> m_tree;
};

void TestReaderTypes::init()
{
    // A new tree for every test, so row counts such as "1 row in TSG_LTCS" start from the seeds of
    // that test alone.
    m_tree = std::make_unique<TestTree>();
    m_tree->openAsSuperUser();
    // A fixed work date, because saveReaderType stamps it into LT_SYSDATE and valuesStoredAsGiven
    // compares the stored date against it.
    m_tree->state().WorkDate = QDate(2026, 3, 9);
}

void TestReaderTypes::cleanup()
{
    // Dropping the tree here closes its database before the next init opens a new one.
    m_tree.reset();
}

void TestReaderTypes::valuesStoredAsGiven_data()
{
    // typed is the number as entered and stored the key the row must be found under afterwards;
    // the other columns are the values saved with it.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("years");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("classCount");
    QTest::addColumn<int>("classDays");
    // A single digit gets a leading zero: "7" is stored as "07".
    QTest::newRow("one digit padded") << "7"
                                      << "07" << 4 << 10 << 10 << 30;
    QTest::newRow("two digits kept") << "12"
                                     << "12" << 99 << 999 << 999 << 999;
    // Surrounding spaces are dropped, and a three-digit number is kept as it is, not cut to two.
    QTest::newRow("three digits kept") << " 123 "
                                       << "123" << 0 << 0 << 0 << 0;
}

void TestReaderTypes::valuesStoredAsGiven()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(int, years);
    QFETCH(int, total);
    QFETCH(int, classCount);
    QFETCH(int, classDays);

    ReaderTypeParams t;
    t.LXBH = typed;
    t.LXMC = QStringLiteral("学生");
    t.LT_LIMT = years;
    t.LT_SUM = total;
    int i = 0;
    // Class i gets the count classCount - i, floored at zero, and the days classDays + i; with the
    // first row that gives counts 10, 9, 8 and so on, and days 30, 31, 32, so two swapped classes
    // or a count stored as days would fail.
    for (const QString &c : readerTypeClasses()) {
        // Each class its own values, so a field mixed up with another shows.
        t.counts[c] = qMax(0, classCount - i);
        t.days[c] = classDays + i;
        ++i;
    }
    // Saved without an original key, so this is an addition.
    const auto out = saveReaderType(db(), m_tree->state(), t);
    QVERIFY2(out.ok, qPrintable(out.messages.join(' ')));
    QCOMPARE(out.statusText, QStringLiteral("写数据成功。"));

    // Read back under the stored form of the number, so wrong padding fails here, before any value
    // is compared.
    const ReaderTypeParams back = readReaderType(db(), stored);
    QCOMPARE(back.LXMC, QStringLiteral("学生"));
    QCOMPARE(back.LT_LIMT.toInt(), years);
    QCOMPARE(back.LT_SUM.toInt(), total);
    // LT_ICTF was never set on t, so this checks the value the save stores when it is left empty.
    QCOMPARE(back.LT_ICTF, QStringLiteral("全不使用"));
    QCOMPARE(back.LT_SYSDATE, QDate(2026, 3, 9));
    i = 0;
    for (const QString &c : readerTypeClasses()) {
        QCOMPARE(back.counts.value(c).toInt(), qMax(0, classCount - i));
        QCOMPARE(back.days.value(c).toInt(), classDays + i);
        ++i;
    }
}

void TestReaderTypes::saveChecks_data()
{
    // total and classK are QVariants so that a row can pass an empty value or text that is not a
    // number; messages is the exact list expected, in order.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("total");
    QTest::addColumn<QVariant>("classK");
    QTest::addColumn<QStringList>("messages");

    const QString over = QStringLiteral("各类图书可借数量超过借书总数,按ESC取消！");
    const QString empty = QStringLiteral("读者类型不能为空,按ESC取消！");
    // A class count above the total is refused, while one equal to it (next row) passes.
    QTest::newRow("class above total")
        << "教师" << QVariant(10) << QVariant(11) << QStringList { over };
    QTest::newRow("class equal total") << "教师" << QVariant(10) << QVariant(10) << QStringList {};
    // With no counts at all there is nothing to compare, and the save passes.
    QTest::newRow("all empty") << "教师" << QVariant() << QVariant() << QStringList {};
    // An empty total does not lift the limit: a class count of 1 against it still gets the
    // over-total message.
    QTest::newRow("empty total, one class")
        << "教师" << QVariant() << QVariant(1) << QStringList { over };
    QTest::newRow("empty name") << "" << QVariant(5) << QVariant(1) << QStringList { empty };
    // A blank name counts as empty; when both faults occur the name message comes first.
    QTest::newRow("both faults") << " " << QVariant(5) << QVariant(6)
                                 << QStringList { empty, over };
    // A count is digits: letters or a sign are refused, never read as the number before them.
    QTest::newRow("letters round the total")
        << "教师" << QVariant(QStringLiteral("a2b")) << QVariant(1)
        << QStringList { QStringLiteral("可借总数不是有效数字：a2b") };
    QTest::newRow("letter after a class count")
        << "教师" << QVariant(10) << QVariant(QStringLiteral("6x"))
        << QStringList { QStringLiteral("KT类可借册数不是有效数字：6x") };
    // A minus sign makes the total invalid rather than a negative limit.
    QTest::newRow("negative total") << "教师" << QVariant(QStringLiteral("-5")) << QVariant()
                                    << QStringList { QStringLiteral("可借总数不是有效数字：-5") };
    // The name already held by type 01 is refused for the new type 02.
    QTest::newRow("name of another type")
        << "学生" << QVariant(5) << QVariant(1)
        << QStringList { QStringLiteral("读者类型重复，请核实。按ESC取消！！") };
}

void TestReaderTypes::saveChecks()
{
    QFETCH(QString, name);
    QFETCH(QVariant, total);
    QFETCH(QVariant, classK);
    QFETCH(QStringList, messages);
    // The existing type gives the duplicate-name row something to clash with and makes the table
    // start with one row.
    addType(db(), QStringLiteral("01"), QStringLiteral("学生"));

    ReaderTypeParams t;
    t.LXBH = QStringLiteral("02");
    t.LXMC = name;
    t.LT_SUM = total;
    t.counts[QStringLiteral("KT")] = classK;
    const auto out = saveReaderType(db(), m_tree->state(), t);
    QCOMPARE(out.messages, messages);
    QCOMPARE(out.ok, messages.isEmpty());
    // A refused save writes nothing and leaves the one seeded row; an accepted one adds type 02
    // for two rows.
    QCOMPARE(countRows(db(), QStringLiteral("SELECT COUNT(*) FROM TSG_LTCS")),
        messages.isEmpty() ? 2 : 1);

    // The row's own unchanged name is no duplicate when it is saved again.
    if (out.ok)
        QVERIFY(saveReaderType(db(), m_tree->state(), t, QStringLiteral("02")).ok);
}

// copyClassAToAll works on the struct alone, with no database: class A's count and days go to
// every class.
void TestReaderTypes::classACopiedToAll()
{
    ReaderTypeParams t;
    t.counts[QStringLiteral("A")] = 5;
    t.days[QStringLiteral("A")] = 30;
    t.counts[QStringLiteral("Z")] = 9;
    copyClassAToAll(t);
    // 23 entries after the copy, and Z's own 9 is overwritten with A's 5 like every other class.
    QCOMPARE(t.counts.size(), 23);
    for (const QString &c : readerTypeClasses()) {
        QCOMPARE(t.counts.value(c).toInt(), 5);
        QCOMPARE(t.days.value(c).toInt(), 30);
    }
}

// The number "5" is padded to "05", which the seeded type already holds, so only the table's key
// can refuse it.
void TestReaderTypes::duplicateNumberRefusedByEngine()
{
    addType(db(), QStringLiteral("05"), QStringLiteral("学生"));
    ReaderTypeParams t;
    t.LXBH = QStringLiteral("5");
    t.LXMC = QStringLiteral("教师");
    // The engine's key violation goes to the window, which tells it with its own text.
    try {
        saveReaderType(db(), m_tree->state(), t);
        QFAIL("a duplicate number must be refused by the engine");
    } catch (const DbError &error) {
        // saveReaderType lets the engine's DbError through instead of turning it into a message,
        // and the error keeps its KeyViolation code.
        QCOMPARE(error.engineCode(), EngineError::KeyViolation);
    }
    // The failed insert left only the seeded type.
    QCOMPARE(countRows(db(), QStringLiteral("SELECT COUNT(*) FROM TSG_LTCS")), 1);
}

// Two types, one department whose default type is 01, and one reader of each type, so a rename of
// type 01 must reach exactly one reader.
void TestReaderTypes::renameCarriesReaders()
{
    addType(db(), QStringLiteral("01"), QStringLiteral("学生"));
    addType(db(), QStringLiteral("02"), QStringLiteral("教师"));
    addDepartment(db(), QStringLiteral("0001"), QStringLiteral("物理系"), QStringLiteral("01"));
    addReader(db(), QStringLiteral("0000000001"), QStringLiteral("张三"), QStringLiteral("物理系"),
        QStringLiteral("学生"), QStringLiteral("01"));
    addReader(db(), QStringLiteral("0000000002"), QStringLiteral("李四"), QStringLiteral("物理系"),
        QStringLiteral("教师"), QStringLiteral("02"));

    ReaderTypeParams t = readReaderType(db(), QStringLiteral("01"));
    t.LXMC = QStringLiteral("本科生");
    t.LXBH = QStringLiteral("11");
    // The old key "01" is passed so the save updates that row even though its number changes to
    // "11".
    const auto out = saveReaderType(db(), m_tree->state(), t, QStringLiteral("01"));
    QVERIFY(out.ok);
    // readersUpdated counts the readers whose type name and number were rewritten: only the one
    // reader of type 01.
    QCOMPARE(out.readersUpdated, 1);
    QCOMPARE(scalar(db(),
                 QStringLiteral(
                     "SELECT READLX || '/' || LXBH FROM TSG_READER WHERE ZJNO = '0000000001'"))
                 .toString(),
        QStringLiteral("本科生/11"));
    QCOMPARE(scalar(db(),
                 QStringLiteral(
                     "SELECT READLX || '/' || LXBH FROM TSG_READER WHERE ZJNO = '0000000002'"))
                 .toString(),
        QStringLiteral("教师/02"));
    // The department's default type follows the new number as well.
    QCOMPARE(
        scalar(db(), QStringLiteral("SELECT LXBH FROM TSG_DZBM")).toString(), QStringLiteral("11"));

    // A failed write takes nothing of the readers with it.
    t.LXBH = QStringLiteral("02"); // taken by the other type
    t.LXMC = QStringLiteral("研究生");
    QVERIFY_THROWS_EXCEPTION(
        DbError, saveReaderType(db(), m_tree->state(), t, QStringLiteral("11")));
    // The reader still carries the name from the first rename: the reader update from the failed
    // save was undone with the row.
    QCOMPARE(
        countRows(db(), QStringLiteral("SELECT COUNT(*) FROM TSG_READER WHERE READLX = '本科生'")),
        1);
}

void TestReaderTypes::typeDeleteRefusedWhileUsed()
{
    addType(db(), QStringLiteral("01"), QStringLiteral("学生"));
    addType(db(), QStringLiteral("02"), QStringLiteral("教师"));
    // Three readers of type 01 and none of type 02.
    for (int i = 1; i <= 3; ++i)
        addReader(db(), QStringLiteral("000000000%1").arg(i), QStringLiteral("读者%1").arg(i),
            QStringLiteral("物理系"), QStringLiteral("学生"), QStringLiteral("01"));

    // The question is built from the name alone and needs no database.
    QCOMPARE(readerTypeDeleteQuestion(QStringLiteral("学生")),
        QStringLiteral("确认删除读者类型为\"学生\"记录吗?"));
    // A type still in use is not deleted; the outcome counts its readers and names the count in
    // its message.
    const DeleteOutcome refused = deleteReaderType(db(), QStringLiteral("01"));
    QVERIFY(!refused.ok);
    QCOMPARE(refused.readers, 3);
    QVERIFY2(refused.message.contains(QStringLiteral("3")), qPrintable(refused.message));
    // Both types are still in the table after the refusal.
    QCOMPARE(countRows(db(), QStringLiteral("SELECT COUNT(*) FROM TSG_LTCS")), 2);

    // Type 02 has no readers, so it is deleted.
    QVERIFY(deleteReaderType(db(), QStringLiteral("02")).ok);
    QCOMPARE(countRows(db(), QStringLiteral("SELECT COUNT(*) FROM TSG_LTCS")), 1);
}

void TestReaderTypes::departmentCodes_data()
{
    // Department codes shorter than four characters are padded with zeros to four; four or more
    // are kept unchanged.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("short") << "12"
                           << "0012";
    QTest::newRow("one") << "7"
                         << "0007";
    QTest::newRow("four") << "1234"
                          << "1234";
    QTest::newRow("long") << "12345"
                          << "12345";
}

void TestReaderTypes::departmentCodes()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    addType(db(), QStringLiteral("01"), QStringLiteral("学生"));
    // Given positionally as code, name and default type number, with the last member left empty.
    Department d { typed, QStringLiteral("化学系"), QStringLiteral("01"), {} };
    const auto out = saveDepartment(db(), d);
    QVERIFY(out.ok);
    QCOMPARE(out.statusText, QStringLiteral("写数据成功。"));
    // The row is found under the padded code, so "12" must have been stored as "0012".
    QCOMPARE(readDepartment(db(), stored).BMMC, QStringLiteral("化学系"));

    // With no original key the typed code is checked in its padded form and found as a duplicate
    // of the row just saved.
    QCOMPARE(
        checkDepartmentCode(db(), typed, {}), QStringLiteral("部门编号重复，请核实！,按ESC取消"));
    // With the row's own stored code as the original key it is no duplicate, and an empty string
    // means no fault.
    QCOMPARE(checkDepartmentCode(db(), typed, stored), QString());
    // A blank code gets the empty-code message, not the duplicate one.
    QCOMPARE(checkDepartmentCode(db(), QStringLiteral(" "), {}),
        QStringLiteral("部门编号为空，请核实！,按ESC取消"));
}

void TestReaderTypes::departmentSaveChecks()
{
    // On the first day no reader type exists: the message says which window comes first.
    auto out = saveDepartment(db(), Department { QStringLiteral("1"), {}, {}, {} });
    // Both the empty name and the empty default type are reported from one save, in field order.
    QVERIFY(!out.ok);
    QCOMPARE(out.messages,
        QStringList({ QStringLiteral("部门名称为空，请核实,按ESC取消！"),
            QStringLiteral("默认读者类型为空，请核实,按ESC取消！\n还没有任何读者类型：请先在"
                           "“流通参数设置”中登记读者类型。") }));
    // focusField names the first faulty field, the name, where the window puts the cursor.
    QCOMPARE(out.focusField, QStringLiteral("BMMC"));
    // A refused save wrote no department.
    QCOMPARE(countRows(db(), QStringLiteral("SELECT COUNT(*) FROM TSG_DZBM")), 0);

    // Once a type exists the second line of the default-type message is dropped, because there is
    // now a type to pick.
    addType(db(), QStringLiteral("01"), QStringLiteral("学生"));
    out = saveDepartment(db(), Department { QStringLiteral("1"), {}, {}, {} });
    QCOMPARE(out.messages,
        QStringList({ QStringLiteral("部门名称为空，请核实,按ESC取消！"),
            QStringLiteral("默认读者类型为空，请核实,按ESC取消！") }));
}

void TestReaderTypes::departmentRenameAndDelete()
{
    addType(db(), QStringLiteral("01"), QStringLiteral("学生"));
    addDepartment(db(), QStringLiteral("0001"), QStringLiteral("物理系"), QStringLiteral("01"));
    addDepartment(db(), QStringLiteral("0002"), QStringLiteral("化学系"), QStringLiteral("01"));
    addReader(db(), QStringLiteral("0000000001"), QStringLiteral("张三"), QStringLiteral("物理系"),
        QStringLiteral("学生"), QStringLiteral("01"));
    addReader(db(), QStringLiteral("0000000002"), QStringLiteral("李四"), QStringLiteral("物理系"),
        QStringLiteral("学生"), QStringLiteral("01"));

    // The row is read, only its name changed, and saved with its own code as the original key.
    Department d = readDepartment(db(), QStringLiteral("0001"));
    d.BMMC = QStringLiteral("物理学院");
    const auto out = saveDepartment(db(), d, QStringLiteral("0001"));
    QVERIFY(out.ok);
    // Both readers of the department have their department name rewritten.
    QCOMPARE(out.readersUpdated, 2);
    // readersNaming counts the readers whose department field holds the new name.
    QCOMPARE(readersNaming(db(), kDepartmentGroup, QStringLiteral("物理学院")), 2);

    QCOMPARE(departmentDeleteQuestion(QStringLiteral("物理学院")),
        QStringLiteral("确认删除部门\"物理学院\"记录吗?"));
    // The renamed department still has both readers, so the delete is refused with their count in
    // the message.
    const DeleteOutcome refused = deleteDepartment(db(), QStringLiteral("0001"));
    QVERIFY(!refused.ok);
    QCOMPARE(refused.readers, 2);
    QVERIFY2(refused.message.contains(QStringLiteral("2")), qPrintable(refused.message));
    // A missing row reads back with an empty code, so a non-empty code shows that the row was
    // kept.
    QVERIFY(!readDepartment(db(), QStringLiteral("0001")).BMDH.isEmpty());

    // The department without readers is deleted and then reads back empty.
    QVERIFY(deleteDepartment(db(), QStringLiteral("0002")).ok);
    QVERIFY(readDepartment(db(), QStringLiteral("0002")).BMDH.isEmpty());
}

// Picks which of the two groups the shared test below drives; Q_DECLARE_METATYPE lets QTest
// columns hold it.
enum class Group { Department, ReaderType };
Q_DECLARE_METATYPE(Group)

void TestReaderTypes::groupsKeepTheirReaders_data()
{
    QTest::addColumn<Group>("group");
    QTest::addColumn<QString>("inUse");
    // Each group has its own refusal text, compared word for word below, for a row with two
    // readers.
    QTest::newRow("部门") << Group::Department << "此部门还有2个读者，不能删除。";
    QTest::newRow("读者类型") << Group::ReaderType << "已经有2个此类型的读者，不能删除此读者类型。";
}

// Departments and reader types are named by their readers: a new name reaches exactly the
// readers of the row, in the one transaction with the row, and a row with readers stays.
void TestReaderTypes::groupsKeepTheirReaders()
{
    QFETCH(Group, group);
    QFETCH(QString, inUse);
    // Every name, key, reader column and function used below is chosen from this one flag.
    const bool department = group == Group::Department;
    addType(db(), QStringLiteral("01"), QStringLiteral("学生"));
    addType(db(), QStringLiteral("02"), QStringLiteral("教师"));
    addType(db(), QStringLiteral("03"), QStringLiteral("访客"));
    addDepartment(db(), QStringLiteral("0001"), QStringLiteral("物理系"), QStringLiteral("01"));
    addDepartment(db(), QStringLiteral("0002"), QStringLiteral("化学系"), QStringLiteral("02"));
    addDepartment(db(), QStringLiteral("0003"), QStringLiteral("数学系"), QStringLiteral("01"));
    // Two readers in department 物理系 with type 学生 and one in 化学系 with type 教师, so a rename of
    // either first row touches exactly two readers and leaves the third.
    for (const char *card : { "0000000001", "0000000002" })
        addReader(db(), QLatin1String(card), QStringLiteral("张三"), QStringLiteral("物理系"),
            QStringLiteral("学生"), QStringLiteral("01"));
    addReader(db(), QStringLiteral("0000000003"), QStringLiteral("李四"), QStringLiteral("化学系"),
        QStringLiteral("教师"), QStringLiteral("02"));
    // The TSG_READER column that holds the group's name.
    const QString readerField = department ? QStringLiteral("BMNAME") : QStringLiteral("READLX");
    // Joins that column over all readers in card order; before the rename it reads, for
    // departments, "物理系/物理系/化学系".
    const QString names = QStringLiteral("SELECT GROUP_CONCAT(%1, '/') FROM (SELECT %1 FROM "
                                         "TSG_READER ORDER BY ZJNO)")
                              .arg(readerField);
    const QString oldName = department ? QStringLiteral("物理系") : QStringLiteral("学生");
    const QString other = department ? QStringLiteral("化学系") : QStringLiteral("教师");
    const QString newName = department ? QStringLiteral("物理学院") : QStringLiteral("本科生");
    const QString key = department ? QStringLiteral("0001") : QStringLiteral("01");
    // Reads the row, changes only its name and saves it under its own key, so the save is a rename
    // and not an addition.
    auto rename = [&] {
        if (department) {
            Department d = readDepartment(db(), key);
            d.BMMC = newName;
            return saveDepartment(db(), d, key);
        }
        ReaderTypeParams t = readReaderType(db(), key);
        t.LXMC = newName;
        return saveReaderType(db(), m_tree->state(), t, key);
    };
    auto storedName = [&] {
        return department ? readDepartment(db(), key).BMMC : readReaderType(db(), key).LXMC;
    };
    auto remove = [&](const QString &row) {
        return department ? deleteDepartment(db(), row) : deleteReaderType(db(), row);
    };

    // The readers cannot follow: the row keeps its name too.
    execSql(db(),
        QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF %1 ON TSG_READER "
                       "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
            .arg(readerField));
    // The trigger aborts any update of the reader column, so the reader part of the rename fails
    // and the save throws.
    QVERIFY_THROWS_EXCEPTION(DbError, rename());
    // The row itself keeps its old name, so the row and its readers were written in one
    // transaction.
    QCOMPARE(storedName(), oldName);
    QCOMPARE(scalar(db(), names).toString(), oldName + '/' + oldName + '/' + other);
    // Without the trigger the same rename must now pass.
    execSql(db(), QStringLiteral("DROP TRIGGER refuse"));

    const GroupSaveOutcome out = rename();
    QVERIFY(out.ok);
    QCOMPARE(out.statusText, QStringLiteral("写数据成功。"));
    // Only the two readers of the renamed row are counted, not the reader of the other row.
    QCOMPARE(out.readersUpdated, 2);
    QCOMPARE(storedName(), newName);
    QCOMPARE(scalar(db(), names).toString(), newName + '/' + newName + '/' + other);

    const QString before = scalar(db(), names).toString();
    // The renamed row still has its two readers, so the delete is refused and neither the row nor
    // any reader changes.
    const DeleteOutcome refused = remove(key);
    QVERIFY(!refused.ok);
    QCOMPARE(refused.readers, 2);
    QCOMPARE(refused.message, inUse);
    QCOMPARE(storedName(), newName);
    QCOMPARE(scalar(db(), names).toString(), before);

    // Department 0003 and type 03 were seeded without readers.
    const QString unused = department ? QStringLiteral("0003") : QStringLiteral("03");
    const DeleteOutcome done = remove(unused);
    QVERIFY(done.ok);
    QCOMPARE(done.readers, 0);
    // The key is bound as a parameter, so one query shape serves both tables.
    QCOMPARE(countRows(db(),
                 department ? QStringLiteral("SELECT COUNT(*) FROM TSG_DZBM WHERE BMDH = ?")
                            : QStringLiteral("SELECT COUNT(*) FROM TSG_LTCS WHERE LXBH = ?"),
                 { unused }),
        0);
    // Deleted again from a list read before: gone already, whatever readers carry no name.
    execSql(db(),
        QStringLiteral("UPDATE TSG_READER SET %1 = '' WHERE ZJNO = '0000000003'").arg(readerField));
    // The row is already gone, and the third reader now has a blank name, which must not be
    // counted against the missing row: the second delete still succeeds with no readers.
    const DeleteOutcome again = remove(unused);
    QVERIFY2(again.ok, qPrintable(again.message));
    QCOMPARE(again.readers, 0);
}

// Runs the tests with no GUI application, since no window is opened here.
QTEST_GUILESS_MAIN(TestReaderTypes)
#include "tst_reader_types.moc"
