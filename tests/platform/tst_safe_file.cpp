// The checks that a file an outside writer made is whole: a writer (a printer, the workbook
// library) can report success for a file the disk took only part of, which must never
// take the older file's place.
#include "file_bytes.h"
#include "platform/chart/chart.h"
#include "platform/chart/chart_view.h"
#include "platform/office_export.h"
#include "platform/report/document.h"
#include "platform/safe_file.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

class TestSafeFile : public QObject
{
    Q_OBJECT
private slots:
    void cutFilesAreNotWhole_data();
    void cutFilesAreNotWhole();
    void appendedBytesAreTakenBack();
};

void TestSafeFile::cutFilesAreNotWhole_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("cut"); // bytes kept: negative counts from the end, 0 keeps all
    for (const char *format : { "pdf", "xlsx" }) {
        QTest::addRow("%s whole", format) << format << 0;
        QTest::addRow("%s without the end of its last line", format) << format << -3;
        QTest::addRow("%s without its trailer", format) << format << -30;
        QTest::addRow("%s cut at a page of the disk", format) << format << 4096;
        QTest::addRow("%s cut at its first bytes", format) << format << 5;
    }
}

void TestSafeFile::cutFilesAreNotWhole()
{
    QFETCH(QString, format);
    QFETCH(int, cut);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("whole.") + format);
    if (format == QLatin1String("pdf")) {
        chart::Chart chart;
        chart.points = { { QStringLiteral("文学"), 40, {} }, { QStringLiteral("历史"), 25, {} } };
        QVERIFY(report::writePdf(
            chart::chartDocument(chart, QSize(600, 400), QPageLayout::Portrait, false), file));
    } else {
        auto rows = std::make_shared<int>(300);
        QVERIFY(writeGridWorkbook(
            file, { { QStringLiteral("书名"), 80, true, ExportKind::Text } },
            [rows](QVariantList &values) {
                values = { QStringLiteral("中文书名%1").arg(*rows) };
                return --*rows >= 0;
            },
            QDate(2026, 3, 9)));
    }
    const QByteArray whole = readFile(file);
    QVERIFY(whole.size() > 4096);
    const QByteArray kept = cut == 0 ? whole
        : cut < 0                    ? whole.left(whole.size() + cut)
                                     : whole.left(cut);
    writeFile(file, kept);
    const auto isWhole = format == QLatin1String("pdf") ? isWholePdf : isWholeZip;
    QCOMPARE(isWhole(file), cut == 0);

    // Written through the one writer with that check, a file that is not whole never takes
    // the older file's place, and nothing of it is left beside it.
    const QString target = dir.filePath(QStringLiteral("older.") + format);
    writeFile(target, "older");
    WholeFileWriter writer(target);
    QCOMPARE(writer.open(), 0);
    QCOMPARE(writer.write(kept), 0);
    QCOMPARE(writer.commit(isWhole) == 0, cut == 0);
    QCOMPARE(readFile(target), cut == 0 ? kept : QByteArray("older"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

// What an export added to a file is taken back unless it was committed; a file the export
// made is removed.
void TestSafeFile::appendedBytesAreTakenBack()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("exp.mrc"));
    writeFile(file, "older\r\n");
    {
        AppendingFile appending(file);
        QCOMPARE(appending.open(), 0);
        QVERIFY(appending.existed());
        QCOMPARE(appending.append("new record\r\n"), 0);
        QCOMPARE(appending.added(), 12);
    }
    QCOMPARE(readFile(file), QByteArray("older\r\n"));
    {
        AppendingFile appending(file);
        QCOMPARE(appending.open(), 0);
        QCOMPARE(appending.append("new record\r\n"), 0);
        QCOMPARE(appending.commit(), 0);
    }
    QCOMPARE(readFile(file), QByteArray("older\r\nnew record\r\n"));
    const QString made = dir.filePath(QStringLiteral("new.mrc"));
    {
        AppendingFile appending(made);
        QCOMPARE(appending.open(), 0);
        QVERIFY(!appending.existed());
        QCOMPARE(appending.append("record\r\n"), 0);
        QCOMPARE(appending.takeBack(), 0);
    }
    QVERIFY(!QFile::exists(made));
}

QTEST_MAIN(TestSafeFile)
#include "tst_safe_file.moc"
