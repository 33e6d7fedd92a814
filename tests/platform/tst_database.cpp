/*
 * Tests the database layer against real SQLite files in one temporary folder kept for the whole
 * test object. The areas covered are opening files and the advice given when access is refused,
 * engine error codes, nested transaction guards, page copies, quoted names and the insert builder,
 * LIKE patterns, full row fetches, dictionaries and the library database, cached statements, the
 * background checkpointer, lookup indexes, engine setting guards and the table password file. Most
 * tests open the connection named "t" through open(), which deletes any earlier file of that name
 * first. Some open "lib" as well. cleanup() closes both names after every test function, so the
 * next test can reuse a name and get a fresh connection.
 */
#include "platform/database_connection.h"
#include "platform/database_copy.h"
#include "platform/database_error.h"
#include "platform/dictionary.h"
#include "platform/engine_setting.h"
#include "platform/library_database.h"
#include "platform/sql_like.h"
#include "platform/sql_query.h"
#include "platform/sql_statement.h"
#include "platform/table_password.h"
#include "platform/table_schema.h"
#include "platform/transaction.h"
#include "platform/wal_checkpointer.h"
#include "unprivileged.h"

#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lectora;
using namespace lectora::test;

namespace {
// Who owns a file or folder of a case: the account the test runs as, or another one.
enum class Owner { ThisAccount, Another };
} // namespace
// Lets the Owner enum travel in QTest data columns; addColumn<Owner> and QFETCH(Owner, …) need it
// registered as a metatype.
Q_DECLARE_METATYPE(Owner)

class TestDatabase : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so files left by one test function are still there in the
    // next; open() and the tests that reuse a file name remove it first.
    QTemporaryDir m_dir;
    // Opens the connection under the given name on name + ".sqlite" in the shared folder. The
    // third argument is true, as in every call in this file that makes a new file; the
    // missing-file case below shows that false refuses a file that is not there.
    QSqlDatabase open(const QString &name = QStringLiteral("t"))
    {
        const QString file = m_dir.filePath(name + QStringLiteral(".sqlite"));
        // Without the removal, a table made by an earlier test under the same name would still be
        // there and CREATE TABLE would fail.
        QFile::remove(file);
        return openDatabaseFile(name, file, true);
    }

private slots:
    // QtTest calls this after every test function, also after one that failed midway. Both
    // connection names used here are closed, so the next open() of the same name starts a fresh
    // connection instead of reusing the old handle.
    void cleanup()
    {
        closeDatabase(QStringLiteral("t"));
        closeDatabase(QStringLiteral("lib"));
    }

    // Each kind of engine failure must reach the caller as a DbError whose engineCode() is the
    // EngineError value the windows tell apart.
    void engineCodes()
    {
        QSqlDatabase db = open();
        execSql(db, QStringLiteral("CREATE TABLE a (k TEXT NOT NULL, u TEXT)"));
        execSql(db, QStringLiteral("CREATE UNIQUE INDEX a_u ON a (u)"));
        execSql(db, QStringLiteral("INSERT INTO a VALUES ('x', '1')"));
        // Returns -1 when the statement succeeds, so a statement that unexpectedly works fails the
        // comparison instead of passing as some code.
        auto codeOf = [&](const QString &sql) {
            try {
                execSql(db, sql);
            } catch (const DbError &e) {
                return e.engineCode();
            }
            return -1;
        };
        // '1' is already in u, so the unique index a_u refuses a second row with it.
        QCOMPARE(
            codeOf(QStringLiteral("INSERT INTO a VALUES ('y', '1')")), EngineError::KeyViolation);
        // k is NOT NULL; a NULL in it is a required-field failure, not a key violation.
        QCOMPARE(
            codeOf(QStringLiteral("INSERT INTO a VALUES (NULL, '2')")), EngineError::RequiredField);
        // A table that does not exist maps to NotFound, the same code a missing file gets further
        // down.
        QCOMPARE(codeOf(QStringLiteral("SELECT * FROM missing")), EngineError::NotFound);
    }

    // A library file this account may not open: the message says what is in the way and
    // who may open it, fitting the case. A group is named only when joining it is the way
    // in; where the rights shut out their owner, this account, it gives them back itself.
    void noAccessAdviceFitsTheCase_data()
    {
        // Each row gives owner and mode for the folder, then the file, then the advice text
        // expected after the fixed prefix; a %1 in the advice is filled with the folder path.
        QTest::addColumn<Owner>("folderOwner");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<Owner>("fileOwner");
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<QString>("advice"); // %1 the folder
        const Owner self = Owner::ThisAccount;
        const Owner other = Owner::Another;
        const QString ownerFile
            = QStringLiteral("它的权限连它的主人（本账户）也不许读写。"
                             "请把读写的权限还给它的主人（本账户），然后重新启动程序。");
        // The owner is this account but mode 0 shuts it out, so the advice is to give the owner
        // its rights back, not to ask an administrator.
        QTest::newRow("a file of mode 000 of this account")
            << self << 0755 << self << 0 << ownerFile;
        // 0060 lets only the group read and write; the owner bits are empty, so the case is the
        // same as mode 000.
        QTest::newRow("a file of this account that only its group may read")
            << self << 0755 << self << 0060 << ownerFile;
        // Here the folder, not the file, is closed to its owner; the file's 0600 would let the
        // owner in.
        QTest::newRow("a folder of mode 000 of this account")
            << self << 0 << self << 0600
            << QStringLiteral("它所在的文件夹“%1”的权限连它的主人（本账户）也不许进入。"
                              "请把进入的权限还给文件夹的主人（本账户），然后重新启动程序。");
        // 0660 on another's file means membership in the group (set to "users" below) is the way
        // in, so that group is named.
        QTest::newRow("another's file its group may read and write")
            << other << 0755 << other << 0660
            << QStringLiteral("本账户没有读写它的权限。"
                              "请系统管理员把本账户加入用户组“users”，然后重新启动程序。");
        // 0600 gives the group nothing, so joining a group would not help and no group is named.
        QTest::newRow("another's file only its owner may read")
            << other << 0755 << other << 0600
            << QStringLiteral("本账户没有读写它的权限。"
                              "请系统管理员给本账户读写它的权限，然后重新启动程序。");
        // The file would be readable by the group, but the 0770 folder is checked first, so the
        // advice is about entering the folder.
        QTest::newRow("a group's folder and file")
            << other << 0770 << other << 0660
            << QStringLiteral("本账户无权进入它所在的文件夹“%1”。"
                              "请系统管理员把本账户加入用户组“users”，然后重新启动程序。");
        // 0700 lets only the folder's owner enter; the advice asks for the right to enter instead
        // of naming a group.
        QTest::newRow("a folder only its owner may enter")
            << other << 0700 << other << 0660
            << QStringLiteral("本账户无权进入它所在的文件夹“%1”。"
                              "请系统管理员给本账户进入这个文件夹的权限，然后重新启动程序。");
    }

    void noAccessAdviceFitsTheCase()
    {
        QFETCH(Owner, folderOwner);
        QFETCH(int, folderMode);
        QFETCH(Owner, fileOwner);
        QFETCH(int, fileMode);
        QFETCH(QString, advice);
        // As the superuser, the case is worked as an account of no rights ("nobody"), the
        // files given to it or to the superuser with the group "users"; as any other
        // account, only its own files can be made.
        const bool root = ::geteuid() == 0;
        // Giving a file to another account needs chown, which only the superuser may do, so those
        // rows are skipped for any other account.
        if (!root && (folderOwner == Owner::Another || fileOwner == Owner::Another))
            LECTORA_SKIP(QStringLiteral("files of another account are made only by the superuser"));
        // The group entry supplies gr_gid for files owned by Another; a null entry would crash the
        // chown below, hence the skip.
        const struct group *users = ::getgrnam("users");
        if (root && !users)
            LECTORA_SKIP(QStringLiteral("the system has no group \"users\""));
        QTemporaryDir dir;
        // 0705 lets other accounts enter and list the temporary folder, so what blocks access is
        // only the folder and file of the case, never the folder around them.
        QVERIFY(QFile::setPermissions(dir.path(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                | QFile::ExeOther));
        // The folder name is not ASCII, so the message is checked with a non-ASCII path in it.
        const QString folder = dir.filePath(QStringLiteral("库"));
        const QString file = folder + QStringLiteral("/tsg.sqlite");
        QVERIFY(QDir().mkdir(folder));
        // Only the file's existence matters; it is left empty, because the open is expected to
        // fail at the access check.
        QFile made(file);
        QVERIFY(made.open(QIODevice::WriteOnly));
        made.close();
        // As superuser, ThisAccount gives the path the user and group id 65534 (the account the
        // case runs as); Another gives it user 0 and the group "users". As any other account only
        // the mode is set.
        const auto give = [&](const QString &path, Owner owner, int mode) {
            const QByteArray name = QFile::encodeName(path);
            if (root) {
                const bool self = owner == Owner::ThisAccount;
                QCOMPARE(
                    ::chown(name.constData(), self ? 65534 : 0, self ? 65534 : users->gr_gid), 0);
            }
            // The octal mode comes straight from the data row, e.g. 0660.
            QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);
        };
        // The file is set before the folder: once the folder is mode 0 or closed to this account,
        // the file inside could no longer be reached to change it.
        give(file, fileOwner, fileMode);
        give(folder, folderOwner, folderMode);
        // Stay 0 and empty if the open unexpectedly works, so both comparisons below fail.
        int code = 0;
        QString told;
        {
            // The braces end the AsAnotherUser scope before the chmod below, so the folder is
            // opened up again as the original account.
            const AsAnotherUser other;
            try {
                // false: a missing or unreadable file must not be replaced by a new one.
                openDatabaseFile(QStringLiteral("t"), file, false);
            } catch (const DbError &e) {
                code = e.engineCode();
                // Builds the full message from the path and the caught error; this is the text
                // compared below.
                told = databaseFileMessage(file, e);
            }
        }
        // Puts the folder back to 0700 so QTemporaryDir can remove it and its file at the end; a
        // mode 0 folder would be left behind.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
        QCOMPARE(code, EngineError::NoAccess);
        // The prefix names the file. The advice is appended with %1 filled by the folder only when
        // the advice has one; arg() on text without %1 would add a warning and leave the text
        // unchanged.
        QCOMPARE(told,
            QStringLiteral("不能打开数据库文件 %1：").arg(file)
                + (advice.contains(QLatin1String("%1")) ? advice.arg(folder) : advice));
    }

    // 4096 bytes of 'x' have no SQLite header. Opening with true must report Corrupt and leave the
    // file as it was. Opening a missing file with false must report NotFound.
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

    // A new database gets mode 0640 in an ordinary folder and 0660 in a folder whose group may
    // write, checked for the main file and its -wal file.
    void newFilesAreNotWorldReadable()
    {
        QTemporaryDir shared;
        // 0770: the group may enter and write, like a folder shared by the library's staff.
        QVERIFY(QFile::setPermissions(shared.path(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                | QFile::WriteGroup | QFile::ExeGroup));
        // Qt reports the current user's bits as ReadUser/WriteUser as well as the owner bits when
        // this account owns the file, so both are in the expected set.
        const QFileDevice::Permissions ownerAndGroup = QFile::ReadOwner | QFile::WriteOwner
            | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup;
        for (const QString &folder : { m_dir.path(), shared.path() }) {
            const QString file = folder + QStringLiteral("/perm.sqlite");
            QSqlDatabase db = openDatabaseFile(QStringLiteral("t"), file, true);
            execSql(db, QStringLiteral("CREATE TABLE a (k TEXT)"));
            const QFileDevice::Permissions expected
                = folder == shared.path() ? ownerAndGroup | QFile::WriteGroup : ownerAndGroup;
            QCOMPARE(QFile::permissions(file), expected);
            // The write-ahead log, made by the CREATE TABLE, must get the same mode as the
            // database; it holds the same rows.
            QCOMPARE(QFile::permissions(file + QStringLiteral("-wal")), expected);
            // Closed before the next folder so the name "t" can be opened on the other file.
            closeDatabase(QStringLiteral("t"));
        }
    }

    // The outer guard, left through an exception without commit, undoes everything, including what
    // an inner guard committed into it; a committed guard keeps its row.
    void transactionRollsBackUnlessCommitted()
    {
        QSqlDatabase db = open();
        execSql(db, QStringLiteral("CREATE TABLE a (v INTEGER)"));
        try {
            Transaction t(db);
            execSql(db, QStringLiteral("INSERT INTO a VALUES (1)"));
            {
                Transaction inner(db); // committed into the outer transaction
                execSql(db, QStringLiteral("INSERT INTO a VALUES (2)"));
                inner.commit();
            }
            // Any DbError leaves the scope with the outer guard uncommitted; 0 is only the error
            // code given to it.
            throw DbError(0, QStringLiteral("boom"));
        } catch (const DbError &) { }
        // Both rows 1 and 2 are gone: the inner commit reached only the outer transaction.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM a")).toInt(), 0);
        {
            Transaction t(db);
            execSql(db, QStringLiteral("INSERT INTO a VALUES (3)"));
            // After commit the guard's destructor has nothing to undo, so row 3 stays and the
            // count is 1.
            t.commit();
        }
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM a")).toInt(), 1);
    }

    // A guard inside another undoes its own writes when it ends without commit, and only
    // those; the outer guard commits the rest. The step that catches its failure and returns
    // an outcome is how the windows' services are written (a department deleted only when
    // no reader is left in it).
    void innerGuardsUndoOnlyTheirOwnWrites()
    {
        // Row 1 goes in through the outer guard, then an inner step fails and must undo only its
        // own row 2; a then holds 1 and 3.
        QSqlDatabase db = open();
        execSql(db, QStringLiteral("CREATE TABLE a (v INTEGER PRIMARY KEY)"));
        execSql(db, QStringLiteral("CREATE TABLE dept (code TEXT PRIMARY KEY)"));
        execSql(db, QStringLiteral("CREATE TABLE reader (code TEXT, dept TEXT)"));
        execSql(db, QStringLiteral("CREATE TABLE log (code TEXT)"));
        auto rows = [&](const QString &table) {
            return stringColumn(db, QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
        };

        // The inner step writes one row, fails on the next and tells its caller.
        auto failingStep = [&] {
            try {
                Transaction inner(db);
                execSql(db, QStringLiteral("INSERT INTO a VALUES (2)"));
                // This fails on the primary key, after row 2 was written; row 2 must not survive.
                execSql(db, QStringLiteral("INSERT INTO a VALUES (1)")); // the outer's key
                inner.commit();
                // Reached only if both inserts succeeded; here it never is.
                return true;
            } catch (const DbError &) {
                // By the time the catch runs, the inner guard has been destroyed and has undone
                // row 2; the outer transaction is still open with row 1 in it.
                return false;
            }
        };
        {
            Transaction outer(db);
            execSql(db, QStringLiteral("INSERT INTO a VALUES (1)"));
            // The step reports failure and the outer transaction goes on; row 3 is written after
            // it.
            QVERIFY(!failingStep());
            execSql(db, QStringLiteral("INSERT INTO a VALUES (3)"));
            outer.commit();
        }
        QCOMPARE(rows(QStringLiteral("a")), QStringList({ "1", "3" }));

        // Committed inside, rolled back outside: nothing stays.
        {
            // Neither guard reaches outer.commit(). At the scope's end, inner (already committed)
            // is destroyed first, then outer rolls back rows 4 and 5 together.
            Transaction outer(db);
            execSql(db, QStringLiteral("INSERT INTO a VALUES (4)"));
            Transaction inner(db);
            execSql(db, QStringLiteral("INSERT INTO a VALUES (5)"));
            inner.commit();
        }
        QCOMPARE(rows(QStringLiteral("a")), QStringList({ "1", "3" }));

        // The department's shape: read, give up with a message while readers are left in it,
        // else delete; run inside an outer guard that writes and commits its own rows.
        auto deleteDept = [&](const QString &code) -> QString {
            try {
                Transaction tx(db);
                // Logged before the check, so the refused case shows that returning without commit
                // undoes the step's own write.
                execSql(db, QStringLiteral("INSERT INTO log VALUES (?)"), { code });
                if (scalar(
                        db, QStringLiteral("SELECT COUNT(*) FROM reader WHERE dept = ?"), { code })
                        .toInt()
                    > 0)
                    return QStringLiteral("readers left");
                execSql(db, QStringLiteral("DELETE FROM dept WHERE code = ?"), { code });
                tx.commit();
                return {};
            } catch (const DbError &e) {
                // An engine failure inside the step becomes the returned message instead of
                // leaving the step.
                return e.text();
            }
        };
        // d1 has the reader r1, d2 has none; d1 must stay, d2 must go.
        execSql(db, QStringLiteral("INSERT INTO dept VALUES ('d1'), ('d2')"));
        execSql(db, QStringLiteral("INSERT INTO reader VALUES ('r1', 'd1')"));
        {
            Transaction outer(db);
            execSql(db, QStringLiteral("INSERT INTO dept VALUES ('d3')"));
            // Refused: the log row for d1 is undone by the guard, the department kept.
            QCOMPARE(deleteDept(QStringLiteral("d1")), QStringLiteral("readers left"));
            // Empty text means the delete went through and its guard committed.
            QCOMPARE(deleteDept(QStringLiteral("d2")), QString());
            outer.commit();
        }
        // d1 was refused, d2 deleted, and d3 added by the outer guard and committed with it.
        QCOMPARE(rows(QStringLiteral("dept")), QStringList({ "d1", "d3" }));
        // The refused step's own write is undone; the one that went through is kept.
        QCOMPARE(rows(QStringLiteral("log")), QStringList({ "d2" }));
    }

    // The copy holds every committed row, also those still in the write-ahead log, and an
    // independent reader finds it sound; a copy that fails leaves no file behind.
    void pageCopyOfADatabase()
    {
        // The two rows are written and committed through the connection; the copy must hold them
        // even before any checkpoint.
        QSqlDatabase db = open();
        execSql(db, QStringLiteral("CREATE TABLE a (v TEXT)"));
        execSql(db, QStringLiteral("INSERT INTO a VALUES ('甲'), ('乙')"));
        const QString copy = m_dir.filePath(QStringLiteral("copy.sqlite"));
        QFile::remove(copy);
        // The copy target already exists, empty, when the copy starts.
        QFile(copy).open(QIODevice::WriteOnly);
        copyDatabasePages(db, copy);
        // The copy has run before this check; only the reading back needs the sqlite3 shell.
        LECTORA_REQUIRE_TOOLS("sqlite3");
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"),
            { copy, QStringLiteral("PRAGMA integrity_check; SELECT group_concat(v) FROM a;") });
        QVERIFY(shell.waitForFinished());
        QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()), QStringLiteral("ok\n甲,乙\n"));

        const QString junk = m_dir.filePath(QStringLiteral("junk.sqlite"));
        QFile file(junk);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 8192 bytes of 'x' are not a database, so the copy into it must fail and the file must be
        // gone afterwards.
        file.write(QByteArray(8192, 'x'));
        file.close();
        QVERIFY_THROWS_EXCEPTION(DbError, copyDatabasePages(db, junk));
        QVERIFY(!QFile::exists(junk));

        // Each file attached takes one of the engine's places.
        const int room = attachRoom(db);
        QVERIFY(room > 1);
        // The fresh copy is attached under the alias "other", taking one place.
        execSql(db, QStringLiteral("ATTACH DATABASE ? AS other"), { copy });
        QCOMPARE(attachRoom(db), room - 1);
        // Detached again so the connection holds no attached file when cleanup() closes it.
        execSql(db, QStringLiteral("DETACH DATABASE other"));
    }

    // A name put into a statement is that name, whatever it holds: a quote in it ends
    // nothing.
    void quotedNamesAreTheNamesGiven_data()
    {
        // Each name is used both as a table name and as its one column; the last two hold double
        // quotes.
        QTest::addColumn<QString>("name");
        QTest::addRow("plain") << QStringLiteral("TSGZL");
        QTest::addRow("a keyword") << QStringLiteral("order");
        QTest::addRow("a blank") << QStringLiteral("书 名");
        QTest::addRow("a quote") << QStringLiteral("a\"b");
        // Unless the quote inside is doubled, this would close the name and declare two columns, x
        // and y.
        QTest::addRow("a quote that would end it") << QStringLiteral("x\" TEXT, \"y");
    }

    void quotedNamesAreTheNamesGiven()
    {
        QFETCH(QString, name);
        QSqlDatabase db = open();
        // The same quoted text is put in every place where the name stands below.
        const QString quoted = quotedName(name);
        try {
            execSql(db, QStringLiteral("CREATE TABLE %1 (%1 TEXT)").arg(quoted));
            execSql(db, QStringLiteral("INSERT INTO %1 (%1) VALUES (?)").arg(quoted),
                { QStringLiteral("v") });
            // Looked up by the raw name: the table must be called exactly that, quotes and blanks
            // included.
            QVERIFY(tableExists(db, name));
            // One row, equal to the name, shows the name stayed one column; a split name would
            // give two rows.
            QSqlQuery columns
                = execSql(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"), { name });
            QVERIFY(columns.next());
            QCOMPARE(columns.value(QStringLiteral("name")).toString(), name);
            QVERIFY(!columns.next());
            // The value bound on insert reads back through the quoted name for both table and
            // column.
            QCOMPARE(scalar(db, QStringLiteral("SELECT %1 FROM %1").arg(quoted)).toString(),
                QStringLiteral("v"));
        } catch (const DbError &error) {
            // The engine's text makes clear which name broke the statement.
            QFAIL(qPrintable(error.text()));
        }
    }

    // Every inserted row goes through one statement builder: the table and each field are
    // looked up in the engine's table info (case-blind, the engine's spelling used) and
    // quoted, the values bound; a name that is not there is refused before anything is run.
    void insertStatementTakesOnlyTheTablesNames_data()
    {
        // An empty statement column marks a row that insertRow must refuse with NotFound.
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("statement"); // empty: refused
        const QString catalogue = QStringLiteral("书 目");
        // A table name with a blank and a field that is an SQL keyword; both come out quoted.
        QTest::addRow("the table's fields")
            << QString() << catalogue
            << QStringList { QStringLiteral("SM"), QStringLiteral("order") }
            << QStringLiteral("INSERT INTO \"书 目\" (\"SM\", \"order\") VALUES (?, ?)");
        // Lower-case sm and upper-case ORDER are found case-blind and written as the table spells
        // them: SM and order.
        QTest::addRow("case-blind, the engine's spelling")
            << QString() << QStringLiteral("书 目")
            << QStringList { QStringLiteral("sm"), QStringLiteral("ORDER") }
            << QStringLiteral("INSERT INTO \"书 目\" (\"SM\", \"order\") VALUES (?, ?)");
        // The column a"b exists; the statement doubles the quote inside it.
        QTest::addRow("a quote in a name")
            << QString() << catalogue
            << QStringList { QStringLiteral("SM"), QStringLiteral("a\"b") }
            << QStringLiteral("INSERT INTO \"书 目\" (\"SM\", \"a\"\"b\") VALUES (?, ?)");
        // TITLE is no column of the table, so the whole insert is refused, even with SM valid.
        QTest::addRow("a name not in the table")
            << QString() << catalogue
            << QStringList { QStringLiteral("SM"), QStringLiteral("TITLE") } << QString();
        // Text that is not a column name is refused, however it reads; it is never put into the
        // statement.
        QTest::addRow("a name that would end the list")
            << QString() << catalogue
            << QStringList { QStringLiteral("SM\") VALUES (1); DROP TABLE \"书 目\"; --") }
            << QString();
        // 书目 without the blank is not the table 书 目.
        QTest::addRow("no such table") << QString() << QStringLiteral("书目")
                                       << QStringList { QStringLiteral("SM") } << QString();
        // In schema W, n is found as N; the schema is quoted like the table.
        QTest::addRow("a work table in its schema")
            << QStringLiteral("W") << QStringLiteral("tmp1") << QStringList { QStringLiteral("n") }
            << QStringLiteral("INSERT INTO \"W\".\"tmp1\" (\"N\") VALUES (?)");
        // The table exists in main but not in W, so it is not found there.
        QTest::addRow("a table of another schema")
            << QStringLiteral("W") << catalogue << QStringList { QStringLiteral("SM") }
            << QString();
    }

    void insertStatementTakesOnlyTheTablesNames()
    {
        QFETCH(QString, schema);
        QFETCH(QString, table);
        QFETCH(QStringList, fields);
        QFETCH(QString, statement);
        QSqlDatabase db = open();
        // The three columns match the names that the data rows expect to find.
        execSql(db,
            QStringLiteral("CREATE TABLE \"书 目\" (SM TEXT, \"order\" INTEGER, \"a\"\"b\" TEXT)"));
        // An in-memory database attached as W stands for a work schema with its own tables.
        execSql(db, QStringLiteral("ATTACH DATABASE ':memory:' AS W"));
        execSql(db, QStringLiteral("CREATE TABLE W.tmp1 (N INTEGER)"));
        // The count covers both tables, so any row written to either, also by a refused insert,
        // would show.
        const QString count = QStringLiteral("SELECT (SELECT COUNT(*) FROM \"书 目\") + "
                                             "(SELECT COUNT(*) FROM W.tmp1)");
        QVariantList values;
        // Values 1, 2, … so the value found in each field tells which position it came from.
        for (int i = 0; i < fields.size(); ++i)
            values << i + 1;
        // For refused rows, nothing may have run: the table is still there and both tables are
        // empty.
        if (statement.isEmpty()) {
            try {
                insertRow(db, table, fields, values, schema);
                QFAIL("a name that is not the table's went into a statement");
            } catch (const DbError &error) {
                QCOMPARE(error.engineCode(), EngineError::NotFound);
            }
            QVERIFY(tableExists(db, QStringLiteral("书 目")));
            QCOMPARE(scalar(db, count).toInt(), 0);
            return;
        }
        // The text built must match exactly; then the same input is inserted for real.
        QCOMPARE(insertStatement(db, table, fields, schema), statement);
        insertRow(db, table, fields, values, schema);
        QCOMPARE(scalar(db, count).toInt(), 1);
        // Each value went to the field it was given for.
        const TableColumns columns(db, table, schema);
        // The schema is prefixed unquoted; W needs no quotes.
        const QString target
            = schema.isEmpty() ? quotedName(table) : schema + QLatin1Char('.') + quotedName(table);
        // Field i must hold i + 1; a swapped column would show here.
        for (int i = 0; i < fields.size(); ++i)
            QCOMPARE(
                scalar(db,
                    QStringLiteral("SELECT %1 FROM %2").arg(columns.quoted(fields.at(i)), target))
                    .toInt(),
                i + 1);
    }

    // A null QString passed through textValue is stored as NULL; "x" is not, so exactly one row is
    // NULL.
    void emptyTextIsNull()
    {
        QSqlDatabase db = open();
        execSql(db, QStringLiteral("CREATE TABLE a (v TEXT)"));
        execSql(db, QStringLiteral("INSERT INTO a VALUES (?)"), { textValue(QString()) });
        execSql(db, QStringLiteral("INSERT INTO a VALUES (?)"), { textValue(QStringLiteral("x")) });
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM a WHERE v IS NULL")).toInt(), 1);
    }

    // What the operator typed is found as typed: SQLite itself judges the patterns.
    void likePatternsMatchAsTyped_data()
    {
        // typed is the operator's text, anywhere picks contains over begins-with, found the rows
        // expected in order.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("anywhere");
        QTest::addColumn<QStringList>("found");
        const QStringList none;
        // % is matched as a character, so only the row with "50%" in it comes back.
        QTest::newRow("percent") << "50%" << true << QStringList { "打五折 50%" };
        // _ is taken as itself: a_b matches, axb does not.
        QTest::newRow("underscore") << "a_b" << true << QStringList { "a_b" };
        // A backslash is matched as itself: c:\d matches and c:d does not.
        QTest::newRow("backslash") << "c:\\d" << true << QStringList { "c:\\d" };
        QTest::newRow("plain text") << "五折" << true << QStringList { "打五折 50%" };
        // Begins-with a: both a_b and axb, sorted by v.
        QTest::newRow("begins with") << "a" << false << QStringList { "a_b", "axb" };
        // No row begins with a literal %, so nothing is found although % alone would match every
        // row as a wildcard.
        QTest::newRow("begins with a wildcard") << "%" << false << none;
        // Likewise no row begins with _, though an unescaped _ would match any first character.
        QTest::newRow("underscore begins") << "_" << false << none;
    }

    void likePatternsMatchAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(bool, anywhere);
        QFETCH(QStringList, found);
        QSqlDatabase db = open();
        execSql(db, QStringLiteral("CREATE TABLE a (v TEXT)"));
        // Each row pairs with a pattern: axb and c:d would be found if _ or the backslash were
        // taken as special.
        for (const char *v : { "打五折 50%", "a_b", "axb", "c:\\d", "c:d" })
            execSql(db, QStringLiteral("INSERT INTO a VALUES (?)"), { QString::fromUtf8(v) });
        // The helpers make the bound pattern; likeCondition gives the WHERE text for column v that
        // goes with it, so the pattern is only ever bound.
        const QString pattern = anywhere ? likeContaining(typed) : likeStartingWith(typed);
        QCOMPARE(stringColumn(db,
                     QStringLiteral("SELECT v FROM a WHERE %1 ORDER BY v")
                         .arg(likeCondition(QStringLiteral("v"))),
                     { pattern }),
            found);
    }

    // Reading every row either gives all of them or throws: a statement that fails at
    // once, and one that fails after the first rows were shown, are no short lists.
    void fetchAllRowsRefusesAShortList()
    {
        // A recursive CTE fills n with the numbers 1 to 1000.
        QSqlDatabase db = open();
        execSql(db,
            QStringLiteral("CREATE TABLE n AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL "
                           "SELECT i + 1 FROM c WHERE i < 1000) SELECT i FROM c"));
        QSqlQueryModel model;
        // QSqlQueryModel reads rows lazily; fetchAllRows must pull all 1000 into it.
        model.setQuery(execScrollableSql(db, QStringLiteral("SELECT i FROM n")));
        fetchAllRows(model);
        QCOMPARE(model.rowCount(), 1000);

        // abs() of the smallest integer is an engine error, raised at row 700 only.
        model.setQuery(execScrollableSql(db,
            QStringLiteral("SELECT CASE WHEN i = 700 THEN abs(-9223372036854775807 - 1) "
                           "ELSE i END FROM n")));
        // The model has read fewer than 700 rows, so the failing row is still ahead when
        // fetchAllRows runs.
        QVERIFY(model.rowCount() < 700);
        QVERIFY_THROWS_EXCEPTION(DbError, fetchAllRows(model));

        // The statement fails before any row; the model alone would show 0 rows, which must not
        // pass for an empty list.
        model.setQuery(QStringLiteral("SELECT * FROM missing"), db);
        try {
            fetchAllRows(model);
            QFAIL("a failed statement read as an empty list");
        } catch (const DbError &error) {
            // The code is compared as int, as engineCode() returns it.
            QCOMPARE(error.engineCode(), int(EngineError::NotFound));
        }
    }

    void dictionaryMakesTablesAndIndexes()
    {
        // One table row and four field rows, tab-separated. The table row's last two columns lead
        // to the two indexes counted below, one of which rejects a duplicate CODE.
        const Dictionary dict
            = Dictionary::parse(QStringLiteral("T\tTSG_X\t测试\t!CODE\tNAME;CODE\n"
                                               "F\tTSG_X\tMey\t+\t0\t0\t序号\n"
                                               "F\tTSG_X\tCODE\tA\t10\t0\t代码\n"
                                               "F\tTSG_X\tNAME\tA\t20\t0\t名称\n"
                                               "F\tTSG_X\tPRICE\t$\t0\t2\t价格\n"));
        const TableDef *def = dict.table(QStringLiteral("tsg_x"));
        QVERIFY(def);
        // All four field rows belong to TSG_X, Mey included, found through the lower-case name
        // tsg_x.
        QCOMPARE(def->fields.size(), 4);
        // The field is found case-blind: price matches PRICE.
        QVERIFY(isDictionaryField(dict, QStringLiteral("TSG_X"), QStringLiteral("price")));
        // Text that is no field of the table is refused.
        QVERIFY(
            !isDictionaryField(dict, QStringLiteral("TSG_X"), QStringLiteral("1;DROP TABLE x")));

        QSqlDatabase db = open();
        // The table is made with its fields and indexes from the definition.
        createTable(db, *def);
        QVERIFY(tableExists(db, QStringLiteral("tsg_x")));
        execSql(db, QStringLiteral("INSERT INTO TSG_X (CODE, NAME) VALUES ('a', 'n')"));
        try {
            // 'a' is already in CODE, so this second row must fail on the unique index.
            execSql(db, QStringLiteral("INSERT INTO TSG_X (CODE, NAME) VALUES ('a', 'm')"));
            QFAIL("the unique index did not hold");
        } catch (const DbError &e) {
            QCOMPARE(e.engineCode(), EngineError::KeyViolation);
        }
        // Both index definitions become indexes on TSG_X.
        QCOMPARE(scalar(db,
                     QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='index' "
                                    "AND tbl_name='TSG_X'"))
                     .toInt(),
            2);
        // Holds one row by now, so its size is above zero.
        QVERIFY(tableSize(db, QStringLiteral("TSG_X")) > 0);
        execSql(db, QStringLiteral("DROP TABLE TSG_X"));
        QVERIFY(!tableExists(db, QStringLiteral("TSG_X")));
    }

    // A field row joins its table whatever the case of the name, and a field of a table no
    // table row names gets a table of its own: alike whether the rows come from a file or
    // from a library's fsysinde and fsysdata.
    void fieldRowsFindTheirTable()
    {
        // The field rows name tsg_x in lower case and TSG_Y, which has no table row; TSG_Y's field
        // sits between the two TSG_X fields.
        const Dictionary parsed
            = Dictionary::parse(QStringLiteral("T\tTSG_X\t测试\tCODE\n"
                                               "F\ttsg_x\tCODE\tA\t10\t0\t代码\n"
                                               "F\tTSG_Y\tNAME\tA\t20\t0\t名称\n"
                                               "F\tTSG_X\tNAME\tA\t20\t0\t名称\n"));
        QSqlDatabase db = open();
        // The same content as the parsed text, in the two tables a library keeps its dictionary
        // in.
        execSql(db,
            QStringLiteral("CREATE TABLE fsysinde (ftable TEXT, fcname TEXT, findex1 TEXT, "
                           "findex2 TEXT, findex3 TEXT, findex4 TEXT, findex5 TEXT, "
                           "findex6 TEXT, findex7 TEXT, findex8 TEXT, findex9 TEXT, "
                           "findex10 TEXT)"));
        execSql(db,
            QStringLiteral("CREATE TABLE fsysdata (KEY INTEGER, Ftable TEXT, Ffield TEXT, "
                           "Ftype TEXT, Flength INTEGER, Fdec INTEGER, Fcname TEXT, "
                           "Flinktable TEXT, FlinkKey TEXT)"));
        execSql(db,
            QStringLiteral("INSERT INTO fsysinde (ftable, fcname, findex1) "
                           "VALUES ('TSG_X', '测试', 'CODE')"));
        execSql(db,
            QStringLiteral("INSERT INTO fsysdata VALUES (1, 'tsg_x', 'CODE', 'A', 10, 0, "
                           "'代码', NULL, NULL), (2, 'TSG_Y', 'NAME', 'A', 20, 0, '名称', "
                           "NULL, NULL), (3, 'TSG_X', 'NAME', 'A', 20, 0, '名称', NULL, NULL)"));
        // Read from the two tables just filled; it must match the parsed one in every check below.
        const Dictionary read = Dictionary::fromDatabase(db);
        for (const Dictionary *dict : { &parsed, &read }) {
            // Two tables: TSG_Y is made from its field row alone.
            QCOMPARE(dict->tables().size(), 2);
            const TableDef *x = dict->table(QStringLiteral("TSG_X"));
            QVERIFY(x);
            QCOMPARE(x->caption, QStringLiteral("测试"));
            QCOMPARE(x->indexes, QStringList { QStringLiteral("CODE") });
            QCOMPARE(x->fields.size(), 2);
            // Fields keep the order of their rows: CODE before NAME, with TSG_Y's row between them
            // ignored for TSG_X.
            QCOMPARE(x->fields.at(0).field, QStringLiteral("CODE"));
            QCOMPARE(x->fields.at(1).field, QStringLiteral("NAME"));
            const TableDef *y = dict->table(QStringLiteral("tsg_y"));
            QVERIFY(y);
            // Looked up as tsg_y but named as its field row spells it.
            QCOMPARE(y->table, QStringLiteral("TSG_Y"));
            // No table row names TSG_Y, so it has no caption.
            QVERIFY(y->caption.isEmpty());
            QCOMPARE(y->fields.size(), 1);
            QCOMPARE(y->fields.at(0).caption, QStringLiteral("名称"));
        }
    }

    void libraryDatabaseFromStartData()
    {
        QSqlDatabase db = open(QStringLiteral("lib"));
        // Builds a library database on the "lib" connection with the given table password.
        createLibraryDatabase(db, QStringLiteral("secret"));
        QVERIFY(tableExists(db, QStringLiteral("tsgyh")));
        // TSGLOGIN is not among the tables made.
        QVERIFY(!tableExists(db, QStringLiteral("TSGLOGIN")));
        // At least one row in tsgyh has BJ set to '1'.
        QVERIFY(
            scalar(db, QStringLiteral("SELECT COUNT(*) FROM tsgyh WHERE BJ = '1'")).toInt() >= 1);
        // The dictionary read back from the database equals the shipped one.
        const Dictionary back = Dictionary::fromDatabase(db);
        const Dictionary shipped = Dictionary::shipped();
        // Same table count, and the same field count in tsgyh, read back from the database as in
        // the shipped dictionary.
        QCOMPARE(back.tables().size(), shipped.tables().size());
        QCOMPARE(back.table(QStringLiteral("tsgyh"))->fields.size(),
            shipped.table(QStringLiteral("tsgyh"))->fields.size());
        // Only the password the database was made with matches.
        QVERIFY(tablePasswordMatches(db, QStringLiteral("secret")));
        QVERIFY(!tablePasswordMatches(db, QStringLiteral("other")));
    }

    void cachedStatementsHoldNoSnapshot()
    {
        QSqlDatabase db = open();
        execSql(db, QStringLiteral("CREATE TABLE a (k INTEGER)"));
        execSql(db, QStringLiteral("INSERT INTO a VALUES (1), (2), (3)"));
        const QString sql = QStringLiteral("SELECT k FROM a WHERE k >= ? ORDER BY k");
        {
            // A reader left after its first row ...
            CachedSql first(db, sql, { 1 });
            // Stays open after its first row while a second reader with the same text runs.
            QVERIFY(first.next());
            // ... and the same text again further down the stack, which must not disturb it.
            CachedSql nested(db, sql, { 3 });
            // The nested reader starts at 3 and ends after it, without moving the first one.
            QVERIFY(nested.next());
            QCOMPARE(nested.value(QStringLiteral("k")).toInt(), 3);
            QVERIFY(!nested.next());
            // The first reader goes on where it stopped: 2.
            QVERIFY(first.next());
            QCOMPARE(first.value(QStringLiteral("k")).toInt(), 2);
        }
        // Another connection writes; the cached statement reads the new row, so the
        // guard held no read snapshot, and the writer was not blocked by it.
        execSql(openDatabaseFile(
                    QStringLiteral("lib"), m_dir.filePath(QStringLiteral("t.sqlite")), false),
            QStringLiteral("INSERT INTO a VALUES (4)"));
        // The cached statement counts 4 rows, the other connection's row included.
        QCOMPARE(
            cachedScalar(db, QStringLiteral("SELECT COUNT(*) FROM a WHERE k >= ?"), { 1 }).toInt(),
            4);
        // A new bound value on the same cached text: only the row 4.
        QCOMPARE(
            cachedScalar(db, QStringLiteral("SELECT COUNT(*) FROM a WHERE k >= ?"), { 4 }).toInt(),
            1);

        // Closed and opened again under the same name: the statements are the new file's.
        closeDatabase(QStringLiteral("lib"));
        // This copy of the old handle is let go before the name "t" is opened again on a new,
        // empty file.
        db = QSqlDatabase();
        db = open();
        execSql(db, QStringLiteral("CREATE TABLE a (k INTEGER)"));
        // 0 rows: the statement runs on the new file, which holds no rows yet.
        QCOMPARE(
            cachedScalar(db, QStringLiteral("SELECT COUNT(*) FROM a WHERE k >= ?"), { 1 }).toInt(),
            0);
        // A failing write reports its error and leaves the statement usable.
        execSql(db, QStringLiteral("CREATE UNIQUE INDEX ak ON a (k)"));
        // 7 is inserted; the second 7 fails on the unique index ak; 8 then goes in through the
        // same cached statement.
        runCached(db, QStringLiteral("INSERT INTO a VALUES (?)"), { 7 });
        QVERIFY_THROWS_EXCEPTION(
            DbError, runCached(db, QStringLiteral("INSERT INTO a VALUES (?)"), { 7 }));
        runCached(db, QStringLiteral("INSERT INTO a VALUES (?)"), { 8 });
        // Two rows, 7 and 8; the failed insert left nothing.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM a")).toInt(), 2);
    }

    // A cached statement reads and binds every kind of value as Qt's own queries do, so a
    // caller may use either path for the same column.
    void cachedValuesAsQtGivesThem_data()
    {
        // Each row binds one value through both Qt's query and the cached statement.
        QTest::addColumn<QVariant>("bound");
        // Larger than any 32-bit int, so it must bind as a 64-bit integer.
        QTest::addRow("whole number") << QVariant(qint64(1) << 40);
        QTest::addRow("int") << QVariant(7);
        QTest::addRow("flag") << QVariant(true);
        QTest::addRow("real") << QVariant(30.5);
        QTest::addRow("text") << QVariant(QStringLiteral("书名 A"));
        // An empty, non-null string; QLatin1String("") makes it non-null, unlike the null QString
        // rows below.
        QTest::addRow("empty text") << QVariant(QString(QLatin1String("")));
        // A null QVariant of type QString.
        QTest::addRow("null text") << QVariant(QMetaType(QMetaType::QString));
        QTest::addRow("null QString") << QVariant(QString());
        QTest::addRow("long text") << QVariant(QString(300, QLatin1Char('x')));
        // Below U+0100 but not ASCII: one byte each in Latin-1, two in UTF-8.
        QTest::addRow("accented text") << QVariant(QStringLiteral("Café Müller ±5"));
        QTest::addRow("date") << QVariant(QDate(2026, 2, 28));
        // Two bytes, a zero and 0xff, which text would not carry.
        QTest::addRow("bytes") << QVariant(QByteArray("\0\xff", 2));
        QTest::addRow("empty bytes") << QVariant(QByteArray(""));
        // An invalid QVariant, with no type at all.
        QTest::addRow("invalid") << QVariant();
    }

    void cachedValuesAsQtGivesThem()
    {
        QFETCH(QVariant, bound);
        QSqlDatabase db = open();
        // typeof and quote show the storage class and literal the engine got, so the comparisons
        // cover how the value was bound, not only how it reads back.
        const QString sql = QStringLiteral(
            "WITH v (x) AS (SELECT ?) SELECT x, typeof(x) AS kind, quote(x) FROM v");
        // The same text and value go through Qt's own query and through CachedSql, then each
        // column is compared.
        QSqlQuery qt = execSql(db, sql, { bound });
        QVERIFY(qt.next());
        CachedSql ours(db, sql, { bound });
        QVERIFY(ours.next());
        for (int column = 0; column < 3; ++column) {
            // Type id, nullness and value must all agree for x, its kind and its quoted literal.
            QCOMPARE(ours.value(column).typeId(), qt.value(column).typeId());
            QCOMPARE(ours.value(column).isNull(), qt.value(column).isNull());
            QCOMPARE(ours.value(column), qt.value(column));
        }
        QCOMPARE(ours.isNull(0), qt.value(0).isNull());
        QCOMPARE(ours.text(0), qt.value(0).toString());
        // "Kind" against the alias "kind": the lookup by name is case-blind.
        QCOMPARE(ours.value(QStringLiteral("Kind")), qt.value(1));
        // The statement gives exactly one row.
        QVERIFY(!ours.next());
    }

    // Failures of the engine's own statements carry the engine codes the windows tell
    // apart, and leave the statement usable.
    void cachedStatementFailures()
    {
        QSqlDatabase db = open();
        execSql(db, QStringLiteral("CREATE TABLE a (k TEXT NOT NULL, u TEXT)"));
        execSql(db, QStringLiteral("CREATE UNIQUE INDEX a_u ON a (u)"));
        const QString insert = QStringLiteral("INSERT INTO a VALUES (?, ?)");
        // The first row holds u = '1', so the next insert with '1' hits the unique index.
        runCached(db, insert, { QStringLiteral("x"), QStringLiteral("1") });
        // Returns -1 when the statement succeeds, so success never passes for a code.
        auto codeOf = [&](const QString &sql, std::initializer_list<SqlValue> values) {
            try {
                runCached(db, sql, values);
            } catch (const DbError &e) {
                return e.engineCode();
            }
            return -1;
        };
        QCOMPARE(codeOf(insert, { QStringLiteral("y"), QStringLiteral("1") }),
            EngineError::KeyViolation);
        // A null QString binds NULL into the NOT NULL column k.
        QCOMPARE(codeOf(insert, { QString(), QStringLiteral("2") }), EngineError::RequiredField);
        QCOMPARE(codeOf(QStringLiteral("SELECT * FROM missing WHERE k = ?"), { 1 }),
            EngineError::NotFound);
        // Two placeholders but one value: a general failure. The next line shows the statement
        // still runs with both values.
        QCOMPARE(codeOf(insert, { QStringLiteral("z") }), EngineError::General);
        runCached(db, insert, { QStringLiteral("z"), QStringLiteral("2") });
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM a")).toInt(), 2);

        // Another connection holds the write lock: busy, 10245.
        QSqlDatabase other = openDatabaseFile(QStringLiteral("lib"), db.databaseName(), false);
        // BEGIN IMMEDIATE takes the write lock on the second connection at once.
        execSql(other, QStringLiteral("BEGIN IMMEDIATE"));
        // A 10 ms busy wait makes the insert give up quickly instead of waiting for the lock.
        execSql(db, QStringLiteral("PRAGMA busy_timeout = 10"));
        QCOMPARE(codeOf(insert, { QStringLiteral("w"), QStringLiteral("3") }), EngineError::Locked);
        // The lock is released; the same cached insert then succeeds.
        execSql(other, QStringLiteral("ROLLBACK"));
        runCached(db, insert, { QStringLiteral("w"), QStringLiteral("3") });

        // A row the engine cannot make ends the read with an error, not a short list.
        CachedSql rows(db,
            QStringLiteral("SELECT CASE WHEN u = ? THEN abs(-9223372036854775807 - 1) ELSE u END "
                           "FROM a ORDER BY u"),
            { QStringLiteral("2") });
        // Rows sort by u: '1' comes first and reads fine; the row with u = '2' overflows abs() and
        // must throw, not end the list.
        QVERIFY(rows.next());
        QCOMPARE(rows.text(0), QStringLiteral("1"));
        QVERIFY_THROWS_EXCEPTION(DbError, rows.next());
    }

    // A list of values kept past the expressions that made them binds what they were, and
    // a statement run for its effect answers the rows it changed.
    void keptValuesBindWhatTheyWere()
    {
        QSqlDatabase db = open();
        execSql(db, QStringLiteral("CREATE TABLE a (t TEXT, b BLOB, v TEXT, n INTEGER, r REAL)"));
        // The values are made from temporary strings and byte arrays; the list must bind what they
        // held.
        const std::initializer_list<SqlValue> values { QStringLiteral("书名 ") + QString::number(7),
            QByteArray("\0\xff", 2) + QByteArray("x"), QVariant(QDate(2026, 2, 28)), 40, 30.5 };
        // The text the made values came from is gone by now; other text takes its place.
        QStringList others;
        for (int i = 0; i < 64; ++i)
            others << QStringLiteral("其他 ") + QString::number(i);
        const QString insert = QStringLiteral("INSERT INTO a VALUES (?, ?, ?, ?, ?)");
        // Run for its effect, runCached answers the number of rows changed: one per insert.
        QCOMPARE(runCached(db, insert, values), 1);
        QCOMPARE(runCached(db, insert, values), 1);
        // Both rows have n = 40, so 2 rows change; afterwards n is 41 in each.
        QCOMPARE(runCached(db, QStringLiteral("UPDATE a SET n = n + 1 WHERE n = ?"), { 40 }), 2);
        QSqlQuery rows = execSql(db, QStringLiteral("SELECT t, hex(b), v, n, r FROM a"));
        for (int row = 0; row < 2; ++row) {
            QVERIFY(rows.next());
            QCOMPARE(rows.value(0).toString(), QStringLiteral("书名 7"));
            // The blob bytes 00, FF and 'x' read back as hex 00FF78.
            QCOMPARE(rows.value(1).toString(), QStringLiteral("00FF78"));
            // The date bound into a TEXT column reads back as 2026-02-28.
            QCOMPARE(rows.value(2).toString(), QStringLiteral("2026-02-28"));
            QCOMPARE(rows.value(3).toLongLong(), 41);
            QCOMPARE(rows.value(4).toDouble(), 30.5);
        }
        QVERIFY(!rows.next());
    }

    // Closed and opened again under its name without closeDatabase(): the statements of
    // the old handle are not run on the new one.
    void cachedStatementsFollowTheConnection()
    {
        QSqlDatabase db = open();
        execSql(db, QStringLiteral("CREATE TABLE a (k INTEGER)"));
        execSql(db, QStringLiteral("INSERT INTO a VALUES (1)"));
        const QString count = QStringLiteral("SELECT COUNT(*) FROM a WHERE k >= ?");
        QCOMPARE(cachedScalar(db, count, { 0 }).toInt(), 1);
        // Closed directly on the handle, not through closeDatabase().
        db.close();
        // The cached statement must fail on the closed connection instead of running on the old
        // handle.
        QVERIFY_THROWS_EXCEPTION(DbError, cachedScalar(db, count, { 0 }));
        const QString other = m_dir.filePath(QStringLiteral("other.sqlite"));
        QFile::remove(other);
        // Same connection name, another file; the cached statements must be prepared again for it.
        db.setDatabaseName(other);
        QVERIFY(db.open());
        execSql(db, QStringLiteral("CREATE TABLE a (k INTEGER)"));
        // The new file's table is empty, so 0; then one insert gives 1.
        QCOMPARE(cachedScalar(db, count, { 0 }).toInt(), 0);
        runCached(db, QStringLiteral("INSERT INTO a VALUES (?)"), { 5 });
        QCOMPARE(cachedScalar(db, count, { 0 }).toInt(), 1);
    }

    void checkpointsRunInTheBackground()
    {
        QSqlDatabase db = open();
        const QString file = db.databaseName();
        // The checkpointer is given the connection and 20 and lives to the test's end.
        const WalCheckpointer checkpointer(db, 20);
        // While the checkpointer lives, the connection's own automatic checkpoint is raised to
        // 10000 pages, so it does not fire for the rows below.
        QCOMPARE(scalar(db, QStringLiteral("PRAGMA wal_autocheckpoint")).toInt(), 10000);
        execSql(db, QStringLiteral("CREATE TABLE a (v BLOB)"));
        // The main file's size before; the rows go into the write-ahead log first.
        const qint64 before = QFileInfo(file).size();
        {
            Transaction transaction(db);
            // 200 rows of 1000 zero bytes each, about 200 KB, committed in one transaction.
            for (int i = 0; i < 200; ++i)
                execSql(db, QStringLiteral("INSERT INTO a VALUES (zeroblob(1000))"));
            transaction.commit();
        }
        // Far below the connection's own threshold: only the checkpointer moves the rows
        // from the log into the file.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > before + 150 * 1000, 5000);
        // Every row is there after the move into the file.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM a")).toInt(), 200);
    }

    void lookupsSeekOnTheirIndexes_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("index");
        // The condition that marks a loan as open, put into each statement in the same form.
        const QString open = openLoanSql();
        // A count over the reader's open loans can be answered from the index alone, hence a
        // covering index.
        QTest::newRow("open loans of a reader")
            << QStringLiteral("SELECT COUNT(ZJNO) FROM TSG_TSLT WHERE ZJNO = ? AND %1").arg(open)
            << "COVERING INDEX TSG_TSLT_OpenByReader (ZJNO=?)";
        QTest::newRow("open loans of a reader in a class")
            << QStringLiteral("SELECT COUNT(ZJNO) FROM TSG_TSLT WHERE ZJNO = ? AND %1 AND "
                              "substr(IFNULL(TSFLH, ''), 1, 1) = ?")
                   .arg(open)
            << "COVERING INDEX TSG_TSLT_OpenByReader (ZJNO=?)";
        // SELECT * needs the rows themselves, so the plan reads INDEX, not COVERING INDEX.
        QTest::newRow("open loan list of a reader")
            << QStringLiteral("SELECT * FROM TSG_TSLT WHERE ZJNO = ? AND %1 ORDER BY Mey").arg(open)
            << "INDEX TSG_TSLT_OpenByReader (ZJNO=?)";
        // The NOCASE comparison must still seek on the index; ORDER BY TXMBH = ? DESC puts an
        // exact-case match first.
        QTest::newRow("open loan of a barcode, case-blind")
            << QStringLiteral("SELECT * FROM TSG_TSLT WHERE TXMBH = ? COLLATE NOCASE AND %1 "
                              "ORDER BY TXMBH = ? DESC LIMIT 1")
                   .arg(open)
            << "INDEX TSG_TSLT_OpenByBarcode (TXMBH=?)";
        // With the prefix L. the open-loan condition names the alias and must still use the reader
        // index.
        QTest::newRow("open loans with a table alias")
            << QStringLiteral("SELECT COUNT(*) FROM TSG_TSLT L WHERE L.ZJNO = ? AND %1")
                   .arg(openLoanSql(QStringLiteral("L.")))
            << "COVERING INDEX TSG_TSLT_OpenByReader (ZJNO=?)";
        // Copies are looked up by barcode case-blind on their own NOCASE index.
        QTest::newRow("copy of a barcode, case-blind") << QStringLiteral(
            "SELECT SJHRK FROM TSG_TXM WHERE TXMBH = ? COLLATE NOCASE "
            "ORDER BY TXMBH = ? DESC LIMIT 1") << "INDEX TSG_TXM_BarcodeNocase (TXMBH=?)";
    }
    void lookupsSeekOnTheirIndexes()
    {
        QFETCH(QString, sql);
        QFETCH(QString, index);
        // A full library database, with its dictionary's own indexes on the same tables.
        QSqlDatabase db = open(QStringLiteral("lib"));
        createLibraryDatabase(db, QStringLiteral("secret"));
        // An older library without them gets them when it is opened.
        for (const QString &name :
            { QStringLiteral("TSG_TSLT_OpenByReader"), QStringLiteral("TSG_TSLT_OpenByBarcode"),
                QStringLiteral("TSG_TXM_BarcodeNocase") })
            execSql(db, QStringLiteral("DROP INDEX %1").arg(name));
        // Must make again the three indexes just dropped.
        ensureLookupIndexes(db);
        // With statistics that make the dictionary's own indexes look as good or better.
        execSql(db, QStringLiteral("ANALYZE"));
        // One detail line per step of the plan, joined with | for the checks.
        QStringList plan;
        // The plan for bound values, without binding them.
        QSqlQuery q = execSql(db,
            QStringLiteral("EXPLAIN QUERY PLAN ")
                + QString(sql).replace(u'?', QStringLiteral("'x'")));
        // EXPLAIN QUERY PLAN gives each step's text in its detail column.
        while (q.next())
            plan << q.value(QStringLiteral("detail")).toString();
        // SEARCH means a seek, not a SCAN of the table; the index text must show which index and
        // on which column.
        QVERIFY2(
            plan.join(u'|').contains(QStringLiteral("SEARCH ")) && plan.join(u'|').contains(index),
            qPrintable(plan.join(u'|')));
    }

    // A setting that cannot be put back (its connection closed under it, as a restore
    // does) is no silent loss: the log names the setting, the value it was to get back
    // and why.
    void failedRestoreOfASettingIsLogged()
    {
        QSqlDatabase db = open();
        // 1000 is the value the guard must put back.
        QCOMPARE(scalar(db, QStringLiteral("PRAGMA wal_autocheckpoint")).toInt(), 1000);
        // QtTest fails the test if this warning never comes, so the failed restore must be logged,
        // with the setting, the value 1000 and a reason.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^lectora: 数据库设置 wal_autocheckpoint 没有恢复为 "
                                              "1000：.+")));
        {
            // Sets wal_autocheckpoint to 0 for the guard's lifetime and puts the old value back
            // when it ends.
            const EngineSettingForAWhile guard(
                db, QStringLiteral("wal_autocheckpoint"), QStringLiteral("0"));
            QCOMPARE(scalar(db, QStringLiteral("PRAGMA wal_autocheckpoint")).toInt(), 0);
            // Closing the connection inside the scope makes the restore at the guard's end fail,
            // which produces the warning.
            db.close();
        }
    }

    void tablePasswordSetting()
    {
        // The folder is given with its trailing slash.
        const QString pub = m_dir.path() + QLatin1Char('/');
        // Writing returns true and reading gives the same text back.
        QVERIFY(writeTablePassword(pub, QStringLiteral("abc")));
        QCOMPARE(readTablePassword(pub), QStringLiteral("abc"));
        // The password file is readable by its owner and neither readable nor writable by group or
        // others.
        const QFile::Permissions perms = QFile::permissions(tablePasswordFile(pub));
        QVERIFY(perms & QFile::ReadOwner);
        QVERIFY(!(
            perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));
        // Two calls give different passwords.
        QVERIFY(newTablePassword() != newTablePassword());
    }
};

// No GUI application object: the tests use no widgets.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
