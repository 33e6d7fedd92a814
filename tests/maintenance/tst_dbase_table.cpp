#include "maintenance/dbase_table.h"
#include "maintenance_fixture.h"

#include <QTemporaryDir>
#include <QtTest>

using lectora::maintenance::DbfTable;

// The tables are written by python3-dbf, an independent implementation of the formats,
// so the reader is judged against files it did not write itself.
class TestDbaseTable : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    void writeFixtures()
    {
        const QString script = QStringLiteral(R"PY(
import datetime, sys, warnings
warnings.simplefilter('ignore')
import dbf
folder = sys.argv[1]
t = dbf.Table(folder + '/BOOKS3.dbf',
    'TITLE C(30); COPIES N(5,0); PRICE N(10,2); ARRIVED D; LENT L; NOTE M',
    dbf_type='db3', codepage='cp936')
t.open(dbf.READ_WRITE)
t.append(('中文书名 第一卷', 42, 12.5, datetime.date(2001, 2, 3), True, '备注' * 300))
t.append(('', None, None, None, False, ''))
t.append(('Deleted row', 1, 1.0, datetime.date(1999, 12, 31), None, 'x'))
dbf.delete(t[2])
t.close()
v = dbf.Table(folder + '/vfpbooks.dbf',
    'TITLE C(20); COUNT I; RATE B; ARRIVED D; STAMP T; LENT L; NOTE M; FEE Y',
    dbf_type='vfp', codepage='cp936')
v.open(dbf.READ_WRITE)
v.append(('图书馆', -7, 1.25, datetime.date(2020, 1, 2),
    datetime.datetime(2020, 1, 2, 3, 4, 5), False, '第二条备注 memo', 3.5))
v.append(('Second', 123456, -2.5, datetime.date(1998, 7, 8),
    datetime.datetime(1998, 7, 8, 0, 0, 0), True, '', 0.25))
v.close()
n = dbf.Table(folder + '/nulls.dbf', 'NAME C(20) NULL; COUNT I NULL; NOTE M NULL',
    dbf_type='vfp', codepage='cp936')
n.open(dbf.READ_WRITE)
n.append(('甲', dbf.Null, '乙'))
n.append((dbf.Null, 5, dbf.Null))
n.close()
)PY");
        const QString failure = lectora::test::runPython(script, m_dir.path());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (!lectora::test::havePythonDbf())
            QSKIP("python3-dbf is not installed");
        writeFixtures();
    }

    void readsDbaseThreeWithMemo()
    {
        DbfTable table;
        QVERIFY2(table.open(m_dir.filePath("BOOKS3.dbf")), qPrintable(table.errorText()));
        QCOMPARE(table.version(), 0x83);
        QCOMPARE(table.fields().size(), 6);
        QCOMPARE(table.fieldIndex("price"), 2);
        QCOMPARE(table.fields().at(2).decimals, 2);
        QCOMPARE(table.recordCount(), 3);

        QCOMPARE(table.value(0, 0).toString(), QStringLiteral("中文书名 第一卷"));
        QCOMPARE(table.value(0, 1), QVariant(qlonglong(42)));
        QCOMPARE(table.value(0, 2).toDouble(), 12.5);
        QCOMPARE(table.value(0, 3).toDate(), QDate(2001, 2, 3));
        QCOMPARE(table.value(0, 4), QVariant(true));
        // A memo longer than one block.
        QCOMPARE(table.value(0, 5).toString(), QStringLiteral("备注").repeated(300));

        const QVariantList blank = table.record(1);
        QVERIFY(blank.at(0).isNull());
        QVERIFY(blank.at(1).isNull());
        QVERIFY(blank.at(2).isNull());
        QVERIFY(blank.at(3).isNull());
        QCOMPARE(blank.at(4), QVariant(false));
        QVERIFY(blank.at(5).toString().isEmpty());

        QVERIFY(!table.isDeleted(0));
        QVERIFY(table.isDeleted(2));
    }

    void readsVisualFoxProWithMemo()
    {
        DbfTable table;
        QVERIFY2(table.open(m_dir.filePath("vfpbooks.dbf")), qPrintable(table.errorText()));
        QVERIFY(table.isVisualFoxPro());
        QCOMPARE(table.fields().size(), 8);
        QCOMPARE(table.recordCount(), 2);

        const QVariantList first = table.record(0);
        QCOMPARE(first.at(0).toString(), QStringLiteral("图书馆"));
        QCOMPARE(first.at(1), QVariant(-7));
        QCOMPARE(first.at(2).toDouble(), 1.25);
        QCOMPARE(first.at(3).toDate(), QDate(2020, 1, 2));
        QCOMPARE(first.at(4).toDateTime(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
        QCOMPARE(first.at(5), QVariant(false));
        QCOMPARE(first.at(6).toString(), QStringLiteral("第二条备注 memo"));
        QCOMPARE(first.at(7).toDouble(), 3.5);

        const QVariantList second = table.record(1);
        QCOMPARE(second.at(0).toString(), QStringLiteral("Second"));
        QCOMPARE(second.at(1), QVariant(123456));
        QCOMPARE(second.at(2).toDouble(), -2.5);
        QCOMPARE(second.at(4).toDateTime(), QDateTime(QDate(1998, 7, 8), QTime(0, 0)));
        QCOMPARE(second.at(5), QVariant(true));
        QVERIFY(second.at(6).toString().isEmpty());
        QCOMPARE(second.at(7).toDouble(), 0.25);
    }

    void readsVisualFoxProNulls()
    {
        DbfTable table;
        QVERIFY2(table.open(m_dir.filePath("nulls.dbf")), qPrintable(table.errorText()));
        QCOMPARE(table.fields().size(), 3); // _NullFlags is no data column
        QVERIFY(table.fields().at(1).nullable);
        QCOMPARE(table.value(0, 0).toString(), QStringLiteral("甲"));
        QVERIFY(table.value(0, 1).isNull());
        QCOMPARE(table.value(0, 2).toString(), QStringLiteral("乙"));
        QVERIFY(table.value(1, 0).isNull());
        QCOMPARE(table.value(1, 1), QVariant(5));
        QVERIFY(table.value(1, 2).isNull());
    }

    void refusesWhatIsNoTableAndStaysInsideACutFile()
    {
        QFile junk(m_dir.filePath("junk.dbf"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a table at all");
        junk.close();
        DbfTable table;
        QVERIFY(!table.open(junk.fileName()));
        QVERIFY(!table.errorText().isEmpty());

        // A table cut in the middle of its second record reads only the whole first one.
        QFile whole(m_dir.filePath("vfpbooks.dbf"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QByteArray bytes = whole.readAll();
        const int header = quint8(bytes[8]) | quint8(bytes[9]) << 8;
        const int record = quint8(bytes[10]) | quint8(bytes[11]) << 8;
        bytes.truncate(header + record + record / 2);
        QFile cut(m_dir.filePath("cut.dbf"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(bytes);
        cut.close();
        QVERIFY(table.open(cut.fileName()));
        QCOMPARE(table.recordCount(), 1);
        QCOMPARE(table.value(0, 0).toString(), QStringLiteral("图书馆"));
        QVERIFY(table.value(5, 0).isNull());
    }
};

QTEST_GUILESS_MAIN(TestDbaseTable)
#include "tst_dbase_table.moc"
