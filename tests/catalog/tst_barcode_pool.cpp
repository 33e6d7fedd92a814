/*
 * Tests the barcode pool: proposing a series, checking a range, making a series, importing a text
 * list with its encoding and line rules, deleting rows, and the barcode-making window with its
 * dialogs. init builds a new TestTree opened as super user, with the working date fixed, and
 * cleanup drops it. The helpers at the top write rows straight into TSGTMGL and read TXM back
 * ordered by PH and then TXM, and every expected code list follows that order. Message boxes and
 * dialogs go through ScriptedInteraction, which records each prompt and gives scripted answers, so
 * a test checks both what is stored and what the operator is told.
 */
#include "catalog/barcode_control.h"
#include "catalog/barcode_making_dialogs.h"
#include "catalog/barcode_making_window.h"
#include "catalog/barcode_pool.h"
#include "catalog/barcode_sheet_dialog.h"
#include "outside_text.h"
#include "platform/database_error.h"
#include "platform/ini_file.h"
#include "platform/sql_query.h"
#include "shell/enter_moves_focus.h"
#include "test_tree.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace lectora;
using lectora::test::FixedClock;
using lectora::test::ScriptedInteraction;
using lectora::test::TestTree;

namespace {

// A code list of `bytes` in `dir`; empty when it could not be written.
QString codeFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    // The name is fixed with a .txt suffix, which importFileChecks shows is accepted, so these
    // imports get past the file check.
    const QString path = dir.filePath(QStringLiteral("codes.txt"));
    QFile file(path);
    // A short write counts as a failure, just like a failed open. Callers then get an empty path,
    // and their QVERIFY stops the test before anything is imported.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// Within a batch, codes come back in the database's text order: "A 02" comes before "A0001", and
// the non-ASCII "图书0002" comes after "TSG0005". A row with no PH comes first, as
// deleteBatchAndCode expects.
QStringList poolCodes(QSqlDatabase db)
{
    QStringList codes;
    QSqlQuery q = execSql(db, QStringLiteral("SELECT TXM FROM TSGTMGL ORDER BY PH, TXM"));
    while (q.next())
        codes << q.value(0).toString();
    return codes;
}

// Only PH and TXM are set, unlike rows from makeSeries and importCodes, which the tests expect to
// carry SJH and BMRQ.
void addRow(QSqlDatabase db, const QString &batch, const QString &code)
{
    execSql(db, QStringLiteral("INSERT INTO TSGTMGL (PH, TXM) VALUES (?, ?)"), { batch, code });
}

} // namespace

// Each private slot is one Qt Test case, and each *_data slot feeds the rows of the case named
// after it; init runs before each case and cleanup after it.
class TestBarcodePool : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void proposals_data();
    void proposals();
    void rangeChecks_data();
    void rangeChecks();
    void seriesAcrossDigitsAndCarries_data();
    void seriesAcrossDigitsAndCarries();
    void seriesSkipsCodesInThePool();
    void largeSeriesAsksFirst_data();
    void largeSeriesAsksFirst();
    void importFileChecks_data();
    void importFileChecks();
    void importTakesLinesExactlyOrNamesThem_data();
    void importTakesLinesExactlyOrNamesThem();
    void importDialogEnterWalksToConfirm();
    void engineFailuresAreToldWithTheWindowsWords();
    void unreadableBatchNumberIsToldNotGuessed();
    void deleteBatchAndCode();
    void makingWindowWiring();
    void barcodeProblemFollowsTheSymbology();
    void codeTooWideForTheLabelIsRefusedForTheWidth();

private:
    // Remade by init for every case, so rows and state from one case never reach the next through
    // this member.
    std::unique_ptr<TestTree> m_tree;
    // Made before the tree and dropped after it, so the tree always exists inside the fixed
    // clock's lifetime.
    std::unique_ptr<FixedClock> m_clock;
    QSqlDatabase db() const { return m_tree->db(); }
};

void TestBarcodePool::init()
{
    // The same day as WorkDate below, which the BMRQ checks of generated and imported rows compare
    // against.
    m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC));
    m_tree = std::make_unique<TestTree>();
    m_tree->openAsSuperUser();
    // Passed as the date to makeSeries and importCodes; rows must carry it in BMRQ.
    m_tree->state().WorkDate = QDate(2026, 3, 2);
}

void TestBarcodePool::cleanup()
{
    // The tree goes first, the reverse of the order init built it in.
    m_tree.reset();
    m_clock.reset();
}

void TestBarcodePool::proposals_data()
{
    // An empty lastBatch means the pool holds no rows at all for that data row.
    QTest::addColumn<QString>("lastBatch"); // empty: no row
    QTest::addColumn<QString>("lastCode");
    QTest::addColumn<int>("codeLength");
    QTest::addColumn<QString>("batch");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("number");

    // Empty pool: batch 0001, prefix TSG, and a five-digit number so that 3 + 5 gives the code
    // length of 8.
    QTest::newRow("empty pool") << QString() << QString() << 8 << "0001"
                                << "TSG"
                                << "00001";
    // The last code AB0099 splits into prefix AB and number 0099. 99 + 1 = 100, padded to 8 − 2 =
    // 6 digits, gives 000100; the batch 0009 steps to 0010 and keeps four digits.
    QTest::newRow("prefix and carry") << "0009"
                                      << "AB0099" << 8 << "0010"
                                      << "AB"
                                      << "000100";
    // The batch 9999 becomes 10000 and grows a digit; X9 steps to 10, padded to 8 − 1 = 7 digits,
    // which gives 0000010.
    QTest::newRow("batch grows a digit") << "9999"
                                         << "X9" << 8 << "10000"
                                         << "X"
                                         << "0000010";
    // No prefix: 09999999999999999999 + 1 = 10000000000000000000, which is more than a signed
    // 64-bit integer holds, so the step must work on the whole 20 digits.
    QTest::newRow("twenty digits") << "0001"
                                   << "09999999999999999999" << 20 << "0002"
                                   << ""
                                   << "10000000000000000000";
    // A code with no digits after its letters becomes the whole prefix, and numbering restarts at
    // 1, padded to 8 − 3 = 5 digits.
    QTest::newRow("no number after prefix") << "0003"
                                            << "ABC" << 8 << "0004"
                                            << "ABC"
                                            << "00001";
}

void TestBarcodePool::proposals()
{
    QFETCH(QString, lastBatch);
    QFETCH(QString, lastCode);
    QFETCH(int, codeLength);
    if (!lastBatch.isEmpty()) {
        // A row in batch 0000 whose code Z0001 sorts after the others by text. The expected prefix
        // (AB, X, none) proves the proposal follows the latest batch, not the largest code.
        addRow(db(), QStringLiteral("0000"), QStringLiteral("Z0001"));
        addRow(db(), lastBatch, lastCode);
    }
    const SeriesProposal p = proposeSeries(db(), codeLength);
    QTEST(p.batch, "batch");
    QTEST(p.prefix, "prefix");
    QTEST(p.number, "number");
    // The batch number on its own must match the one the proposal carries.
    QCOMPARE(nextBatchNumber(db()), p.batch);
}

void TestBarcodePool::rangeChecks_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("codeLength");
    QTest::addColumn<QString>("error");

    // TSG plus "3" padded to 5 digits fits the 8 characters exactly.
    QTest::newRow("fits") << "TSG"
                          << "1"
                          << "3" << 8 << "";
    // TSG + 123456 is 9 characters, one past 8, so the first code is named even though the last is
    // just as long.
    QTest::newRow("first too long") << "TSG"
                                    << "123456"
                                    << "123457" << 8 << "起始码总长度超长";
    // The first code fits, and TSG + 900000 is 9 characters, so only the last code is named.
    QTest::newRow("last too long") << "TSG"
                                   << "1"
                                   << "900000" << 8 << "结束码总长度超长";
    // 10 to 9 runs backwards and gets the general range message, not a length message.
    QTest::newRow("last before first") << ""
                                       << "10"
                                       << "9" << 8 << "条码范围输入错误！";
    // A letter in the number is refused with the same range message.
    QTest::newRow("not a number") << ""
                                  << "1a"
                                  << "9" << 8 << "条码范围输入错误！";
    // An empty first number is also refused with the range message.
    QTest::newRow("empty") << ""
                           << ""
                           << "9" << 8 << "条码范围输入错误！";
    // Both numbers exceed 2^64 − 1, yet the range passes, so the order is judged on the full
    // digits.
    QTest::newRow("twenty digits beyond 64 bits") << ""
                                                  << "99999999999999999998"
                                                  << "99999999999999999999" << 20 << "";
    // The last number is 2^64 + 1: below the first, but above any 64-bit value. The check must
    // still see the range as reversed.
    QTest::newRow("twenty digits reversed") << ""
                                            << "99999999999999999999"
                                            << "18446744073709551617" << 20 << "条码范围输入错误！";
}

void TestBarcodePool::rangeChecks()
{
    QFETCH(QString, prefix);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(int, codeLength);
    // The batch is fixed as 0001. An empty string means checkSeries found nothing wrong; otherwise
    // it holds the message.
    QTEST(checkSeries({ QStringLiteral("0001"), prefix, first, last }, codeLength), "error");
}

void TestBarcodePool::seriesAcrossDigitsAndCarries_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("codeLength");
    QTest::addColumn<QStringList>("codes");

    QTest::newRow("prefix") << "TSG"
                            << "1"
                            << "3" << 8 << QStringList { "TSG00001", "TSG00002", "TSG00003" };
    // 98 to 101 keeps the 6-digit width after the step from two to three digits: AB000099 is
    // followed by AB000100.
    QTest::newRow("carry into a new digit")
        << "AB"
        << "98"
        << "101" << 8 << QStringList { "AB000098", "AB000099", "AB000100", "AB000101" };
    QTest::newRow("twenty digits, no prefix")
        << ""
        << "1"
        << "2" << 20 << QStringList { "00000000000000000001", "00000000000000000002" };
    // The 19-digit first number is padded to 20 digits, and the step to 10^19 crosses the signed
    // 64-bit limit.
    QTest::newRow("carry across 19 digits")
        << ""
        << "9999999999999999999"
        << "10000000000000000001" << 20
        << QStringList { "09999999999999999999", "10000000000000000000", "10000000000000000001" };
    // The series ends at the largest 20-digit number.
    QTest::newRow("top of twenty digits")
        << ""
        << "99999999999999999998"
        << "99999999999999999999" << 20
        << QStringList { "99999999999999999998", "99999999999999999999" };
}

void TestBarcodePool::seriesAcrossDigitsAndCarries()
{
    QFETCH(QString, prefix);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(int, codeLength);
    QFETCH(QStringList, codes);

    const SeriesRequest request { QStringLiteral("0007"), prefix, first, last };
    // The request is checked first, as the dialog does, so makeSeries is only tested on ranges
    // checkSeries passes.
    QVERIFY(checkSeries(request, codeLength).isEmpty());
    const SeriesOutcome outcome = makeSeries(db(), request, codeLength, m_tree->state().WorkDate);
    // ok with no skips: the pool starts empty, so every code of the range is added.
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.added, codes.size());
    QCOMPARE(outcome.skipped, 0);
    QCOMPARE(poolCodes(db()), codes);
    QCOMPARE(outcome.lastCode, codes.last());
    // Every row carries its batch, a record key and the working date.
    QCOMPARE(scalar(db(),
                 QStringLiteral("SELECT COUNT(*) FROM TSGTMGL WHERE PH = '0007' AND "
                                "BMRQ = '2026-03-02' AND LENGTH(SJH) = 10"))
                 .toInt(),
        codes.size());
    // Every row gets its own SJH; a repeated key would make the distinct count fall below the
    // number of rows.
    QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(DISTINCT SJH) FROM TSGTMGL")).toInt(),
        codes.size());
}

void TestBarcodePool::seriesSkipsCodesInThePool()
{
    // Two of the five codes TSG00001–TSG00005 already sit in batch 0001. The new series must skip
    // them, not repeat them, giving 3 added and 2 skipped.
    addRow(db(), QStringLiteral("0001"), QStringLiteral("TSG00002"));
    addRow(db(), QStringLiteral("0001"), QStringLiteral("TSG00004"));
    const SeriesOutcome outcome = makeSeries(db(),
        { QStringLiteral("0002"), QStringLiteral("TSG"), QStringLiteral("1"), QStringLiteral("5") },
        8, m_tree->state().WorkDate);
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.added, 3);
    QCOMPARE(outcome.skipped, 2);
    // TSG00002 stays a single row in its old batch.
    QCOMPARE(
        scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TSGTMGL WHERE TXM = 'TSG00002'")).toInt(),
        1);
    QCOMPARE(
        scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TSGTMGL WHERE PH = '0002'")).toInt(), 3);
    // The notice states the skipped count; with no skips it is empty, so nothing needs to be
    // shown.
    QVERIFY(skippedCodesNotice(outcome.skipped).contains(QLatin1String("2")));
    QVERIFY(skippedCodesNotice(0).isEmpty());
}

void TestBarcodePool::largeSeriesAsksFirst_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("answer"); // -1: no question expected
    QTest::addColumn<int>("rows");

    // Exactly 10000 codes are made without a question; 10001 asks first. Declining leaves the pool
    // empty, and accepting stores every row.
    QTest::newRow("10000: no question") << "10000" << -1 << 10000;
    QTest::newRow("10001, declined") << "10001" << int(QMessageBox::No) << 0;
    QTest::newRow("10001, accepted") << "10001" << int(QMessageBox::Yes) << 10001;
    // A 20-digit count far beyond any real series is asked about and declined, so nothing is made.
    QTest::newRow("twenty digits, declined") << "99999999999999999999" << int(QMessageBox::No) << 0;
}

void TestBarcodePool::largeSeriesAsksFirst()
{
    QFETCH(QString, last);
    QFETCH(int, answer);
    QFETCH(int, rows);
    ScriptedInteraction interaction;
    // An answer is queued only when a question is expected; −1 queues none.
    if (answer >= 0)
        interaction.answer(QMessageBox::StandardButton(answer));
    const SeriesOutcome outcome
        = makeSeries(db(), { QStringLiteral("0001"), QString(), QStringLiteral("1"), last }, 20,
            m_tree->state().WorkDate);
    QCOMPARE(interaction.prompts().size(), answer >= 0 ? 1 : 0);
    if (answer >= 0) {
        QCOMPARE(interaction.prompts().first().icon, MessageIcon::Question);
        // The question shows the count as seriesSize formats it, e.g. 10001 for 1 to 10001.
        QVERIFY(interaction.prompts().first().text.contains(
            seriesSize({ {}, {}, QStringLiteral("1"), last })));
    }
    // cancelled is true only for No; both an accepted question and no question leave it false.
    QCOMPARE(outcome.cancelled, answer == int(QMessageBox::No));
    QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TSGTMGL")).toInt(), rows);
}

void TestBarcodePool::importFileChecks_data()
{
    // The file is empty, so checkImportFile is judged on the name and on whether the file exists.
    QTest::addColumn<QString>("name"); // made in a temporary folder unless "missing"
    QTest::addColumn<QString>("error");

    // Checks in this order: no name, no file, wrong suffix. The suffix test ignores case, as
    // CODES.TXT shows.
    QTest::newRow("no name") << ""
                             << "未指定源文件！";
    QTest::newRow("missing") << "missing"
                             << "源文件未找到！";
    QTest::newRow("csv") << "codes.csv"
                         << "源文件不是系统期望的TXT格式文件！";
    QTest::newRow("txt") << "codes.txt"
                         << "";
    QTest::newRow("upper-case TXT") << "CODES.TXT"
                                    << "";
}

void TestBarcodePool::importFileChecks()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QString path;
    // "missing" names a path that is never created; an empty name leaves path empty.
    if (name == QLatin1String("missing")) {
        path = dir.filePath(QStringLiteral("absent.txt"));
    } else if (!name.isEmpty()) {
        path = dir.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QTEST(checkImportFile(path), "error");
}

// By keys alone: Enter goes from the batch to the file and on to "确认", never into the
// file picker beside it.
void TestBarcodePool::importDialogEnterWalksToConfirm()
{
    // Installs the Enter handling under test before the dialog is built.
    installKeyboardRules();
    BarcodeImportDialog dialog;
    dialog.show();
    dialog.activateWindow();
    // Key clicks sent to the window handle reach the focused widget only once the window is
    // active.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.Editph->setFocus();
    // Return from Editph must land in Editwj, the field named after it in the case's comment.
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), dialog.Editwj);
    // The path is typed key by key, backslashes included, as an operator would type it.
    QTest::keyClicks(dialog.Editwj, QStringLiteral("c:\\txm.txt"));
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
    // A second Return lands on BitBtnok without pressing it: the dialog stays open, and the typed
    // path is unchanged, so no file picker replaced it.
    QCOMPARE(QApplication::focusWidget(), dialog.BitBtnok);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.Editwj->text(), QStringLiteral("c:\\txm.txt"));
}

void TestBarcodePool::importTakesLinesExactlyOrNamesThem_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The three QList<int> columns after this one hold 1-based line numbers within the file.
    QTest::addColumn<QStringList>("codes"); // stored, in the pool's order
    QTest::addColumn<QList<int>>("unreadable");
    QTest::addColumn<QList<int>>("blanked");
    QTest::addColumn<QList<int>>("overLong");
    QTest::addColumn<bool>("refused"); // the whole file, nothing stored

    // Writes the byte-order mark first, so these rows test marked UTF-16.
    const auto utf16 = [](QStringConverter::Encoding encoding, const QString &text) {
        QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
        return QByteArray(encoder(text));
    };
    // CRLF line ends with a non-ASCII third code; the UTF-16 rows below expect it back exactly as
    // listed.
    const QString list = QStringLiteral("G0001\r\nG0002\r\n条码3\r\n");
    const QStringList listed { "G0001", "G0002", "条码3" };

    // A GBK list (from an older installation) with damaged lines: the lines GBK reads
    // are stored exactly, the others are named and stored in no form at all.
    QTest::newRow("GBK with damaged lines")
        << QByteArray("TSG0001\r\n"
                      "\xcd\xbc\xca\xe9"
                      "0002\r\n" // 图书0002
                      "AB\x81\x20"
                      "CD\r\n" // a lead byte alone
                      "\xff\r\n"
                      "TSG0005")
        << QStringList { "TSG0001", "TSG0005", "图书0002" } << QList<int> { 3, 4 } << QList<int> {}
        << QList<int> {} << false;
    // A code is the line as it stands or nothing: blanks around it are named, not cut.
    QTest::newRow("blanks around, over-long, empty and blank lines")
        << QByteArray("A0001\r\n"
                      " 123 \r\n"
                      "\r\n"
                      "   \r\n"
                      "123456789012345678901\r\n" // 21 characters
                      "\t12345678901234567890\t\r\n"
                      "A 02\r\n" // a blank inside is part of the code
                      "B0002")
        << QStringList { "A 02", "A0001", "B0002" } << QList<int> {} << QList<int> { 2, 6 }
        << QList<int> { 5 } << false;
    // A lone CR ends a line, and a trailing CR adds no further line.
    QTest::newRow("CR line ends") << QByteArray("G0001\rG0002\rG0003\r")
                                  << QStringList { "G0001", "G0002", "G0003" } << QList<int> {}
                                  << QList<int> {} << QList<int> {} << false;
    // "\n\r" counts as two line ends around an empty fifth line. Empty lines are dropped without
    // being named, which is why the last code is A6.
    QTest::newRow("LF, CR LF and CR mixed")
        << QByteArray("A1\nA2\r\nA3\rA4\n\rA6") << QStringList { "A1", "A2", "A3", "A4", "A6" }
        << QList<int> {} << QList<int> {} << QList<int> {} << false;
    // The UTF-8 mark is not part of the first code.
    QTest::newRow("UTF-8 with its mark")
        << QByteArray("\xEF\xBB\xBF") + QStringLiteral("图书1\n图书2").toUtf8()
        << QStringList { "图书1", "图书2" } << QList<int> {} << QList<int> {} << QList<int> {}
        << false;
    // Marked little-endian UTF-16 with CRLF ends stores the three codes exactly.
    QTest::newRow("UTF-16 little-endian with its mark")
        << utf16(QStringConverter::Utf16LE, list) << listed << QList<int> {} << QList<int> {}
        << QList<int> {} << false;
    // Big-endian with CR ends gives the same three codes.
    QTest::newRow("UTF-16 big-endian with its mark, CR line ends")
        << utf16(QStringConverter::Utf16BE, QStringLiteral("G0001\rG0002\r条码3")) << listed
        << QList<int> {} << QList<int> {} << QList<int> {} << false;
    // An odd byte count cannot be whole UTF-16, so refusedFile is set and nothing is stored.
    QTest::newRow("UTF-16 with a byte cut off")
        << utf16(QStringConverter::Utf16LE, list).chopped(1) << QStringList {} << QList<int> {}
        << QList<int> {} << QList<int> {} << true;
    // Dropping the two mark bytes makes the file refused as a whole.
    QTest::newRow("UTF-16 without its mark")
        << utf16(QStringConverter::Utf16LE, list).sliced(2) << QStringList {} << QList<int> {}
        << QList<int> {} << QList<int> {} << true;
    // Half of a surrogate pair is no character: the file is refused as a whole.
    QTest::newRow("UTF-16 with a lone surrogate") << QByteArray("\xFF\xFEG\x00"
                                                                "1\x00\n\x00"
                                                                "C\x00"
                                                                "7\x00\x00\xD8",
        14) << QStringList {} << QList<int> {} << QList<int> {}
                                                  << QList<int> {} << true;
    // Lists of other programs, by python3's encoders: the whole file tells UTF-8 from GBK.
    const auto python = [](const char *text, const char *codec) {
        // The text is handed over as UTF-8 and the codec name as Latin-1.
        return lectora::test::pythonEncoded(QString::fromUtf8(text), QString::fromLatin1(codec));
    };
    // "À" is no common Chinese in GBK, and there are letters enough to show UTF-8.
    QTest::newRow("Latin accents, UTF-8")
        << python("José\nZoë Müller\nÀ rebours", "utf-8")
        << QStringList { "José", "Zoë Müller", "À rebours" } << QList<int> {} << QList<int> {}
        << QList<int> {} << false;
    // Cyrillic letters of two bytes read in GBK as runs of Chinese characters: both readings
    // are text, and the operator reads the list as UTF-8.
    QTest::newRow("Cyrillic, UTF-8, asked")
        << python("Война\nМир", "utf-8") << QStringList { "Война", "Мир" } << QList<int> {}
        << QList<int> {} << QList<int> {} << false;
    // Neither reading takes these cp1251 bytes as text, so both lines are named unreadable,
    // nothing is stored, and no question is asked.
    QTest::newRow("Cyrillic, code page 1251")
        << python("Война\nМир", "cp1251") << QStringList {} << QList<int> { 1, 2 } << QList<int> {}
        << QList<int> {} << false;
    // The codes are stored as GBK text and listed in pool order, 图书 before 联通.
    QTest::newRow("GBK, 联通 first")
        << python("联通\n图书", "gbk") << QStringList { "图书", "联通" } << QList<int> {}
        << QList<int> {} << QList<int> {} << false;
    // "为学" in GBK is valid UTF-8 ("Ϊѧ"); the next line is not.
    QTest::newRow("GBK, its first line valid UTF-8")
        << python("为学\n中文", "gbk") << QStringList { "中文", "为学" } << QList<int> {}
        << QList<int> {} << QList<int> {} << false;
}

void TestBarcodePool::importTakesLinesExactlyOrNamesThem()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, codes);
    QFETCH(QList<int>, unreadable);
    QFETCH(QList<int>, blanked);
    QFETCH(QList<int>, overLong);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString path = codeFile(dir, bytes);
    QVERIFY(!path.isEmpty());

    // A list both readings take as text is put to the operator, who reads it as UTF-8.
    ScriptedInteraction interaction;
    // Only a row whose tag ends in ", asked" expects the question; answering No there keeps the
    // UTF-8 reading, as the Cyrillic row's codes show.
    const bool asked = QByteArray(QTest::currentDataTag()).endsWith(", asked");
    if (asked)
        interaction.answer(QMessageBox::No);
    const ImportOutcome outcome
        = importCodes(db(), path, QStringLiteral("0005"), m_tree->state().WorkDate);
    QCOMPARE(interaction.prompts().size(), asked ? 1 : 0);
    // ok holds even for a refused file; the refusal is reported through refusedFile instead.
    QVERIFY(outcome.ok);
    QCOMPARE(poolCodes(db()), codes);
    QCOMPARE(outcome.added, codes.size());
    QCOMPARE(outcome.unreadableLines, unreadable);
    QCOMPARE(outcome.blankedLines, blanked);
    QCOMPARE(outcome.overLongLines, overLong);
    QCOMPARE(!outcome.refusedFile.isEmpty(), refused);
    // Every stored row carries batch 0005, the working date and an SJH.
    QCOMPARE(scalar(db(),
                 QStringLiteral("SELECT COUNT(*) FROM TSGTMGL WHERE PH = '0005' AND "
                                "BMRQ = '2026-03-02' AND SJH IS NOT NULL"))
                 .toInt(),
        codes.size());
    // Every notice names the file and what it left out; none when nothing was.
    for (const QString &notice :
        { outcome.refusedFile, unreadableLinesNotice(path, outcome.unreadableLines),
            blankedLinesNotice(path, outcome.blankedLines) })
        QVERIFY2(notice.isEmpty() || notice.contains(path), qPrintable(notice));
    // Line numbers are joined with "、" inside "第 … 行", e.g. blanked {2, 6} gives "第 2、6 行".
    QCOMPARE(blankedLinesNotice(path, outcome.blankedLines).contains(QStringLiteral("第 2、6 行")),
        blanked == QList<int>({ 2, 6 }));
    QCOMPARE(
        unreadableLinesNotice(path, outcome.unreadableLines).contains(QStringLiteral("第 3、4 行")),
        unreadable == QList<int>({ 3, 4 }));
    QCOMPARE(overLongLinesNotice(outcome.overLongLines).contains(QLatin1String("5")),
        !overLong.isEmpty());
}

// A series the engine refuses adds nothing; an import it refuses keeps the rows posted
// before; each is told with the window's own words and the engine's reason.
void TestBarcodePool::engineFailuresAreToldWithTheWindowsWords()
{
    // Refuses any TXM starting with B with the reason "disk full", so both paths meet an engine
    // failure.
    execSql(db(),
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON TSGTMGL WHEN NEW.TXM LIKE 'B%' "
                       "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    try {
        // Every code of B1–B3 starts with B, so the first insert already fails.
        makeSeries(db(),
            { QStringLiteral("0002"), QStringLiteral("B"), QStringLiteral("1"),
                QStringLiteral("3") },
            8, m_tree->state().WorkDate);
        QFAIL("a refused series must throw");
    } catch (const DbError &error) {
        // The text is the window's own message, then a newline, then the engine's reason.
        QCOMPARE(error.text(), QStringLiteral("写数据失败。\ndisk full"));
    }
    // Nothing of the refused series remains in the pool.
    QVERIFY(poolCodes(db()).isEmpty());

    QTemporaryDir dir;
    // The third line is refused: A0001 and A0002, posted before it, stay, and A0004 is never
    // reached.
    const QString path = codeFile(dir, "A0001\r\nA0002\r\nB0003\r\nA0004\r\n");
    QVERIFY(!path.isEmpty());
    try {
        importCodes(db(), path, QStringLiteral("0005"), m_tree->state().WorkDate);
        QFAIL("a refused import must throw");
    } catch (const DbError &error) {
        QCOMPARE(error.text(), QStringLiteral("导入文件格式错！\ndisk full"));
    }
    QCOMPARE(poolCodes(db()), (QStringList { "A0001", "A0002" }));
}

// A batch number that cannot be read is told; the import dialog does not open with a
// guessed "0001" that may be taken already.
void TestBarcodePool::unreadableBatchNumberIsToldNotGuessed()
{
    ScriptedInteraction interaction;
    addRow(db(), QStringLiteral("0001"), QStringLiteral("TSG00001"));
    BarcodeMakingWindow window(m_tree->state(), db());
    // The rename comes after the window is built, so only the batch-number read made by the import
    // button fails.
    execSql(db(), QStringLiteral("ALTER TABLE TSGTMGL RENAME COLUMN PH TO PH_GONE"));
    window.SpeedButtondr->click(); // a dialog opened would fail the test as unexpected
    // Exactly one error prompt naming PH, and the pool keeps its single row.
    QCOMPARE(interaction.prompts().size(), 1);
    QVERIFY2(interaction.texts().constFirst().contains(QStringLiteral("PH")),
        qPrintable(interaction.texts().constFirst()));
    QCOMPARE(interaction.prompts().constFirst().icon, MessageIcon::Error);
    QCOMPARE(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM TSGTMGL")).toInt(), 1);
}

void TestBarcodePool::deleteBatchAndCode()
{
    addRow(db(), QStringLiteral("0001"), QStringLiteral("A1"));
    addRow(db(), QStringLiteral("0001"), QStringLiteral("A2"));
    addRow(db(), QStringLiteral("0002"), QStringLiteral("B1"));
    // A row with no PH and key K1, so deleteBatch can be tested on an empty batch.
    execSql(db(), QStringLiteral("INSERT INTO TSGTMGL (SJH, TXM) VALUES ('K1', 'C1')"));
    // B1 gets the key K2 that deleteCode then deletes by.
    execSql(db(), QStringLiteral("UPDATE TSGTMGL SET SJH = 'K2' WHERE TXM = 'B1'"));

    // Batch 0001 holds two rows, and both go.
    QCOMPARE(deleteBatch(db(), QStringLiteral("0001")), 2);
    QCOMPARE(poolCodes(db()), (QStringList { "C1", "B1" }));
    QCOMPARE(deleteCode(db(), QStringLiteral("K2")), 1);
    // A null batch deletes the row with no PH: C1 with key K1.
    QCOMPARE(deleteBatch(db(), QString()), 1);
    QVERIFY(poolCodes(db()).isEmpty());
    QCOMPARE(deleteBatchQuestion(QStringLiteral("0001")),
        QStringLiteral("确认删除批号为\"0001\"的所有条码记录吗?"));
    QCOMPARE(deleteCodeQuestion(QStringLiteral("A1")), QStringLiteral("确认删除当前条码\"A1\"吗?"));
}

void TestBarcodePool::makingWindowWiring()
{
    ScriptedInteraction interaction;
    addRow(db(), QStringLiteral("0001"), QStringLiteral("TSG00002"));
    BarcodeMakingWindow window(m_tree->state(), db());
    // Checks that the table model's signals and counts stay consistent through every change below.
    QAbstractItemModelTester tester(
        window.Tabletmgl, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The default code length is 8, and the only row, TSG00002, is current.
    QCOMPARE(window.key(), QStringLiteral("FORMTSGTMGL"));
    QCOMPARE(window.settings().codeLength, 8);
    QCOMPARE(window.currentValue(QStringLiteral("TXM")), QStringLiteral("TSG00002"));

    interaction.onDialog([&](QDialog &dialog) {
        auto &range = dynamic_cast<NewBarcodeSeriesDialog &>(dialog);
        // QCOMPARE returns with no value on failure. Calling it in a lambda that returns nothing
        // keeps the int-returning callback compilable.
        [&] {
            // Proposed from TSG00002: batch 0002, prefix TSG and number 00003.
            QCOMPARE(range.Editph->text(), QStringLiteral("0002"));
            QCOMPARE(range.Editqz->text(), QStringLiteral("TSG"));
            QCOMPARE(range.Editb->text(), QStringLiteral("00003"));
        }();
        range.Editb->setText(QStringLiteral("1"));
        range.Edite->setText(QStringLiteral("900000"));
        // TSG + 900000 is 9 characters, so the last-code length message is shown and the dialog
        // stays.
        range.BitBtnok->click(); // refused, the dialog stays open
        range.Edite->setText(QStringLiteral("3"));
        // 1 to 3 hits the existing TSG00002, so one code is skipped, and the notice below says so.
        range.BitBtnok->click();
        return range.result();
    });
    window.btnew->click();
    QCOMPARE(interaction.texts(),
        (QStringList { QStringLiteral("结束码总长度超长"), skippedCodesNotice(1) }));
    // The old batch 0001 comes first, then the two new codes of 0002 in order.
    QCOMPARE(poolCodes(db()), (QStringList { "TSG00002", "TSG00001", "TSG00003" }));
    QCOMPARE(window.Tabletmgl->rowCount(), 3);

    // Deleting the current batch asks first, with a warning.
    window.setCurrentRow(1);
    // Drops the prompts recorded so far so that only the deletion question is checked.
    interaction.clear();
    interaction.answer(QMessageBox::Yes);
    // 删除 opens its menu; "当前批号所有记录" is clicked in it.
    window.btdele->click();
    QMenu *menu = window.PopupMenudele;
    // Polls, because the menu may show only after the click returns.
    QTRY_VERIFY(menu->isVisible());
    // Clicks the centre of the Ndeleph action inside the open menu.
    QTest::mouseClick(menu, Qt::LeftButton, {},
        menu->actionGeometry(menu->findChild<QAction *>(QStringLiteral("Ndeleph"))).center());
    // The question names batch 0002, the batch of row 1 (TSG00001), and it is a warning.
    QCOMPARE(interaction.texts(), QStringList { deleteBatchQuestion(QStringLiteral("0002")) });
    QCOMPARE(interaction.prompts().first().icon, MessageIcon::Warning);
    QCOMPARE(poolCodes(db()), QStringList { "TSG00002" });

    // The settings are kept when the window closes.
    window.MaskEditcd->setValue(12);
    // Closing writes the settings; the value is read back with 0 as the fallback, so 12 can only
    // come from the file.
    window.close();
    QCOMPARE(IniFile(m_tree->state().settingsFile())
                 .readInteger(QStringLiteral("formtsgtmgl"), QStringLiteral("TXMCD"), 0),
        12);
}

// The 当前条码 box and its note follow the symbology as it is chosen: a note of the
// symbology left never stays.
void TestBarcodePool::barcodeProblemFollowsTheSymbology()
{
    ScriptedInteraction interaction;
    addRow(db(), QStringLiteral("0001"), QStringLiteral("TSG00001"));
    // "123" sorts before "TSG00001" in the same batch, so it is row 0.
    addRow(db(), QStringLiteral("0001"), QStringLiteral("123"));
    BarcodeMakingWindow window(m_tree->state(), db());
    window.show();
    window.setCurrentRow(1); // the pool runs by batch and code: "123" comes first
    QCOMPARE(window.currentValue(QStringLiteral("TXM")), QStringLiteral("TSG00001"));
    // The starting symbology is Interleaved2of5, and the note for TSG00001 names it.
    QCOMPARE(window.ComboBoxbz->currentText(), QStringLiteral("Interleaved2of5"));
    QVERIFY(window.LabelBarcodeProblem->isVisible());
    QVERIFY(window.LabelBarcodeProblem->text().contains(QStringLiteral("Interleaved2of5")));

    // Under Code39 the same code needs no note.
    window.ComboBoxbz->setCurrentText(QStringLiteral("Code39"));
    QCOMPARE(window.PrintBarcode->barCodeType(), TBarCodeType::Code39);
    QVERIFY(!window.LabelBarcodeProblem->isVisible());
    window.ComboBoxbz->setCurrentText(QStringLiteral("EAN13"));
    QVERIFY(window.LabelBarcodeProblem->isVisible());
    QVERIFY(window.LabelBarcodeProblem->text().contains(QStringLiteral("EAN13")));

    // A code of digits takes the leading zeros of the symbology chosen; its label scans
    // as more than the code, which the counters (codes of 15 digits) cannot read back.
    window.setCurrentRow(0);
    // Under EAN13 "123" is padded to 12 digits; the scanned label adds a 13th digit, and with
    // BarcodeLength 15 the counters cannot read it back.
    QCOMPARE(window.PrintBarcode->text(), QStringLiteral("000000000123"));
    QVERIFY(window.LabelBarcodeProblem->isVisible());
    QCOMPARE(window.LabelBarcodeProblem->text(),
        QStringLiteral("“123”的标签扫描读出“0000000001236”，借书、还书、续借和罚款登记不能把它"
                       "读回“123”（条码号为15位）。请换一种条码标准（如 Code 39 或 Code 128）。"));
    m_tree->state().BarcodeLength = 8;
    // Setting the same text emits no change, so the symbology is moved away and back to make the
    // note reflect BarcodeLength 8.
    window.ComboBoxbz->setCurrentText(QStringLiteral("Code39"));
    window.ComboBoxbz->setCurrentText(QStringLiteral("EAN13"));
    QCOMPARE(window.LabelBarcodeProblem->text(),
        QStringLiteral("“123”的标签扫描读出“0000000001236”（“EAN13”加上的前导0或校验位）；"
                       "借书、还书、续借和罚款登记把它读回“123”。"));
    // Back to 15 and Code39: the code prints as it stands.
    m_tree->state().BarcodeLength = 15;
    window.ComboBoxbz->setCurrentText(QStringLiteral("Code39"));
    QCOMPARE(window.PrintBarcode->text(), QStringLiteral("123"));
    // OK keeps Code39 and no note.
    window.BitBtnok->click();
    QCOMPARE(window.PrintBarcode->barCodeType(), TBarCodeType::Code39);
    QVERIFY(!window.LabelBarcodeProblem->isVisible());
}

// The sample library's 15-digit codes in Code 39 on the default 40 mm label: the box
// and the sheet name each code for its width, not its characters, and nothing prints;
// on a label as wide as the note asks, every label prints and scans.
void TestBarcodePool::codeTooWideForTheLabelIsRefusedForTheWidth()
{
    // The case is skipped when either tool is missing.
    for (const char *tool : { "pdftoppm", "zbarimg" })
        LECTORA_REQUIRE_TOOLS(tool);
    ScriptedInteraction interaction;
    QStringList codes;
    // Six codes, 000000000000700 to 000000000000705, each 15 digits.
    for (int n = 700; n <= 705; ++n)
        codes << QString::number(n).rightJustified(15, QLatin1Char('0'));
    for (const QString &code : codes)
        addRow(db(), QStringLiteral("0001"), code);
    BarcodeMakingWindow window(m_tree->state(), db());
    window.show();
    window.ComboBoxbz->setCurrentText(QStringLiteral("Code39"));
    window.BitBtnok->click();
    // The label width starts at the default 40 mm.
    QCOMPARE(window.MaskEditkd->value(), 40);
    const QString note = window.LabelBarcodeProblem->text();
    QVERIFY(window.LabelBarcodeProblem->isVisible());
    // The note gives 63.3 mm needed and asks for at least 64, the next whole millimetre.
    QVERIFY2(note.startsWith(QStringLiteral(
                 "“000000000000700”用 Code39 画需要 63.3 毫米宽，条码宽度只有 40 毫米，画不下。"
                 "请把条码宽度调到至少 64 毫米，或改用 Code128（现有尺寸即可画下）。")),
        qPrintable(note));
    // The note speaks of width only and gives no character count.
    QVERIFY(!note.contains(QStringLiteral("字符")));

    // The sheet says the same of all six and refuses to print.
    interaction.onDialog([&](QDialog &dialog) {
        auto &sheet = static_cast<BarcodeSheetDialog &>(dialog);
        const QString warning = sheet.LabelFitWarning->text();
        // Five codes are named, then the total of six.
        if (!warning.contains(QStringLiteral(
                "“000000000000700”、“000000000000701”、“000000000000702”、“000000000000703”、"
                "“000000000000704”等 6 个条码用 Code39 画需要 63.3 毫米宽")))
            QTest::qFail(qPrintable(warning), __FILE__, __LINE__);
        // Print and preview are each refused with a prompt, which makes the two prompts counted
        // below.
        sheet.BitBtnPrint->click(); // told, no print dialog
        sheet.BitBtnPreview->click();
        return int(QDialog::Accepted);
    });
    window.SpeedButtonPrint->click();
    QCOMPARE(interaction.prompts().size(), 2);
    QVERIFY(interaction.texts().constFirst().contains(QStringLiteral("63.3 毫米宽")));
    interaction.clear();

    // Typed as the note asks, the label takes the codes; the note goes at once.
    window.MaskEditkd->selectAll();
    // Typed, not set, so the note must go on the keystrokes alone, without OK.
    QTest::keyClicks(window.MaskEditkd, QStringLiteral("64"));
    QCOMPARE(window.MaskEditkd->value(), 64);
    QVERIFY(!window.LabelBarcodeProblem->isVisible());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
    bool sawPrintDialog = false;
    interaction.onDialog([&](QDialog &dialog) {
        auto &sheet = static_cast<BarcodeSheetDialog &>(dialog);
        // With two labels to a row, the 64 mm labels fit the sheet, so no warning may show.
        sheet.MaskEdittmhgs->setValue(2); // two 64 mm labels a row on Letter
        if (!sheet.LabelFitWarning->text().isEmpty())
            QTest::qFail(qPrintable(sheet.LabelFitWarning->text()), __FILE__, __LINE__);
        // The print dialog is answered by writing to the PDF, and the flag records that it
        // appeared.
        interaction.printToPdf(pdf, &sawPrintDialog);
        sheet.BitBtnPrint->click();
        return int(QDialog::Accepted);
    });
    window.SpeedButtonPrint->click();
    QVERIFY(sawPrintDialog);
    QVERIFY(interaction.prompts().isEmpty());
    const QString stem = dir.filePath(QStringLiteral("page"));
    QProcess render;
    // Renders the PDF at 300 dpi in grey to one PNG named after stem.
    render.start(QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"),
            QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, stem });
    QVERIFY(render.waitForFinished(60000));
    QProcess zbar;
    // zbarimg prints one "CODE-39:" line per symbol it decodes; -q keeps other output off.
    zbar.start(QStringLiteral("zbarimg"),
        { QStringLiteral("--nodbus"), QStringLiteral("-q"), stem + QStringLiteral(".png") });
    QVERIFY(zbar.waitForFinished(60000));
    QStringList read = QString::fromUtf8(zbar.readAllStandardOutput())
                           .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Sorted because the order of decoded symbols follows their place on the page; the expected
    // list is already ascending.
    read.sort();
    QStringList expected;
    for (const QString &code : codes)
        expected << QStringLiteral("CODE-39:") + code;
    QCOMPARE(read, expected);
}

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class lives in this
// .cpp file.
QTEST_MAIN(TestBarcodePool)
#include "tst_barcode_pool.moc"
