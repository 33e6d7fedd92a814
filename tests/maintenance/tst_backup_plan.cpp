/*
 * Checks the backup plan without touching a disk: a plan is built from table files and an
 * operator's state, and the tests read its manifest and the refusals it gives before compressing,
 * once the compressed size is set, and for a target disk. Sizes are passed in as plain numbers, so
 * each data row pins one threshold, with -1 standing for a free space that could not be measured.
 * The refusal texts are compared whole or by their ending, so their wording is part of what is
 * tested.
 */
#include "maintenance/backup_plan.h"
#include "test_tree.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;
using namespace lectora::maintenance;

namespace {

// The refusal for more than 2147483647 bytes, the largest 32-bit signed value; the uncompressed
// total and the compressed size both get this same text.
const QString kTooLarge = QStringLiteral("备份数据超过 2,147,483,647 字节，不能备份！");

AppState operatorState()
{
    // A fixed operator and working date, so that the manifest's CZY and BACKUPTIME can be compared
    // as exact strings.
    AppState state;
    state.OperatorCode = QStringLiteral("0007");
    state.OperatorName = QStringLiteral("王芳");
    state.WorkDate = QDate(2026, 3, 2);
    return state;
}

// A set of one table file of `bytes` bytes (the plan never opens the files).
BackupPlan planOf(qint64 bytes)
{
    // Only the size matters to the checks that use this, so the path need not exist.
    return BackupPlan({ TableFile { QStringLiteral("TSG_TSLT"), QStringLiteral("流通库"),
                          QStringLiteral("/work/TSG_TSLT.DB"), bytes } },
        operatorState());
}

} // namespace

class TestBackupPlan : public QObject
{
    Q_OBJECT

private slots:
    // The manifest names the operator, the working date with the clock's time of day, and
    // the files in their order under their table names.
    void manifestOfTheCollectedFiles()
    {
        // The clock's date differs from the working date: the manifest takes its date from the
        // state and only the time of day from the clock, in local time.
        const QDateTime moment(QDate(2026, 5, 9), QTime(8, 7, 6), Qt::UTC);
        FixedClock clock(moment);
        const BackupPlan plan({ TableFile { QStringLiteral("tsg_reader"), QStringLiteral("读者库"),
                                    QStringLiteral("/w/a.DB"), 3000 },
                                  TableFile { QStringLiteral("TSG_TXM"), QStringLiteral("条码库"),
                                      QStringLiteral("/w/b.DB"), 1200 } },
            operatorState());
        const BackupManifest &m = plan.manifest();
        // The operator's code and name, joined by a hyphen.
        QCOMPARE(m.CZY, QStringLiteral("0007-王芳"));
        QCOMPARE(m.BACKUPTIME,
            QStringLiteral("2026-03-02 ")
                + moment.toLocalTime().toString(QStringLiteral("HH:mm:ss")));
        QVERIFY(CheckBackupTime(m));
        QCOMPARE(m.FILECOUNT, 2);
        // 3000 + 1200 bytes.
        QCOMPARE(m.TOTALSIZE, 4200);
        // Stays zero until setCompressedSize is called.
        QCOMPARE(m.COMPSIZE, 0);
        QCOMPARE(m.files.size(), 2);
        // The table name tsg_reader is upper-cased and given .DB, whatever the source path's file
        // name is.
        QCOMPARE(m.files.at(0).name, QStringLiteral("TSG_READER.DB"));
        QCOMPARE(m.files.at(0).description, QStringLiteral("读者库"));
        QCOMPARE(m.files.at(0).length, 3000);
        QCOMPARE(m.files.at(1).name, QStringLiteral("TSG_TXM.DB"));
        QCOMPARE(plan.sourceFiles(), QStringList({ "/w/a.DB", "/w/b.DB" }));
    }

    // The set's size within the format, and room for the compressed stream in the work
    // folder: the stream may come out a thousandth larger plus 64 KiB.
    void beforeCompressing_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("workFree");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("room to spare") << qint64(1000000) << qint64(1 << 30) << QString();
        // 1000000 + 1000 (a thousandth) + 65536 (64 KiB) = 1066536 is the least free space that
        // passes; 1066535 fails, and the refusal names the 1,066,536 bytes needed.
        QTest::newRow("room exactly") << qint64(1000000) << qint64(1066536) << QString();
        QTest::newRow("a byte short")
            << qint64(1000000) << qint64(1066535)
            << QStringLiteral("临时目录空间不足 1,066,536 字节，不能压缩备份数据！");
        // -1 means the work folder could not be measured, and it is not refused for that.
        QTest::newRow("work folder not measured") << qint64(1000000) << qint64(-1) << QString();
        QTest::newRow("largest set") << qint64(2147483647) << qint64(-1) << QString();
        QTest::newRow("a byte beyond the format") << qint64(2147483648) << qint64(-1) << kTooLarge;
    }

    void beforeCompressing()
    {
        QFETCH(qint64, total);
        QFETCH(qint64, workFree);
        QFETCH(QString, refusal);
        QCOMPARE(planOf(total).refusalBeforeCompressing(workFree), refusal);
    }

    void compressedSizeWithinTheFormat()
    {
        BackupPlan plan = planOf(10);
        // The largest value is accepted and kept in the manifest; one more is refused with the
        // same text as an oversized total.
        QCOMPARE(plan.setCompressedSize(2147483647), QString());
        QCOMPARE(plan.manifest().COMPSIZE, 2147483647);
        QCOMPARE(plan.setCompressedSize(2147483648), kTooLarge);
    }

    // A disk keeps 2048 bytes back; it is refused only when it can take neither the
    // whole set nor a megabyte-sized volume of it.
    void targetDisk_data()
    {
        QTest::addColumn<qint64>("compressed");
        QTest::addColumn<qint64>("free");
        QTest::addColumn<bool>("network");
        QTest::addColumn<bool>("refused");
        // 2100 free, less the 2048 kept back, leaves 52, so a 52-byte set fits and a 53-byte one
        // does not; no megabyte volume fits either.
        QTest::newRow("small set, small disk") << qint64(52) << qint64(2100) << false << false;
        QTest::newRow("a byte too small") << qint64(53) << qint64(2100) << false << true;
        // 1048576 + 2048 = 1050624: a disk of that much takes one megabyte volume of a
        // 5000000-byte set; one byte less is refused.
        QTest::newRow("a megabyte takes volumes")
            << qint64(5000000) << qint64(1050624) << false << false;
        QTest::newRow("a byte under a megabyte")
            << qint64(5000000) << qint64(1050623) << false << true;
        // An unmeasured disk is refused, unlike an unmeasured work folder.
        QTest::newRow("disk not measured") << qint64(10) << qint64(-1) << false << true;
        // A network folder is accepted even with zero free space reported.
        QTest::newRow("network folder") << qint64(5000000) << qint64(0) << true << false;
    }

    void targetDisk()
    {
        QFETCH(qint64, compressed);
        QFETCH(qint64, free);
        QFETCH(bool, network);
        QFETCH(bool, refused);
        QTemporaryDir target;
        BackupPlan plan = planOf(compressed);
        // The compressed size has to be set before targetRefusal, because that is the size the
        // disk is measured against.
        QCOMPARE(plan.setCompressedSize(compressed), QString());
        const QString refusal = plan.targetRefusal(target.path(), free, network);
        QCOMPARE(refusal.isEmpty(), !refused);
        // The message ends with the free size as it was passed in, then 1050624.
        if (refused)
            QVERIFY(refusal.endsWith(QStringLiteral("盘空间\"%1\"小于\"1050624\"字节!").arg(free)));
    }
};

QTEST_MAIN(TestBackupPlan)
#include "tst_backup_plan.moc"
