/*
 * Tests the catalog's MARC windows: ShowMarcRecord laying a record's labels into a scroll area,
 * and the export and import commands run against a TestTree database. A ScriptedInteraction
 * supplies each file choice and message-box answer and records every prompt, so each command is
 * judged by the prompts it raised, the files left in a temporary directory and the rows stored.
 * FixedClock pins the time the commands stamp. The full-disk case needs a small mounted disk and
 * skips when it cannot mount one.
 */
#include "catalog/cnmarc_template.h"
#include "catalog/marc_exchange_commands.h"
#include "catalog/marc_record_view.h"
#include "platform/sql_query.h"

#include "file_bytes.h"
#include "full_disk.h"
#include "test_tree.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace lectora;
using namespace lectora::test;

namespace {

// A fixed UTC instant that serves as the FixedClock time and, turned into local time, as the
// view's "now" and the log's expected stamp, so no expectation depends on the machine's clock or
// time zone.
const QDateTime kNowUtc(QDate(2026, 12, 14), QTime(6, 30, 15), Qt::UTC);

// Returns -1 when the query yields no row, so a failed count shows up as a mismatch rather than as
// zero.
int bookCount(QSqlDatabase db)
{
    QSqlQuery q(QStringLiteral("SELECT COUNT(*) FROM TSG_TSGC"), db);
    return q.next() ? q.value(0).toInt() : -1;
}

// Collects the texts of the QLabel descendants of page, in findChildren order, skipping empty
// ones, so the counts below count only labels that show something.
QStringList labelTexts(const QWidget *page)
{
    QStringList texts;
    for (const QLabel *label : page->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts;
}

} // namespace

class TestMarcWindows : public QObject
{
    Q_OBJECT
private slots:
    void recordViewOnScrollBox();
    void exportAndImportCommands();
    void cancelledAndFailedCommands();
    void exportOntoAFullDiskIsTakenBack();
};

void TestMarcWindows::recordViewOnScrollBox()
{
    QStringList tags;
    QStringList subfields;
    // The same tag and subfield lists go to ShowMarcRecord and buildMarcDisplay, so the widget
    // page and the expected layout come from identical input.
    BuildMarcTemplate(tags, subfields);
    CatalogRow row;
    row.insert(QStringLiteral("TITLE"), QStringLiteral("红楼梦"));
    row.insert(QStringLiteral("DYZRZ"), QStringLiteral("曹雪芹"));
    row.insert(QStringLiteral("ISBN"), QStringLiteral("7-02-000220-X"));
    // The row holds non-string values too: a double price and a QDate.
    row.insert(QStringLiteral("HDFS"), 59.7);
    row.insert(QStringLiteral("ZTC"), QStringLiteral("章回小说"));
    row.insert(QStringLiteral("BMRQ"), QDate(2026, 3, 5));
    const QDateTime now = kNowUtc.toLocalTime();

    QScrollArea ScrollBoxMarc;
    ScrollBoxMarc.resize(520, 260);
    ShowMarcRecord(row, tags, subfields, &ScrollBoxMarc, now);
    // QPointer becomes null when the widget it watches is deleted, which is how the test sees
    // later that the first page was destroyed.
    QPointer<QWidget> first = ScrollBoxMarc.widget();
    QVERIFY(first);

    // The page carries exactly what the core lays out, at its places, tags in blue.
    const MarcDisplay display = buildMarcDisplay(row, tags, subfields, now);
    const QList<QLabel *> labels = first->findChildren<QLabel *>();
    // Comparing by index requires findChildren to list the labels in the same order as
    // display.labels.
    QCOMPARE(labels.size(), display.labels.size());
    for (qsizetype i = 0; i < labels.size(); ++i) {
        QCOMPARE(labels[i]->text(), display.labels[i].text);
        QCOMPARE(labels[i]->pos(), QPoint(display.labels[i].left, display.labels[i].top));
        // Blue WindowText is expected on exactly the labels the layout marks as tags.
        QCOMPARE(labels[i]->palette().color(QPalette::WindowText) == QColor(Qt::blue),
            display.labels[i].isTag);
    }
    QVERIFY(labelTexts(first).first().startsWith(QStringLiteral("记录头标:")));
    QVERIFY(labelTexts(first).contains(QStringLiteral("1 $a章回小说")));

    // The window must be exposed before grab() renders it; a screenshot is saved only when
    // LECTORA_SHOT_DIR is set.
    ScrollBoxMarc.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ScrollBoxMarc));
    const QString shot = qEnvironmentVariable("LECTORA_SHOT_DIR");
    if (!shot.isEmpty())
        ScrollBoxMarc.grab().save(shot + QStringLiteral("/marc_view.png"));

    // The next record replaces the page and every label of the last one.
    CatalogRow titleOnly;
    titleOnly.insert(QStringLiteral("TITLE"), QStringLiteral("只有题名"));
    ShowMarcRecord(titleOnly, tags, subfields, &ScrollBoxMarc, now);
    // Null here only because the old page widget was deleted by the second ShowMarcRecord.
    QVERIFY(first.isNull());
    const QStringList texts = labelTexts(ScrollBoxMarc.widget());
    QCOMPARE(texts.size(), 7); // leader, 001 and 005 with contents, 200 tag and contents
    QCOMPARE(texts.last(), QStringLiteral("1 $a只有题名"));
}

void TestMarcWindows::exportAndImportCommands()
{
    TestTree tree;
    tree.openAsSuperUser();
    tree.state().WorkDate = QDate(2026, 12, 14);
    FixedClock clock(kNowUtc);
    QSqlDatabase db = tree.db();
    // Rows already in the tree. After the two inserts TSG_TSGC holds before + 2 rows; the first
    // export writes 1 record, the second writes before + 2, so the file ends with before + 3
    // records and the import brings the table to (before + 2) + (before + 3) = 2 * before + 5.
    const int before = bookCount(db);
    execSql(db, "INSERT INTO TSG_TSGC (SJHRK, TITLE, ZTC) VALUES ('RK1', '围城', '小说')");
    execSql(db, "INSERT INTO TSG_TSGC (SJHRK, TITLE) VALUES ('RK2', '边城')");

    QTemporaryDir dir;
    ScriptedInteraction ui;
    ui.fileAnswer(dir.filePath("books"));
    const std::optional<MarcExportResult> exported
        = runMarcExport(nullptr, db, { "RK2" }, clock, tree.state().TempDir);
    QVERIFY(exported);
    QCOMPARE(exported->written, 1);
    QVERIFY(ui.prompts().isEmpty()); // the export ends without a word
    // The chosen name "books" is written as "books.mrc".
    QVERIFY(QFile::exists(dir.filePath("books.mrc")));

    // Into the file that is there now: the operator is asked, and told that the records
    // go after its own. Declined, the file stays as it is.
    const QByteArray one = readFile(dir.filePath("books.mrc"));
    ui.fileAnswer(dir.filePath("books"));
    ui.answer(QMessageBox::No);
    // Declining returns no result; the file is compared byte for byte below.
    QVERIFY(!runMarcExport(nullptr, db, {}, clock, tree.state().TempDir));
    QCOMPARE(ui.texts(), QStringList { marcExtendQuestion(dir.filePath("books.mrc")) });
    QCOMPARE(ui.texts().first(),
        QStringLiteral("文件“%1”已存在。导出的记录将接在它原有的内容之后写入，原有的内容保留不变。"
                       "\n是否继续？")
            .arg(dir.filePath("books.mrc")));
    QCOMPARE(ui.prompts().first().icon, MessageIcon::Question);
    QCOMPARE(readFile(dir.filePath("books.mrc")), one);
    ui.clear();
    // Given the name with its ".mrc" already on, the command finds the same file and asks once.
    ui.fileAnswer(dir.filePath("books.mrc"));
    ui.answer(QMessageBox::Yes);
    QCOMPARE(runMarcExport(nullptr, db, {}, clock, tree.state().TempDir)->written, before + 2);
    QCOMPARE(ui.prompts().size(), 1);
    ui.clear();
    const QByteArray extended = readFile(dir.filePath("books.mrc"));
    // The appended records follow the old bytes, which stay unchanged at the start of the file.
    QVERIFY(extended.startsWith(one) && extended.size() > one.size());

    QLabel status;
    ui.fileAnswer(dir.filePath("books.mrc"));
    const std::optional<MarcImportResult> imported
        = runMarcImport(nullptr, db, tree.state(), clock, &status);
    QVERIFY(imported);
    QCOMPARE(imported->imported, before + 3);
    // The status label is handed to the import for its line count and is expected empty once the
    // import ends.
    QCOMPARE(status.text(), QString()); // the line count goes when the import ends
    QCOMPARE(ui.texts(),
        QStringList { QStringLiteral("数据转换完毕!  \n共导入 %1 条记录。").arg(before + 3) });
    QCOMPARE(ui.prompts().first().icon, MessageIcon::Information);
    QCOMPARE(ui.prompts().first().title, QStringLiteral("Vantry科技"));
    QCOMPARE(bookCount(db), 2 * before + 5);

    // A record that cannot be stored as it stands: counted in the notice, which names the
    // log, and the log names the file, the record and the value.
    QFile books(dir.filePath("books.mrc"));
    QVERIFY(books.open(QIODevice::ReadOnly));
    // The first line of the exported file, less its last two bytes, becomes the only record of
    // bad.mrc.
    QByteArray bad = books.readLine().chopped(2);
    books.close();
    // The byte two past the first 0x1F 'a' subfield mark, the first byte of that subfield's data,
    // becomes 0xFF, which the log below reports as a byte that is not GBK.
    bad.replace(bad.indexOf("\x1F"
                            "a")
            + 2,
        1, "\xFF");
    const QString badFile = dir.filePath("bad.mrc");
    QFile out(badFile);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bad);
    out.close();
    ui.clear();
    ui.fileAnswer(badFile);
    QVERIFY(runMarcImport(nullptr, db, tree.state(), clock, &status));
    // The refused record adds no row.
    QCOMPARE(bookCount(db), 2 * before + 5);
    const QString log = QDir(tree.state().TempDir).filePath(QStringLiteral("cmarc.log"));
    QCOMPARE(ui.texts(),
        QStringList {
            QStringLiteral("数据转换完毕!  \n共导入 0 条记录。\n"
                           "有 1 条记录的内容不能照原样存入（不是GBK编码的文字、价格超出、"
                           "超出字段宽度），未导入：第 1 条。\n详细情况见 ")
            + log });
    QFile logFile(log);
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    const QString logText = QString::fromUtf8(logFile.readAll());
    // The log entry starts with the local-time stamp, the file path, the record's ordinal and its
    // starting byte offset.
    QVERIFY2(logText.startsWith(kNowUtc.toLocalTime().toString("yyyy-MM-dd HH:mm:ss ") + badFile
                 + QStringLiteral("：第 1 条记录（第 0 字节起，001 ")),
        qPrintable(logText));
    QVERIFY2(
        logText.endsWith(QStringLiteral("含有不是GBK编码的字节，未导入\n")), qPrintable(logText));
}

void TestMarcWindows::cancelledAndFailedCommands()
{
    TestTree tree;
    tree.openAsSuperUser();
    FixedClock clock(kNowUtc);
    QSqlDatabase db = tree.db();
    QTemporaryDir dir;
    ScriptedInteraction ui;

    // An empty file answer stands for a cancelled file dialog: the export ends without a prompt,
    // while the import answers with an error.
    ui.fileAnswer(QString());
    QVERIFY(!runMarcExport(nullptr, db, {}, clock, tree.state().TempDir));
    QVERIFY(ui.prompts().isEmpty());

    ui.fileAnswer(QString());
    QVERIFY(!runMarcImport(nullptr, db, tree.state(), clock, nullptr));
    QCOMPARE(ui.texts(), QStringList { QStringLiteral(" 请选择含有CMARC的文件！ ") });
    QCOMPARE(ui.prompts().first().icon, MessageIcon::Error);

    // A file that cannot be read: the completion notice, then the system's own text.
    ui.clear();
    ui.fileAnswer(dir.filePath("missing.mrc"));
    // An unreadable file still gets the completion notice with zero records before the error
    // naming the path.
    QVERIFY(!runMarcImport(nullptr, db, tree.state(), clock, nullptr));
    QCOMPARE(ui.prompts().size(), 2);
    QCOMPARE(ui.prompts().at(0).text, QStringLiteral("数据转换完毕!  \n共导入 0 条记录。"));
    QCOMPARE(ui.prompts().at(1).icon, MessageIcon::Error);
    QVERIFY(ui.prompts().at(1).text.contains(dir.filePath("missing.mrc")));

    // A file that cannot be written: the system's text, as an error.
    ui.clear();
    // A path in a directory that does not exist; the error names it with ".mrc" added.
    ui.fileAnswer(dir.filePath("no/such/dir/out"));
    QVERIFY(!runMarcExport(nullptr, db, {}, clock, tree.state().TempDir));
    QCOMPARE(ui.prompts().size(), 1);
    QCOMPARE(ui.prompts().first().icon, MessageIcon::Error);
    QVERIFY(ui.prompts().first().text.contains(dir.filePath("no/such/dir/out.mrc")));

    // An engine failure ends the import: the operator learns that nothing was kept.
    execSql(db, "INSERT INTO TSG_TSGC (SJHRK, TITLE) VALUES ('RK1', 'T')");
    ui.fileAnswer(dir.filePath("one.mrc"));
    QVERIFY(runMarcExport(nullptr, db, {}, clock, tree.state().TempDir));
    execSql(
        db, "CREATE TRIGGER refuse BEFORE INSERT ON TSG_TSGC BEGIN SELECT RAISE(ABORT, 'x'); END");
    ui.clear();
    ui.fileAnswer(dir.filePath("one.mrc"));
    QVERIFY(!runMarcImport(nullptr, db, tree.state(), clock, nullptr));
    QCOMPARE(ui.prompts().size(), 2);
    QVERIFY(ui.prompts().at(1).text.contains(QStringLiteral("整个文件的记录都已撤消")));
}

// An export that the disk cannot take whole is taken back: the older records of the file
// stay byte for byte, and the operator reads the file, the reason and that nothing was added.
void TestMarcWindows::exportOntoAFullDiskIsTakenBack()
{
    TestTree tree;
    tree.openAsSuperUser();
    FixedClock clock(kNowUtc);
    QSqlDatabase db = tree.db();
    for (int i = 0; i < 200; ++i)
        execSql(db, "INSERT INTO TSG_TSGC (SJHRK, TITLE, DYZRZ) VALUES (?, ?, ?)",
            { QStringLiteral("RK%1").arg(i, 4, 10, QLatin1Char('0')),
                QStringLiteral("中文书名%1").arg(i), QStringLiteral("著者") });
    QTemporaryDir dir;
    std::function<void()> undo;
    const auto unmount = qScopeGuard([&] {
        if (undo)
            undo();
    });
    // mountSmallDisk sets undo when it mounts; the scope guard above runs undo on every exit path,
    // skips included, only if it was set.
    if (!mountSmallDisk(dir.path(), "64k", undo))
        LECTORA_SKIP(QStringLiteral("a disk can be mounted only as root"));
    const QString file = dir.filePath("exp.mrc");
    // 60000 bytes on a 64k disk leave too little room for 200 records, so the export cannot be
    // written whole.
    const QByteArray older(60000, 'o');
    writeFile(file, older);
    ScriptedInteraction ui;
    ui.fileAnswer(file);
    ui.answer(QMessageBox::Yes);
    QVERIFY(!runMarcExport(nullptr, db, {}, clock, tree.state().TempDir));
    QCOMPARE(ui.prompts().size(), 2);
    QCOMPARE(ui.prompts().at(1).icon, MessageIcon::Error);
    QCOMPARE(ui.prompts().at(1).text,
        QStringLiteral("文件“%1”写不进去，磁盘已满。\n写入的记录已全部撤消，文件保持导出前的样子。")
            .arg(file));
    QCOMPARE(readFile(file), older);

    // A new file the disk cannot take is not left behind.
    ui.clear();
    ui.fileAnswer(dir.filePath("new.mrc"));
    QVERIFY(!runMarcExport(nullptr, db, {}, clock, tree.state().TempDir));
    QCOMPARE(ui.texts(),
        QStringList {
            QStringLiteral("文件“%1”写不进去，磁盘已满。\n写入的记录已全部撤消，没有留下文件。")
                .arg(dir.filePath("new.mrc")) });
    QVERIFY(!QFile::exists(dir.filePath("new.mrc")));
}

QTEST_MAIN(TestMarcWindows)
#include "tst_marc_windows.moc"
