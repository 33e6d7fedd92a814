/*
 * Tests the login start-up and the password check. PrepareLogin is run against a TestTree for the
 * operator list, the single-user lock, the activity log and the notices that end the program.
 * CheckLogin is tested for its password rules and state updates, and LoginDialog for its messages
 * and keyboard focus. Other tests cover the lock across processes and accounts, the removal of
 * unfinished-write leftovers and the rows LogModuleActivity writes. Seeding goes through db()
 * after openAsSuperUser, and the databases are closed before PrepareLogin runs. main doubles as a
 * helper process: with LECTORA_HOLD_LOCK set, it takes the lock, prints the outcome and waits for
 * stdin to close.
 */
#include "platform/database_connection.h"
#include "platform/gbk.h"
#include "platform/ini_file.h"
#include "platform/safe_file.h"
#include "platform/single_user_lock.h"
#include "platform/sql_query.h"
#include "shell/login.h"
#include "shell/login_window.h"
#include "shell/passwords.h"
#include "test_tree.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyleOption>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace lectora;
using namespace lectora::test;

namespace {
// Overwrites the stored password BM of the BJ '1' row with this code. "stored" must already be in
// stored form, for example the output of EncodePassword.
void setPassword(QSqlDatabase db, const QString &code, const QString &stored)
{
    execSql(db, QStringLiteral("UPDATE tsgyh SET BM = ? WHERE BJ = '1' AND USERNAME = ?"),
        { stored, code });
}

// Inserts an operator row with BJ '1'. The name goes in MENUCODE, and the expected display strings
// join the code with this name.
void addOperator(QSqlDatabase db, const QString &code, const QString &name, const QString &stored)
{
    execSql(db,
        QStringLiteral("INSERT INTO tsgyh (BJ, USERNAME, BM, HASSUB, USEBJ, MENUCODE) "
                       "VALUES ('1', ?, ?, 0, 0, ?)"),
        { code, stored, name });
}
} // namespace

class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    // Only A1 and SYS are expected, so the TREL row is left out of the offered operators even
    // though it is an ordinary BJ '1' row.
    void preparationOffersOperatorsButNotTheTemplate()
    {
        TestTree tree;
        tree.openAsSuperUser();
        addOperator(tree.db(), QStringLiteral("TREL"), QStringLiteral("模板"), QString());
        addOperator(tree.db(), QStringLiteral("A1"), QStringLiteral("张三"), QString());
        // The databases are closed so that PrepareLogin opens them itself, as it would at
        // start-up.
        tree.data().closeDatabases();

        const LoginPreparation prep = PrepareLogin(tree.state(), tree.data(), tree.programDir());
        QVERIFY(!prep.endProgram);
        QVERIFY(prep.notices.isEmpty());
        QStringList shown;
        for (const OperatorEntry &op : prep.operators)
            shown << op.display();
        QCOMPARE(
            shown, QStringList({ QStringLiteral("A1 张三"), QStringLiteral("SYS 系统管理员") }));
        // A successful preparation leaves the lock held and the activity log open for the rest of
        // the run.
        QVERIFY(tree.data().lock().isHeld());
        QVERIFY(tree.data().activityLogOpen());
    }

    // A "stored" value of "hash:" followed by x means EncodePassword(x), "legacy:" means the old
    // scrambled form, and an empty value leaves BM empty. An empty message means the login must
    // succeed.
    void checkLogin_data()
    {
        QTest::addColumn<QString>("stored"); // "hash:x" means EncodePassword(x)
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");

        // An empty entry fails as a bad user name before any password is looked at. An empty
        // password is accepted when the stored hash is of an empty string.
        QTest::newRow("no operator chosen") << "hash:"
                                            << ""
                                            << "" << QStringLiteral("用户名错!");
        QTest::newRow("empty password of a new operator") << "hash:"
                                                          << "A1 张三"
                                                          << ""
                                                          << "";
        QTest::newRow("wrong password") << "hash:ab"
                                        << "A1 张三"
                                        << "ac" << QStringLiteral("登录口令错!");
        QTest::newRow("right password") << "hash:ab"
                                        << "A1 张三"
                                        << "ab"
                                        << "";
        // Trailing blanks in the typed password are ignored, but letter case counts.
        QTest::newRow("trailing blanks do not count") << "hash:ab"
                                                      << "A1 张三"
                                                      << "ab  "
                                                      << "";
        QTest::newRow("other case") << "hash:ab"
                                    << "A1 张三"
                                    << "AB" << QStringLiteral("登录口令错!");
        QTest::newRow("old scrambled form") << "legacy:pw12"
                                            << "A1 张三"
                                            << "pw12"
                                            << "";
        QTest::newRow("old form, wrong") << "legacy:pw12"
                                         << "A1 张三"
                                         << "pw13" << QStringLiteral("登录口令错!");
        // An empty BM never matches a non-empty typed password.
        QTest::newRow("old form, empty field") << ""
                                               << "A1 张三"
                                               << "x" << QStringLiteral("登录口令错!");
    }

    void checkLogin()
    {
        QFETCH(QString, stored);
        QFETCH(QString, entry);
        QFETCH(QString, typed);
        QFETCH(QString, message);

        TestTree tree;
        tree.openAsSuperUser();
        QString bm;
        // mid(5) and mid(7) cut off the "hash:" and "legacy:" prefixes.
        if (stored.startsWith(QLatin1String("hash:")))
            bm = EncodePassword(stored.mid(5));
        else if (stored.startsWith(QLatin1String("legacy:"))) {
            // The scrambling is its own inverse: scrambling the padded password with the
            // salt behind it gives the six characters an older installation stored.
            const QString salt = QStringLiteral("382913");
            bm = ScramblePassword(PadPassword(stored.mid(7)) + salt) + salt;
        }
        addOperator(tree.db(), QStringLiteral("A1"), QStringLiteral("张三"), bm);

        AppState &state = tree.state();
        // OperatorCode is cleared first, so on success the code can only have been set by
        // CheckLogin.
        state.OperatorCode.clear();
        const QDate picked(2001, 3, 5);
        // The date passed in becomes WorkDate on success.
        const LoginCheck check = CheckLogin(tree.db(), state, entry, typed, picked);
        QCOMPARE(check.message, message);
        // ok holds exactly when no message is returned, and LoginOk mirrors it.
        QCOMPARE(check.ok, message.isEmpty());
        QCOMPARE(state.LoginOk, check.ok);
        if (check.ok) {
            QCOMPARE(state.OperatorCode, QStringLiteral("A1"));
            QCOMPARE(state.OperatorName, QStringLiteral("张三"));
            QCOMPARE(state.WorkDate, picked);
            QVERIFY(!state.IsSuperUser);
            // An old scrambled password is replaced by its hash, which still matches.
            const QString now = scalar(tree.db(),
                QStringLiteral("SELECT BM FROM tsgyh WHERE "
                               "USERNAME = 'A1'"))
                                    .toString();
            // After any successful login the stored BM is in hashed form, even when it started in
            // the old form. The typed text, trailing blanks included, still matches it.
            QVERIFY(isHashedPassword(now));
            QVERIFY(PasswordMatches(now, typed));
        }
    }

    // SYS gets the password "pw", so the dialog can be tried first with a wrong password and then
    // with the right one.
    void loginDialogShowsTheMessagesAndStaysOpen()
    {
        TestTree tree;
        tree.openAsSuperUser();
        setPassword(tree.db(), QStringLiteral("SYS"), EncodePassword(QStringLiteral("pw")));
        tree.data().closeDatabases();
        ScriptedInteraction ui;
        LoginDialog dialog(tree.state(), tree.data(), tree.programDir());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("图书馆管理系统登录"));
        QCOMPARE(dialog.ComboBoxyh->currentText(), QStringLiteral("SYS 系统管理员"));
        // The password field takes at most six characters.
        QCOMPARE(dialog.Editkl->maxLength(), 6);
        // The operator list's highlighted entry can be read: its text stands out from its
        // background (the white of the box must not reach the list).
        dialog.show();
        // The popup is opened on the shown dialog so that its highlighted row can be grabbed as an
        // image.
        dialog.ComboBoxyh->showPopup();
        QAbstractItemView *list = dialog.ComboBoxyh->view();
        QTRY_VERIFY(list->isVisible());
        const QRect entry = list->visualRect(list->currentIndex());
        const QImage shot = list->viewport()->grab(entry).toImage();
        // The background is sampled two pixels in from the left edge at mid-height, where no glyph
        // is expected.
        const QRgb background = shot.pixel(2, shot.height() / 2);
        QVERIFY(QColor(background) != QColor(Qt::white));
        int ink = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                ink += qAbs(qGray(shot.pixel(x, y)) - qGray(background)) > 96;
        QVERIFY2(ink > 20, qPrintable(QString::number(ink)));
        dialog.ComboBoxyh->hidePopup();
        dialog.Editkl->setText(QStringLiteral("bad"));
        // A wrong password shows one message, recorded by ScriptedInteraction, and leaves the
        // result at 0, so the dialog stays open.
        dialog.BitBtnok->click();
        QCOMPARE(ui.texts(), QStringList { QStringLiteral("登录口令错!") });
        QCOMPARE(ui.prompts().first().title, QStringLiteral("Vantry科技"));
        QCOMPARE(dialog.result(), 0);
        dialog.Editkl->setText(QStringLiteral("pw"));
        dialog.BitBtnok->click();
        // The right password accepts the dialog and sets LoginOk.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(tree.state().LoginOk);
    }

    // By keys alone: after "登录口令错!" the password field has the focus with its text
    // selected, so the next try is typed over it and Enter walks on to 确认 again.
    void wrongPasswordIsSelectedForTheNextTry()
    {
        // Drives the dialog with keys alone: Enter moves the focus along the fields and finally
        // presses 确认.
        TestTree tree;
        tree.openAsSuperUser();
        setPassword(tree.db(), QStringLiteral("SYS"), EncodePassword(QStringLiteral("pw")));
        tree.data().closeDatabases();
        ScriptedInteraction ui;
        LoginDialog dialog(tree.state(), tree.data(), tree.programDir());
        dialog.show();
        // The window must be active before key events go to its focus widget.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        const auto type
            = [](const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); };
        const auto enter = [&dialog] { QTest::keyClick(dialog.windowHandle(), Qt::Key_Return); };
        enter();
        type(QStringLiteral("bad"));
        for (int i = 0; i < 3; ++i)
            enter();
        QCOMPARE(ui.texts(), QStringList { QStringLiteral("登录口令错!") });
        // After the failed try the focus is back on the password field, with the wrong text
        // selected so the next keys replace it.
        QCOMPARE(QApplication::focusWidget(), dialog.Editkl);
        QCOMPARE(dialog.Editkl->selectedText(), QStringLiteral("bad"));
        type(QStringLiteral("pw"));
        // Typing over the selection replaces it completely rather than adding to it.
        QCOMPARE(dialog.Editkl->text(), QStringLiteral("pw"));
        for (int i = 0; i < 2; ++i)
            enter();
        // 确认 reached by Enter shows its focus frame, as after Tab: the operator sees it.
        QCOMPARE(QApplication::focusWidget(), dialog.BitBtnok);
        // State_KeyboardFocusChange in the button's style state is what makes the focus frame
        // drawn, as after Tab.
        QStyleOptionButton look;
        look.initFrom(dialog.BitBtnok);
        QVERIFY(look.state & QStyle::State_HasFocus);
        QVERIFY(look.state & QStyle::State_KeyboardFocusChange);
        enter();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The right password adds no second message.
        QCOMPARE(ui.texts().size(), 1);
    }

    // Each row removes one piece the start needs and expects the run to end with a matching
    // reason.
    void missingSupportEndsTheStart_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no BIN in the path") << "nobin";
        QTest::newRow("no library database") << "nodb";
        QTest::newRow("no operator table") << "notable";
        QTest::newRow("no account row") << "noaccount";
    }

    void missingSupportEndsTheStart()
    {
        QFETCH(QString, kind);
        // The constructor's flag is false only for nodb, the row whose tree has no library
        // database.
        TestTree tree(kind != QLatin1String("nodb"));
        QString programDir = tree.programDir();
        if (kind == QLatin1String("nobin"))
            programDir = tree.root() + QStringLiteral("PROGRAM/");
        if (kind == QLatin1String("notable") || kind == QLatin1String("noaccount")) {
            tree.openAsSuperUser();
            execSql(tree.db(),
                kind == QLatin1String("notable")
                    ? QStringLiteral("DROP TABLE tsgyh")
                    : QStringLiteral("DELETE FROM tsgyh WHERE BJ = '1'"));
            tree.data().closeDatabases();
        }
        const LoginPreparation prep = PrepareLogin(tree.state(), tree.data(), programDir);
        QVERIFY(prep.endProgram);
        // Exactly one notice is expected: a fixed heading, a line break, then the reason with the
        // library file's path filled in.
        QCOMPARE(prep.notices.size(), 1);
        // What is missing, and where, comes under the message.
        const QString library = tsgFile(tree.state().DataDir);
        const QMap<QString, QString> reasons {
            { "nobin", "程序不在安装目录的 BIN 文件夹中，找不到数据目录。" },
            { "nodb", QStringLiteral("找不到数据库文件 %1 或其所在的文件夹。").arg(library) },
            { "notable",
                QStringLiteral("数据库文件 %1 中没有操作员表 TSGYH：它不是本系统的图书馆数据库，"
                               "或这张表已被删除。请从备份恢复。")
                    .arg(library) },
            { "noaccount",
                QStringLiteral("数据库文件 %1 的操作员表 TSGYH 中没有可登录的操作员。")
                    .arg(library) },
        };
        QCOMPARE(prep.notices.first().text,
            QStringLiteral("系统错误!缺相应支持文件!\n") + reasons.value(kind));
        QCOMPARE(prep.notices.first().icon, MessageIcon::Error);
        // A refused start never marks the login as done.
        QVERIFY(!tree.state().LoginOk);
    }

    // Checks that a second process is refused while another holds the lock, and that sample-data
    // mode is not refused.
    void secondProcessIsRefused()
    {
        TestTree tree;
        QProcess holder;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LECTORA_HOLD_LOCK"), tree.state().DataDir);
        holder.setProcessEnvironment(env);
        // The helper is this same test binary; main sees LECTORA_HOLD_LOCK and only holds the
        // lock.
        holder.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(holder.waitForReadyRead(10000));
        // Waiting for "held" ensures the other process owns the lock before this one tries, so the
        // refusal is not a race.
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));

        const LoginPreparation prep = PrepareLogin(tree.state(), tree.data(), tree.programDir());
        QVERIFY(prep.endProgram);
        QCOMPARE(prep.notices.size(), 1);
        QCOMPARE(prep.notices.first().text, QStringLiteral("  已经有用户进入系统，不能在进入。  "));
        QCOMPARE(prep.notices.first().icon, MessageIcon::Error);
        // Nothing of the library stays open for a run that ends.
        QVERIFY(!tree.state().LoginOk);
        // A refused start closes the library database and holds no lock.
        QVERIFY(!tree.data().tsg().isOpen());
        QVERIFY(!tree.data().lock().isHeld());

        // Sample-data mode takes the lock in SAMPDATA, so it is not refused.
        tree.makeLibraryDatabase(true);
        IniFile(tree.state().settingsFile())
            .writeBool(QStringLiteral("TSG_CSCS"), QStringLiteral("SAMPBZ"), true);
        const LoginPreparation sample = PrepareLogin(tree.state(), tree.data(), tree.programDir());
        QVERIFY(!sample.endProgram);
        QVERIFY(tree.state().SampleDataMode);
        QVERIFY(tree.state().DataDir.endsWith(QLatin1String("/SAMPDATA/")));
        QVERIFY(tree.data().lock().isHeld());

        // Closing the helper's stdin ends its getchar loop, so it exits with 0 and frees the lock.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
    }

    // Checks that a lock held by one account is seen as busy by another account, and that the held
    // file is not replaced.
    void lockIsSeenAcrossAccounts()
    {
        QTemporaryDir dir;
        const QString dataDir = dir.path() + QLatin1Char('/');
        // A data folder the operators' accounts share.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
        SingleUserLock lock;
        QCOMPARE(lock.acquire(dataDir), SingleUserLock::Outcome::Held);
        const QByteArray file = QFile::encodeName(SingleUserLock::lockFile(dataDir));
        // The other account may not write this account's lock file (root writes anything,
        // so the child then runs as nobody).
        QVERIFY(::chmod(file.constData(), 0444) == 0);
        struct stat before
        {
        };
        // The inode is recorded so the test can tell afterwards whether the file was replaced.
        QVERIFY(::stat(file.constData(), &before) == 0);

        // Each call starts a fresh child with LECTORA_LOCK_AS_OTHER set and returns its one-line
        // answer. The result of waitForReadyRead is not checked, so a silent child gives an empty
        // answer and fails the compare.
        const auto tryLock = [&] {
            QProcess other;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("LECTORA_HOLD_LOCK"), dataDir);
            env.insert(QStringLiteral("LECTORA_LOCK_AS_OTHER"), QStringLiteral("1"));
            other.setProcessEnvironment(env);
            other.start(QCoreApplication::applicationFilePath(), {});
            other.waitForReadyRead(10000);
            const QByteArray answer = other.readLine().trimmed();
            other.closeWriteChannel();
            other.waitForFinished(10000);
            return answer;
        };
        QCOMPARE(tryLock(), QByteArray("busy"));
        struct stat after
        {
        };
        QVERIFY(::stat(file.constData(), &after) == 0);
        // The same inode means the busy attempt neither deleted the held file nor swapped it for a
        // new one.
        QCOMPARE(after.st_ino, before.st_ino); // the held file was not replaced
        lock.release();
        // Once released, the other account gets the lock, even though the file is read-only to it.
        QCOMPARE(tryLock(), QByteArray("held"));
    }

    // Deletes the lock file between two starts and expects the second start to create it again.
    void deletedLockFileIsMadeAnew()
    {
        TestTree tree;
        QVERIFY(!PrepareLogin(tree.state(), tree.data(), tree.programDir()).endProgram);
        // The lock is released first, because the file of a held lock is not meant to be removed.
        tree.data().lock().release();
        QVERIFY(QFile::remove(SingleUserLock::lockFile(tree.state().DataDir)));
        const LoginPreparation again = PrepareLogin(tree.state(), tree.data(), tree.programDir());
        QVERIFY(!again.endProgram);
        QVERIFY(again.notices.isEmpty());
        QVERIFY(tree.data().lock().isHeld());
        // The second start creates the lock file again and holds it, without any notice.
        QVERIFY(QFileInfo::exists(SingleUserLock::lockFile(tree.state().DataDir)));
    }

    // The start takes away what writes killed halfway left in the folders the program
    // writes to (named as unfinished by the one whole-file writer, held by none), and
    // nothing else: a file of another form, or one a running writer holds, stays.
    void startRemovesUnfinishedWrites()
    {
        TestTree tree;
        QVERIFY(!PrepareLogin(tree.state(), tree.data(), tree.programDir()).endProgram);
        // The first start's lock is released so the second PrepareLogin can take it.
        tree.data().lock().release();
        const AppState &state = tree.state();
        // Each leftover ends in ".unfinished-" followed by eight lower-case letters or digits. The
        // kept files have another suffix, upper-case letters or no suffix at all.
        const QStringList leftovers { state.TempDir + "lectora-grid.xlsx.unfinished-a1b2c3d4",
            state.PubDir + "tsgcshcs.ini.unfinished-0000zzzz",
            state.DataDir + "tablepass.unfinished-k3j9x0qa" };
        const QStringList kept { state.TempDir + "TSG_TSLT.txt.1c85or6",
            state.PubDir + "notes.unfinished-ABCDEFGH", state.DataDir + "tsg.sqlite.unfinished" };
        for (const QString &file : leftovers + kept) {
            QFile made(file);
            QVERIFY(made.open(QIODevice::WriteOnly));
        }
        // An open writer's temporary file belongs to a running write, so the start must leave it
        // in place. open and commit return 0 on success.
        WholeFileWriter running(state.TempDir + "list.pdf");
        QCOMPARE(running.open(), 0);
        QVERIFY(!PrepareLogin(tree.state(), tree.data(), tree.programDir()).endProgram);
        for (const QString &file : leftovers)
            QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
        for (const QString &file : kept + QStringList { running.temporaryName() })
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        // Committing afterwards still succeeds, since the temporary file was never removed.
        QCOMPARE(running.commit(), 0);
    }

    void activityLogRows()
    {
        TestTree tree;
        QVERIFY(!PrepareLogin(tree.state(), tree.data(), tree.programDir()).endProgram);
        AppState &state = tree.state();
        state.OperatorCode = QStringLiteral("A1");
        state.WorkDate = QDate(2001, 3, 5);
        // FixedClock sets the times stored in the rows. They are given in local time and converted
        // to UTC, so the stored 08:00:00 shows they are written back as local time.
        FixedClock clock(QDateTime(QDate(2026, 1, 2), QTime(8, 0, 0), Qt::LocalTime).toUTC());
        // This first call opens a row with B3 set from WorkDate and B30 set from the clock.
        LogModuleActivity(state, tree.data(), QStringLiteral("图书编目"));

        clock.set(QDateTime(QDate(2026, 1, 2), QTime(9, 30, 15), Qt::LocalTime).toUTC());
        state.WorkDate = QDate(2001, 3, 6);
        const QString longCaption = QStringLiteral("一二三四五六七八九十甲乙"); // 24 bytes
        // The second call fills B5 and B50 of the same row, since only one row is expected. The
        // caption is cut to 20 GBK bytes: twelve two-byte characters make 24 bytes, so ten
        // characters are kept.
        LogModuleActivity(state, tree.data(), longCaption);

        QSqlQuery q = execSql(tree.data().activityLog(),
            QStringLiteral("SELECT B0, B1, B3, B30, B4, B5, B50 FROM TSGLOGIN"));
        QVERIFY(q.next());
        // B0 holds "00", and B1 holds the operator code.
        QCOMPARE(q.value(0).toString(), QStringLiteral("00"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("A1"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("2001-03-05"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("08:00:00"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("一二三四五六七八九十"));
        QCOMPARE(gbkLength(q.value(4).toString()), 20);
        QCOMPARE(q.value(5).toString(), QStringLiteral("2001-03-06"));
        QCOMPARE(q.value(6).toString(), QStringLiteral("09:30:15"));
        QVERIFY(!q.next());
    }

    // A 2048-byte file of 'z' is not a database the log can open.
    void unreadableActivityLogIsReportedNotWiped()
    {
        TestTree tree;
        const QString file = tree.state().PubDir + QStringLiteral("tsglogin.sqlite");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(2048, 'z'));
        f.close();
        const LoginPreparation prep = PrepareLogin(tree.state(), tree.data(), tree.programDir());
        // The start ends with an activity-log error rather than a notice.
        QVERIFY(prep.endProgram);
        QVERIFY(!prep.activityLogError.isEmpty());
        // The unchanged size shows the unreadable file was neither wiped nor recreated.
        QCOMPARE(QFileInfo(file).size(), 2048);
    }
};

int main(int argc, char *argv[])
{
    // Run as a second copy that holds the lock until its input closes.
    if (qEnvironmentVariableIsSet("LECTORA_HOLD_LOCK")) {
        // When root, the process switches to uid 65534 so the 0444 lock file applies to it. If the
        // switch fails, it exits with 1 and prints nothing, which leaves the caller an empty
        // answer.
        if (qEnvironmentVariableIsSet("LECTORA_LOCK_AS_OTHER") && ::geteuid() == 0
            && ::setuid(65534) != 0)
            return 1;
        SingleUserLock lock;
        const SingleUserLock::Outcome outcome
            = lock.acquire(qEnvironmentVariable("LECTORA_HOLD_LOCK"));
        // One line, held, busy or failed, tells the parent test the outcome of acquire.
        std::printf(outcome == SingleUserLock::Outcome::Held      ? "held\n"
                : outcome == SingleUserLock::Outcome::HeldByOther ? "busy\n"
                                                                  : "failed\n");
        std::fflush(stdout);
        // Reading until EOF keeps the process, and with it the lock, alive until the parent closes
        // its stdin.
        while (std::getchar() != EOF) { }
        return 0;
    }
    // In a normal run, the program's application is built before runTests runs the slots.
    const auto application = makeProgramApplication(argc, argv);
    TestLogin test;
    return runTests(&test, argc, argv);
}

#include "tst_login.moc"
