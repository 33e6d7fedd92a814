#include "platform/database.h"
#include "platform/dictionary.h"
#include "platform/library_database.h"
#include "platform/table_password.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace lectora;

class TestDatabase : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QSqlDatabase open(const QString &name = QStringLiteral("t"))
    {
        const QString file = m_dir.filePath(name + QStringLiteral(".sqlite"));
        QFile::remove(file);
        return openDatabaseFile(name, file, true);
    }

private slots:
    void cleanup()
    {
        closeDatabase(QStringLiteral("t"));
        closeDatabase(QStringLiteral("lib"));
    }

    void engineCodes()
    {
        QSqlDatabase db = open();
        execSql(db, QStringLiteral("CREATE TABLE a (k TEXT NOT NULL, u TEXT)"));
        execSql(db, QStringLiteral("CREATE UNIQUE INDEX a_u ON a (u)"));
        execSql(db, QStringLiteral("INSERT INTO a VALUES ('x', '1')"));
        auto codeOf = [&](const QString &sql) {
            try {
                execSql(db, sql);
            } catch (const DbError &e) {
                return e.engineCode();
            }
            return -1;
        };
        QCOMPARE(
            codeOf(QStringLiteral("INSERT INTO a VALUES ('y', '1')")), EngineError::KeyViolation);
        QCOMPARE(
            codeOf(QStringLiteral("INSERT INTO a VALUES (NULL, '2')")), EngineError::RequiredField);
        QCOMPARE(codeOf(QStringLiteral("SELECT * FROM missing")), EngineError::NotFound);
    }

    void damagedAndMissingFiles()
    {
        const QString garbage = m_dir.filePath(QStringLiteral("garbage.sqlite"));
        QFile f(garbage);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        try {
            openDatabaseFile(QStringLiteral("t"), garbage, true);
            QFAIL("a damaged file opened");
        } catch (const DbError &e) {
            QCOMPARE(e.engineCode(), EngineError::Corrupt);
        }
        QCOMPARE(QFileInfo(garbage).size(), 4096); // never replaced
        try {
            openDatabaseFile(
                QStringLiteral("t"), m_dir.filePath(QStringLiteral("none.sqlite")), false);
            QFAIL("a missing file opened");
        } catch (const DbError &e) {
            QCOMPARE(e.engineCode(), EngineError::NotFound);
        }
    }

    void newFilesAreNotWorldReadable()
    {
        QTemporaryDir shared;
        QVERIFY(QFile::setPermissions(shared.path(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                | QFile::WriteGroup | QFile::ExeGroup));
        const QFileDevice::Permissions ownerAndGroup = QFile::ReadOwner | QFile::WriteOwner
            | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup;
        for (const QString &folder : { m_dir.path(), shared.path() }) {
            const QString file = folder + QStringLiteral("/perm.sqlite");
            QSqlDatabase db = openDatabaseFile(QStringLiteral("t"), file, true);
            execSql(db, QStringLiteral("CREATE TABLE a (k TEXT)"));
            const QFileDevice::Permissions expected
                = folder == shared.path() ? ownerAndGroup | QFile::WriteGroup : ownerAndGroup;
            QCOMPARE(QFile::permissions(file), expected);
            QCOMPARE(QFile::permissions(file + QStringLiteral("-wal")), expected);
            closeDatabase(QStringLiteral("t"));
        }
    }

    void transactionRollsBackUnlessCommitted()
    {
        QSqlDatabase db = open();
        execSql(db, QStringLiteral("CREATE TABLE a (v INTEGER)"));
        try {
            Transaction t(db);
            execSql(db, QStringLiteral("INSERT INTO a VALUES (1)"));
            {
                Transaction inner(db); // shares the outer transaction
                execSql(db, QStringLiteral("INSERT INTO a VALUES (2)"));
                inner.commit();
            }
            throw DbError(0, QStringLiteral("boom"));
        } catch (const DbError &) { }
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM a")).toInt(), 0);
        {
            Transaction t(db);
            execSql(db, QStringLiteral("INSERT INTO a VALUES (3)"));
            t.commit();
        }
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM a")).toInt(), 1);
    }

    void emptyTextIsNull()
    {
        QSqlDatabase db = open();
        execSql(db, QStringLiteral("CREATE TABLE a (v TEXT)"));
        execSql(db, QStringLiteral("INSERT INTO a VALUES (?)"), { textValue(QString()) });
        execSql(db, QStringLiteral("INSERT INTO a VALUES (?)"), { textValue(QStringLiteral("x")) });
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM a WHERE v IS NULL")).toInt(), 1);
    }

    void dictionaryMakesTablesAndIndexes()
    {
        const Dictionary dict
            = Dictionary::parse(QStringLiteral("T\tTSG_X\t测试\t!CODE\tNAME;CODE\n"
                                               "F\tTSG_X\tMey\t+\t0\t0\t序号\n"
                                               "F\tTSG_X\tCODE\tA\t10\t0\t代码\n"
                                               "F\tTSG_X\tNAME\tA\t20\t0\t名称\n"
                                               "F\tTSG_X\tPRICE\t$\t0\t2\t价格\n"));
        const TableDef *def = dict.table(QStringLiteral("tsg_x"));
        QVERIFY(def);
        QCOMPARE(def->fields.size(), 4);
        QVERIFY(isDictionaryField(dict, QStringLiteral("TSG_X"), QStringLiteral("price")));
        QVERIFY(
            !isDictionaryField(dict, QStringLiteral("TSG_X"), QStringLiteral("1;DROP TABLE x")));

        QSqlDatabase db = open();
        createTable(db, *def);
        QVERIFY(tableExists(db, QStringLiteral("tsg_x")));
        execSql(db, QStringLiteral("INSERT INTO TSG_X (CODE, NAME) VALUES ('a', 'n')"));
        try {
            execSql(db, QStringLiteral("INSERT INTO TSG_X (CODE, NAME) VALUES ('a', 'm')"));
            QFAIL("the unique index did not hold");
        } catch (const DbError &e) {
            QCOMPARE(e.engineCode(), EngineError::KeyViolation);
        }
        QCOMPARE(scalar(db,
                     QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='index' "
                                    "AND tbl_name='TSG_X'"))
                     .toInt(),
            2);
        QVERIFY(tableSize(db, QStringLiteral("TSG_X")) > 0);
        dropTable(db, QStringLiteral("TSG_X"));
        QVERIFY(!tableExists(db, QStringLiteral("TSG_X")));
    }

    void libraryDatabaseFromStartData()
    {
        QSqlDatabase db = open(QStringLiteral("lib"));
        createLibraryDatabase(db, QStringLiteral("secret"));
        QVERIFY(tableExists(db, QStringLiteral("tsgyh")));
        QVERIFY(!tableExists(db, QStringLiteral("TSGLOGIN")));
        QVERIFY(
            scalar(db, QStringLiteral("SELECT COUNT(*) FROM tsgyh WHERE BJ = '1'")).toInt() >= 1);
        // The dictionary read back from the database equals the shipped one.
        const Dictionary back = Dictionary::fromDatabase(db);
        const Dictionary shipped = Dictionary::shipped();
        QCOMPARE(back.tables().size(), shipped.tables().size());
        QCOMPARE(back.table(QStringLiteral("tsgyh"))->fields.size(),
            shipped.table(QStringLiteral("tsgyh"))->fields.size());
        QVERIFY(tablePasswordMatches(db, QStringLiteral("secret")));
        QVERIFY(!tablePasswordMatches(db, QStringLiteral("other")));
    }

    void tablePasswordSetting()
    {
        const QString pub = m_dir.path() + QLatin1Char('/');
        QVERIFY(writeTablePassword(pub, QStringLiteral("abc")));
        QCOMPARE(readTablePassword(pub), QStringLiteral("abc"));
        const QFile::Permissions perms = QFile::permissions(tablePasswordFile(pub));
        QVERIFY(perms & QFile::ReadOwner);
        QVERIFY(!(
            perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));
        QVERIFY(newTablePassword() != newTablePassword());
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
