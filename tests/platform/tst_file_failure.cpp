/*
 * Checks how file failures become reason texts for the operator: from an error number plus whether
 * the file was being written, from a Qt file-error kind, and from real failures set up in a
 * temporary folder. Each `_data` slot feeds rows to the slot of the same name without the suffix.
 * The third test builds each cause, makes one open or write fail, takes `errno` at once, and
 * checks the full sentence from `fileFailureText`. `initTestCase` runs first and requires the
 * system's own texts to be English, so `englishIn` can tell any system wording apart from the
 * expected reason.
 */
#include "full_disk.h"
#include "operator_text.h"
#include "platform/file_failure.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <functional>
#include <optional>

using namespace lectora;
using namespace lectora::test;

class TestFileFailure : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void reasonOfEachErrorNumber_data();
    void reasonOfEachErrorNumber();
    void reasonOfEachFailureKind_data();
    void reasonOfEachFailureKind();
    void fileThatFailsIsNamedWithItsReason_data();
    void fileThatFailsIsNamedWithItsReason();
};

// The system's own texts here are English: the reasons must not be taken from them.
void TestFileFailure::initTestCase()
{
    // If this fails, QtTest runs none of the other slots, so no later check can pass by matching a
    // localized system message.
    QVERIFY(systemTextsAreEnglish());
}

void TestFileFailure::reasonOfEachErrorNumber_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("writing");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full") << ENOSPC << true << "磁盘已满";
    QTest::newRow("quota") << EDQUOT << true << "磁盘已满";
    QTest::newRow("too large") << EFBIG << true << "文件超过了磁盘允许的大小";
    QTest::newRow("read-only disk") << EROFS << true << "它所在的磁盘是只读的";
    QTest::newRow("read-only file") << EPERM << true << "文件是只读的";
    QTest::newRow("no right to write") << EACCES << true << "本账户无权写它或它所在的文件夹";
    // The same error number can give two texts: here, and for `EIO` and `ENOENT`, the writing flag
    // picks between them.
    QTest::newRow("no right to read") << EACCES << false << "本账户无权读它";
    QTest::newRow("disk fails writing") << EIO << true << "写磁盘时出错";
    QTest::newRow("disk fails reading") << EIO << false << "读磁盘时出错";
    QTest::newRow("no folder to write in") << ENOENT << true << "它所在的文件夹不存在";
    QTest::newRow("no file to read") << ENOENT << false << "文件不存在";
    // `ENOTDIR` while reading gives the same text as `ENOENT` while writing, since both mean a
    // folder on the path is not there.
    QTest::newRow("a file in the path") << ENOTDIR << false << "它所在的文件夹不存在";
    QTest::newRow("a folder") << EISDIR << true << "这个名字是一个文件夹，不是文件";
    QTest::newRow("too many open") << EMFILE << false << "同时打开的文件太多";
    QTest::newRow("memory") << ENOMEM << false << "内存不足";
    QTest::newRow("long name") << ENAMETOOLONG << true << "文件名太长";
    QTest::newRow("link loop") << ELOOP << false << "文件的链接绕成了圈";
    QTest::newRow("busy") << EBUSY << true << "文件正被其他程序使用";
    QTest::newRow("another disk") << EXDEV << true << "它不能移到另一个磁盘上";
    QTest::newRow("folder not empty") << ENOTEMPTY << true << "文件夹不是空的";
    QTest::newRow("exists") << EEXIST << true << "同名的文件已经存在";
    // A zero error number falls back to the generic disk text, chosen by the writing flag alone.
    QTest::newRow("no number writing") << 0 << true << "写磁盘时出错";
    QTest::newRow("no number reading") << 0 << false << "读磁盘时出错";
    // A number with no text of its own is given as its number; `EPIPE` is 32 on Linux, so the
    // reason ends in 32.
    QTest::newRow("any other") << EPIPE << true << "系统错误号 32";
}

void TestFileFailure::reasonOfEachErrorNumber()
{
    QFETCH(int, error);
    QFETCH(bool, writing);
    QFETCH(QString, reason);
    QCOMPARE(fileFailureReason(error, writing), reason);
}

void TestFileFailure::reasonOfEachFailureKind_data()
{
    // The kind is kept as an `int` and cast back to `QFileDevice::FileError` when fetched, so the
    // enum overload of `fileFailureReason` is the one tested.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("writing");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read") << int(QFileDevice::ReadError) << false << "读磁盘时出错";
    QTest::newRow("write") << int(QFileDevice::WriteError) << true << "写磁盘时出错";
    QTest::newRow("fatal") << int(QFileDevice::FatalError) << true << "磁盘出了无法恢复的错误";
    QTest::newRow("resource") << int(QFileDevice::ResourceError) << true
                              << "磁盘已满或系统资源不足";
    QTest::newRow("open") << int(QFileDevice::OpenError) << false << "打不开它";
    QTest::newRow("abort") << int(QFileDevice::AbortError) << true << "操作被中止";
    QTest::newRow("time out") << int(QFileDevice::TimeOutError) << false << "等待磁盘超时";
    QTest::newRow("remove") << int(QFileDevice::RemoveError) << true << "删不掉它";
    QTest::newRow("rename") << int(QFileDevice::RenameError) << true << "改不了它的名字";
    QTest::newRow("position") << int(QFileDevice::PositionError) << false << "在文件中定位时出错";
    QTest::newRow("resize") << int(QFileDevice::ResizeError) << true << "改不了它的大小";
    QTest::newRow("permissions") << int(QFileDevice::PermissionsError) << true << "改不了它的权限";
    QTest::newRow("copy") << int(QFileDevice::CopyError) << true << "复制它时出错";
    // `UnspecifiedError` behaves like error number 0: only the writing flag picks the text.
    QTest::newRow("unspecified reading")
        << int(QFileDevice::UnspecifiedError) << false << "读磁盘时出错";
    QTest::newRow("unspecified writing")
        << int(QFileDevice::UnspecifiedError) << true << "写磁盘时出错";
}

void TestFileFailure::reasonOfEachFailureKind()
{
    QFETCH(int, kind);
    QFETCH(bool, writing);
    QFETCH(QString, reason);
    QCOMPARE(fileFailureReason(QFileDevice::FileError(kind), writing), reason);
}

void TestFileFailure::fileThatFailsIsNamedWithItsReason_data()
{
    // `cause` is a keyword the test slot matches to decide what to set up before the failing call.
    QTest::addColumn<QString>("cause");
    QTest::addColumn<bool>("writing");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << "missing" << false << "文件不存在";
    QTest::newRow("missing folder") << "no folder" << true << "它所在的文件夹不存在";
    QTest::newRow("a folder in its place, read")
        << "folder" << false << "这个名字是一个文件夹，不是文件";
    QTest::newRow("a folder in its place, written")
        << "folder" << true << "这个名字是一个文件夹，不是文件";
    QTest::newRow("read-only file") << "read-only" << true << "文件是只读的";
    QTest::newRow("no right to read") << "mode 000" << false << "本账户无权读它";
    QTest::newRow("no right to the folder")
        << "closed folder" << true << "本账户无权写它或它所在的文件夹";
    QTest::newRow("read-only disk") << "read-only disk" << true << "它所在的磁盘是只读的";
    QTest::newRow("full disk") << "full disk" << true << "磁盘已满";
    // Qt tells a write the disk took nothing of as its own kind of failure.
    QTest::newRow("full disk, nothing of a write taken")
        << "full disk, nothing taken" << true << "磁盘已满";
}

// A file opened, read or written through Qt that fails is told by the reason of the failure
// the system reports, the file named, never the system's English words.
void TestFileFailure::fileThatFailsIsNamedWithItsReason()
{
    QFETCH(QString, cause);
    QFETCH(bool, writing);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("盘"));
    QVERIFY(QDir().mkpath(folder));
    QString name = folder + QStringLiteral("/书目.txt");
    // `mountSmallDisk` fills `undo` with the step that unmounts. The guard runs it on every exit,
    // including a failed `QVERIFY` or a skip. The guard is declared after `dir`, so it is
    // destroyed first, and the disk is unmounted before the temporary folder is removed.
    std::function<void()> undo;
    const auto unmount = qScopeGuard([&] {
        if (undo)
            undo();
    });
    // Emplaced only just before the failing call and reset right after it, so setup and the final
    // checks run as the test's own account.
    std::optional<AsAnotherUser> other;
    const bool full = cause.startsWith(QLatin1String("full disk"));
    const bool asAnother = cause == QLatin1String("read-only") || cause == QLatin1String("mode 000")
        || cause == QLatin1String("closed folder");
    if (asAnother) {
        // The superuser may do anything with any file: these run as an account of no rights,
        // which may enter the folders and write nothing in them.
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
            | QFile::ExeOther;
        // The owner keeps full rights; others may list and enter, but not write. For "closed
        // folder" this alone makes the write fail.
        QVERIFY(QFile::setPermissions(dir.path(), open));
        QVERIFY(QFile::setPermissions(folder, open));
    }
    // The subfolder is never made, so opening for writing fails on the missing folder.
    if (cause == QLatin1String("no folder")) {
        name = folder + QStringLiteral("/没有/书目.txt");
    } else if (cause == QLatin1String("folder")) {
        // Makes a folder under the file's own name.
        QVERIFY(QDir().mkpath(name));
    } else if (cause != QLatin1String("missing") && cause != QLatin1String("closed folder")) {
        // Both disk causes and both full-disk rows need a small disk mounted on the folder;
        // without root the row is skipped.
        if (cause.endsWith(QLatin1String("disk")) || full) {
            if (!mountSmallDisk(folder, "8m", undo))
                LECTORA_SKIP(QStringLiteral("a disk can be mounted only as root"));
        }
        // The file is written before any mode or disk change, because a read-only file or disk
        // could not be made afterwards.
        QFile made(name);
        QVERIFY(made.open(QIODevice::WriteOnly));
        made.write("ISBN 7-1\n");
        made.close();
        if (cause == QLatin1String("read-only"))
            QVERIFY(QFile::setPermissions(name, QFile::ReadOwner | QFile::ReadOther));
        if (cause == QLatin1String("mode 000"))
            QVERIFY(QFile::setPermissions(name, {}));
        if (cause == QLatin1String("read-only disk"))
            QCOMPARE(makeDiskReadOnly(folder), FullDisk::Ready);
        if (full)
            QCOMPARE(fillDisk(folder), FullDisk::Ready);
    }

    // The account switch comes after setup, which needs the owner's rights to create and chmod the
    // files.
    if (asAnother)
        other.emplace();
    QFile file(name);
    int error = 0;
    if (full) {
        // The disk takes nothing more: the file opens, and the write is refused.
        QVERIFY(file.open(QIODevice::Append));
        const QByteArray block(1 << 16, 'x');
        // Writes 64 KiB blocks and flushes each one until a write or a flush comes up short; for
        // "full disk" that short call leaves `errno`.
        while (file.write(block) == block.size() && file.flush()) { }
        // In the "nothing taken" row, one more write after the loop must be refused whole,
        // returning -1 with `ResourceError`; its `errno` is the one checked.
        if (cause != QLatin1String("full disk")) {
            QCOMPARE(file.write(block), -1);
            QCOMPARE(file.error(), QFileDevice::ResourceError);
        }
        // Read straight after the failing call, before any other call can overwrite it.
        error = errno;
    } else {
        QVERIFY(!file.open(writing ? QIODevice::WriteOnly : QIODevice::ReadOnly));
        error = errno;
    }
    // Switches back before the texts are built and compared, so cleanup by the guard and `dir`
    // runs with the owner's rights.
    other.reset();
    const QString text = fileFailureText(file, writing, error);
    QCOMPARE(text,
        (writing ? QStringLiteral("文件“%1”写不进去，%2。")
                 : QStringLiteral("文件“%1”读不出来，%2。"))
            .arg(name, reason));
    // The file name is passed as allowed text, since the temporary path may hold Latin letters
    // that are not system wording.
    QCOMPARE(englishIn(text, { name }), QString());
}

QTEST_GUILESS_MAIN(TestFileFailure)
#include "tst_file_failure.moc"
