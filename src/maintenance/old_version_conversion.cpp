#include "maintenance/old_version_conversion.h"

#include "maintenance/backup_set.h"
#include "maintenance/dbase_table.h"
#include "maintenance/exchange_rows.h"
#include "maintenance/exchange_values.h"
#include "maintenance/paradox_table.h"
#include "maintenance/table_files.h"
#include "maintenance/table_rebuild.h"
#include "platform/database_error.h"
#include "platform/dictionary.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "platform/transaction.h"
#include "shell/record_keys.h"
#include "shell/text_routines.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace lectora::maintenance {

namespace {

// Old numbers of these columns are widened as they go in; the barcode register and the
// fees keep matching the copies and readers they name.
struct WidenedColumn
{
    const char *table;
    const char *field;
    bool barcode; // else a card number
};
constexpr WidenedColumn kWidened[] = {
    { "TSG_TSLT", "TXMBH", true },
    { "TSG_TSLT", "ZJNO", false },
    { "TSG_TXM", "TXMBH", true },
    { "TSG_YBTXM", "TXMBH", true },
    { "TSG_TXMCK", "TXMBH", true },
    { "TSG_DZFK", "TXMBH", true },
    { "TSG_DZFK", "ZJNO", false },
    { "TSG_READER", "ZJNO", false },
};

constexpr int kOldBarcodeWidth = 10;
constexpr int kOldCardWidth = 8;
// Refused rows logged one by one per table; the rest are only counted.
constexpr int kRefusalsLogged = 20;

bool sameType(const QString &oldType, const QString &newType)
{
    auto normal = [](const QString &type) {
        const QString upper = type.toUpper();
        return upper == QLatin1String("C") ? QStringLiteral("A") : upper;
    };
    return !oldType.isEmpty() && normal(oldType) == normal(newType);
}

QString widened(const QVariant &value, bool barcode, const QString &prefix, int fieldLength)
{
    const QString text = value.toString();
    // A number that would not fit its field whole is better kept as it was than cut.
    if (prefix.isEmpty() || (fieldLength > 0 && prefix.size() + text.size() > fieldLength))
        return text;
    if (barcode) {
        if (text.size() == kOldBarcodeWidth && text >= QLatin1String("0000000001")
            && text <= QLatin1String("99999999999"))
            return prefix + text;
    } else if (text.size() == kOldCardWidth && text >= QLatin1String("00000001")
        && text <= QLatin1String("zzzzzzzz")) {
        return prefix + text;
    }
    return text;
}

// Appends the converted rows of one old table to its target table. A row the table
// refuses (a duplicate key or barcode) is counted and logged with its number in the old
// table; any other failure of the database ends the conversion.
class RowAppender
{
public:
    RowAppender(QSqlDatabase db, const TableDef &target, const QStringList &fields,
        const ConversionSettings &settings)
        : m_query(db)
        , m_target(target)
        , m_settings(settings)
    {
        for (const QString &field : fields) {
            const FieldDef *def = target.field(field);
            if (!def)
                throw DbError(EngineError::NotFound,
                    QStringLiteral("目标数据中%1表没有%2字段").arg(target.table, field));
            m_defs << def;
        }
        if (!m_query.prepare(insertStatement(db, target.table, fields)))
            throw DbError(m_query.lastError());
    }

    const FieldDef &field(int i) const { return *m_defs.at(i); }
    int refused() const { return m_refused; }
    int appended() const { return m_appended; }

    // Appends `values` (by field, as read) taken from row `row` of `source`.
    void append(const QVariantList &values, int row, const QString &source)
    {
        // A value its field cannot keep as it is refuses the row, as the table would.
        QString failure;
        for (int i = 0; i < m_defs.size() && failure.isEmpty(); ++i) {
            const FieldConversion stored = storedFieldValue(*m_defs.at(i), values.value(i));
            m_query.bindValue(i, stored.value);
            if (!stored.failure.isEmpty())
                failure = m_defs.at(i)->field + QStringLiteral(": ") + stored.failure;
        }
        if (!failure.isEmpty())
            refuse(row, source, failure);
        else if (m_query.exec())
            ++m_appended;
        else if (isRefusedRow(m_query.lastError().nativeErrorCode().toInt()))
            refuse(row, source, refusal(DbError(m_query.lastError())));
        else
            throw DbError(m_query.lastError());
        if (m_settings.tick)
            m_settings.tick();
        if (m_settings.cancelled && m_settings.cancelled())
            throw ConversionCancelled();
    }

    // Why the table turned a row down, in the operator's words: the field it names with its
    // caption ("SJHRK: 登记号重复"), else the engine's reason in Chinese.
    QString refusal(const DbError &error) const
    {
        const QString words = error.engineText();
        for (const FieldDef &def : m_target.fields) {
            if (!words.contains(m_target.table + QLatin1Char('.') + def.field, Qt::CaseInsensitive))
                continue;
            const QString caption = def.caption.isEmpty() ? def.field : def.caption;
            if (error.engineCode() == EngineError::KeyViolation)
                return def.field + QStringLiteral(": ") + caption + QStringLiteral("重复");
            if (error.engineCode() == EngineError::RequiredField)
                return def.field + QStringLiteral(": ") + caption + QStringLiteral("不能为空");
        }
        return error.text();
    }

    void refuse(int row, const QString &source, const QString &why)
    {
        if (++m_refused <= kRefusalsLogged && m_settings.log)
            m_settings.log(QStringLiteral("  %1: %2第%3行未能写入: %4")
                               .arg(m_target.caption, source)
                               .arg(row + 1)
                               .arg(why));
    }

    // The closing line of a table with refused rows.
    void logRefused() const
    {
        if (m_refused > 0 && m_settings.log)
            m_settings.log(QStringLiteral("  ") + m_target.caption
                + QStringLiteral("有%1行未能转换").arg(m_refused));
    }

private:
    QSqlQuery m_query;
    const TableDef &m_target;
    const ConversionSettings &m_settings;
    QList<const FieldDef *> m_defs;
    int m_refused = 0;
    int m_appended = 0;
};

// Copies the old table at `path` and its memo file (same name, suffix ".mb" in any case)
// into `folder`; the copy's path, or empty when a copy failed.
QString privateCopy(const QString &path, const QString &folder)
{
    const QFileInfo table(path);
    const QString copy = QDir(folder).filePath(table.fileName());
    QFile::remove(copy);
    if (!QFile::copy(path, copy))
        return {};
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    for (const QString &entry : table.dir().entryList(QDir::Files)) {
        const QFileInfo memo(entry);
        if (memo.completeBaseName() == table.completeBaseName()
            && memo.suffix().compare(QLatin1String("mb"), Qt::CaseInsensitive) == 0) {
            const QString memoCopy = QDir(folder).filePath(entry);
            QFile::remove(memoCopy);
            if (!QFile::copy(table.dir().filePath(entry), memoCopy))
                return {};
        }
    }
    return copy;
}

// Runs `work`; a failure of the database reaches the operator in Chinese.
template <typename Work> void sayingWhatFailed(Work &&work)
{
    try {
        work();
    } catch (const DbError &error) {
        throw DbError(error.engineCode(), storageFailureText(error));
    }
}

} // namespace

QString wideningPrefix(int length, int oldWidth, int limit)
{
    return length > oldWidth ? QString(qMin(length - oldWidth, limit), QLatin1Char('0'))
                             : QString();
}

Version3Conversion::Version3Conversion(QSqlDatabase db, ConversionSettings settings)
    : m_db(std::move(db))
    , m_settings(std::move(settings))
{ }

void Version3Conversion::line(const QString &text)
{
    if (m_settings.log)
        m_settings.log(text);
}

void Version3Conversion::refuseTable(const QString &caption, const QString &why)
{
    line(QStringLiteral("  ") + caption + QStringLiteral("未转换：") + why);
    m_refusedTables << caption + QStringLiteral("：") + why;
}

bool Version3Conversion::openOldTable(
    const QString &path, const QString &copies, ParadoxTable &table, QString *why)
{
    // The old library's own file is only read: pxlib opens what it reads for writing.
    const ParadoxHeader header = inspectParadoxTable(path);
    if (!header.problem.isEmpty()) {
        *why = header.problem;
        return false;
    }
    const QString copy = privateCopy(path, copies);
    if (copy.isEmpty()) {
        *why = QStringLiteral("不能复制到工作目录") + copies;
        return false;
    }
    QStringList passwords { m_settings.tablePassword };
    if (!m_oldPassword.isEmpty())
        passwords << m_oldPassword;
    if (table.open(copy, passwords))
        return true;
    if (table.passwordRefused() && !m_askedPassword && m_settings.askOldPassword) {
        m_askedPassword = true;
        m_oldPassword = m_settings.askOldPassword();
        if (!m_oldPassword.isEmpty() && table.open(copy, passwords << m_oldPassword))
            return true;
    }
    // The copy it failed on lies in the work folder; the operator knows the old file.
    *why = table.passwordRefused()
        ? QStringLiteral("表密码不符")
        : table.errorText() + QStringLiteral("：") + QDir::toNativeSeparators(path);
    return false;
}

bool Version3Conversion::run(const QString &sourceFolder)
{
    m_converted = 0;
    m_refused = 0;
    m_refusedTables.clear();
    m_oldPassword.clear();
    m_askedPassword = false;
    try {
        sayingWhatFailed([&] { convert(sourceFolder); });
    } catch (const ConversionCancelled &) {
        line(QStringLiteral("转换已取消，数据未改动"));
        return false;
    }
    return true;
}

// The old table's columns that go over: their place in the old row, the target field and
// whether the value is widened.
struct Version3Conversion::ColumnMap
{
    QStringList fields;
    QList<int> columns;
    QList<const FieldDef *> defs;
    QList<int> widenings; // -1 none, 1 barcode, 0 card number
};

void Version3Conversion::convert(const QString &sourceFolder)
{
    const QString dashes(15, QLatin1Char('-'));
    keepSafetyCopy(m_db, m_settings.safetyCopy);
    line(dashes + QStringLiteral("正在转换") + dashes);

    const Dictionary dictionary = Dictionary::fromDatabase(m_db);
    QSqlQuery tables = execSql(m_db,
        QStringLiteral(
            "SELECT ftable, fcname FROM fsysinde WHERE Fsystem = 'TSG' ORDER BY ftable"));
    const QString copiesTemplate
        = QDir(m_settings.workFolder.isEmpty() ? QDir::tempPath() : m_settings.workFolder)
              .filePath(QStringLiteral("v3-XXXXXX"));
    Transaction transaction(m_db);
    QStringList done;
    while (tables.next()) {
        const QString name = tables.value(QStringLiteral("ftable")).toString().trimmed();
        const QString caption = tables.value(QStringLiteral("fcname")).toString();
        if (name.isEmpty() || done.contains(name.toUpper()))
            continue;
        done << name.toUpper();
        const QString path = findFileCaseBlind(sourceFolder, name + QStringLiteral(".db"));
        if (path.isEmpty())
            continue;
        const TableDef *target = dictionary.table(name);
        if (!target || !tableExists(m_db, target->table)) {
            line(QStringLiteral("  目标数据中") + name + QStringLiteral("表不存在!"));
            continue;
        }
        if (name.compare(QLatin1String("FSYSDATA"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("FSYSINDE"), Qt::CaseInsensitive) == 0)
            continue;
        convertTable(path, caption, *target, copiesTemplate);
    }
    transaction.commit();
    line(dashes + QStringLiteral("数据转换完毕") + dashes);
    noticeShortLengths();
}

void Version3Conversion::convertTable(const QString &path, const QString &caption,
    const TableDef &target, const QString &copiesTemplate)
{
    // The copy goes with the table: a large library is not held twice in the work folder.
    const QTemporaryDir copies(copiesTemplate);
    ParadoxTable source;
    QString why;
    if (!openOldTable(path, copies.path(), source, &why)) {
        refuseTable(caption, why);
        return;
    }
    line(QStringLiteral("  ") + caption + QStringLiteral(" ..."));

    const ColumnMap map = mapColumns(source, target);
    if (map.fields.isEmpty()) {
        line(QStringLiteral("  ") + caption + QStringLiteral("转换结束."));
        return;
    }
    const qint64 present
        = scalar(m_db, QStringLiteral("SELECT count(*) FROM %1").arg(quotedName(target.table)))
              .toLongLong();
    if (present > 0 && source.recordCount() > 0
        && !(m_settings.appendToFilled && m_settings.appendToFilled(caption, present))) {
        refuseTable(caption, QStringLiteral("已有数据"));
        return;
    }
    appendRows(source, target, map, QFileInfo(path).fileName(), caption);
    line(QStringLiteral("  ") + caption + QStringLiteral("转换结束."));
}

Version3Conversion::ColumnMap Version3Conversion::mapColumns(
    const ParadoxTable &source, const TableDef &target)
{
    ColumnMap map;
    for (int c = 0; c < source.fields().size(); ++c) {
        const ParadoxField &old = source.fields().at(c);
        if (old.name.compare(QLatin1String("Mey"), Qt::CaseInsensitive) == 0)
            continue;
        const FieldDef *def = target.field(old.name);
        if (!def || !sameType(old.type, def->type))
            continue;
        int widening = -1;
        for (const WidenedColumn &w : kWidened)
            if (target.table.compare(QLatin1String(w.table), Qt::CaseInsensitive) == 0
                && def->field.compare(QLatin1String(w.field), Qt::CaseInsensitive) == 0)
                widening = w.barcode ? 1 : 0;
        map.fields << def->field;
        map.columns << c;
        map.defs << def;
        map.widenings << widening;
    }
    return map;
}

void Version3Conversion::appendRows(ParadoxTable &source, const TableDef &target,
    const ColumnMap &map, const QString &file, const QString &caption)
{
    const QString barcodePrefix = wideningPrefix(m_settings.barcodeLength, kOldBarcodeWidth, 20);
    const QString cardPrefix = wideningPrefix(m_settings.cardNoLength, kOldCardWidth, 15);
    RowAppender appender(m_db, target, map.fields, m_settings);
    int cutMemos = 0;
    QString memoProblem;
    QVariantList values;
    QStringList unreadable;
    QVariantList picked;
    for (int row = 0; row < source.recordCount(); ++row) {
        bool memoCut = false;
        if (!source.record(row, &values, &memoCut, &unreadable)) {
            appender.refuse(row, file, QStringLiteral("无法读出"));
            continue;
        }
        // A value the old table holds in bytes it cannot read would come in empty.
        const auto failed = std::find_if(map.columns.begin(), map.columns.end(),
            [&unreadable](int c) { return !unreadable.at(c).isEmpty(); });
        if (failed != map.columns.end()) {
            appender.refuse(row, file,
                source.fields().at(*failed).name + QStringLiteral(": ") + unreadable.at(*failed));
            continue;
        }
        if (memoCut && cutMemos++ == 0)
            memoProblem = source.memoProblem();
        picked.clear();
        for (int i = 0; i < map.columns.size(); ++i) {
            QVariant value = values.at(map.columns.at(i));
            const int widening = map.widenings.at(i);
            if (widening >= 0 && !value.isNull())
                value = widened(value, widening == 1, widening == 1 ? barcodePrefix : cardPrefix,
                    map.defs.at(i)->length);
            picked << value;
        }
        appender.append(picked, row, file);
    }
    m_converted += appender.appended();
    m_refused += appender.refused();
    appender.logRefused();
    if (cutMemos > 0)
        line(QStringLiteral("  ") + caption
            + QStringLiteral("有%1条备注未能从备注文件完整读出(%2)，只转换了能读出的部分")
                  .arg(cutMemos)
                  .arg(memoProblem));
}

void Version3Conversion::noticeShortLengths()
{
    if (!m_settings.notice)
        return;
    if (m_settings.barcodeLength <= kOldBarcodeWidth)
        m_settings.notice(QStringLiteral("条形码位数小于源数据库中条形码位数,设为原条形码位数！"));
    if (m_settings.cardNoLength <= kOldCardWidth)
        m_settings.notice(QStringLiteral("借书证位数小于源数据库中借书证位数,设为原借书证位数！"));
}

} // namespace lectora::maintenance

namespace lectora::maintenance {

namespace {

// One row of an old FoxPro table, its values by old field name. A value whose bytes the
// table cannot read is null, and `unreadable` names the first such field and why.
class OldRow
{
public:
    OldRow(const DbfTable &table, int row, QString *unreadable)
        : m_table(table)
        , m_row(row)
        , m_unreadable(unreadable)
    { }
    QVariant operator()(const char *field) const
    {
        const int column = m_table.fieldIndex(QLatin1String(field));
        if (column < 0)
            return {};
        QString why;
        const QVariant value = dbaseValue(m_table, m_row, column, &why);
        if (!why.isEmpty() && m_unreadable->isEmpty())
            *m_unreadable = m_table.fields().at(column).name + QStringLiteral(": ") + why;
        return value;
    }
    // A number as its digits are written ("00000123" stays as it is).
    QString text(const char *field) const
    {
        const QVariant value = (*this)(field);
        if (value.metaType() == QMetaType::fromType<WrittenNumber>())
            return value.value<WrittenNumber>().digits;
        return value.isNull() ? QString() : value.toString().trimmed();
    }

private:
    const DbfTable &m_table;
    int m_row;
    QString *m_unreadable;
};

// "19" + the old date's first two characters + "." + its fourth and fifth.
QString publicationDate(const QString &old)
{
    return old.isEmpty() ? QString()
                         : QStringLiteral("19") + old.left(2) + QLatin1Char('.') + old.mid(3, 2);
}

QString withUnit(const QString &text, const QString &unit)
{
    return text.isEmpty() ? QString() : text + unit;
}

// The last `width` characters of the zero-padded old number, after the prefix.
QString oldNumber(const QString &prefix, const QString &number, int width)
{
    return prefix + RightStr(QStringLiteral("00000000") + number, width);
}

const char *const kLoanClasses[] = { "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "KT",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "X", "Z" };

} // namespace

Version1Conversion::Version1Conversion(QSqlDatabase db, ConversionSettings settings)
    : m_db(std::move(db))
    , m_settings(std::move(settings))
{ }

void Version1Conversion::line(const QString &text)
{
    if (m_settings.log)
        m_settings.log(text);
}

void Version1Conversion::status(const QString &text)
{
    if (m_status)
        m_status(text);
}

// One old table: where it goes and how its rows become the target's.
struct Version1Conversion::Step
{
    const char *file; // the old table
    const char *status; // its name in the status text
    const char *target;
    bool emptyFirst;
    QStringList fields;
    std::function<QVariantList(const OldRow &)> map;
};

// What the steps' mappings share: the widened numbers' prefixes and the loan classes.
struct Version1Conversion::StepNumbers
{
    QString barcodePrefix;
    QString cardPrefix;
    QStringList loanClassFields;
    int loanClassNumber = 0;
};

void Version1Conversion::notice(const QString &text)
{
    if (m_settings.notice)
        m_settings.notice(text);
}

bool Version1Conversion::run(const QString &dbfFolder)
{
    m_converted = 0;
    m_refused = 0;
    StepNumbers numbers;
    numbers.barcodePrefix = wideningPrefix(m_settings.barcodeLength, 7, 20);
    if (m_settings.barcodeLength <= 6)
        notice(QStringLiteral("系统条形码长度小于旧系统条形码长度，转换将保留旧系统条形码长度！"));
    numbers.cardPrefix = wideningPrefix(m_settings.cardNoLength, 8, 15);
    if (m_settings.cardNoLength <= 7)
        notice(QStringLiteral(
            "系统证件号码长度小于旧系统证件号码长度，转换将保留旧系统证件号码长度！"));
    if (findFileCaseBlind(dbfFolder, QStringLiteral("zwtsgc.dbf")).isEmpty()) {
        notice(QStringLiteral("源库目录不正确！"));
        return false;
    }
    for (const char *c : kLoanClasses)
        numbers.loanClassFields << QStringLiteral("LT_%1").arg(QLatin1String(c))
                                << QStringLiteral("LT_%1_DAY").arg(QLatin1String(c));
    const QList<Step> steps = oldSteps(numbers);

    try {
        sayingWhatFailed([&] {
            keepSafetyCopy(m_db, m_settings.safetyCopy);
            const Dictionary dictionary = Dictionary::fromDatabase(m_db);
            Transaction transaction(m_db);
            for (const Step &step : steps)
                convertStep(step, dbfFolder, dictionary);
            status(QStringLiteral("图书馆数据转换完毕"));
            status(QStringLiteral("正在整理“图书馆藏库”，请稍候..."));
            numberCopies();
            // The register of barcodes in use is made anew from the converted copies.
            execSql(m_db, QStringLiteral("DELETE FROM TSG_TXMCK"));
            execSql(m_db,
                QStringLiteral(
                    "INSERT INTO TSG_TXMCK (SJHRK, XH, TXMBH) SELECT SJHRK, XH, TXMBH FROM "
                    "TSG_TXM WHERE TXMBH IS NOT NULL ORDER BY rowid"));
            transaction.commit();
        });
    } catch (const ConversionCancelled &) {
        status(QStringLiteral("转换已取消，数据未改动"));
        return false;
    }
    status(QStringLiteral("数据整理完闭！"));
    return true;
}

namespace {

// Every converted row gets a key of its kind, as the windows that add such rows make them;
// the copies find their title by the title's old number.
QString titleKey(const OldRow &r)
{
    return QStringLiteral("RK") + r.text("xh");
}

QString newKey(const char *prefix)
{
    return QString::fromLatin1(prefix) + NewRecordKey();
}

// An old accession number as a barcode of the current length.
QString oldBarcode(const QString &prefix, const OldRow &r)
{
    return oldNumber(prefix, r.text("enrolno"), 7);
}

// An old borrower number as a card number of the current length.
QString oldCard(const QString &prefix, const OldRow &r)
{
    return oldNumber(prefix, r.text("borrowno"), 8);
}

} // namespace

// The old tables in the order they are converted, each with its target's fields and the
// values an old row gives them. The loan rules count their reader types in `numbers`,
// which outlives the mappings.
QList<Version1Conversion::Step> Version1Conversion::oldSteps(StepNumbers &numbers)
{
    QList<Step> steps = bookSteps(numbers);
    steps << fundSteps() << periodicalSteps() << circulationSteps(numbers);
    steps << Step { .file = "cbs.dbf",
        .status = "cbs",
        .target = "TSG_D_CBS",
        .emptyFirst = true,
        .fields = { "CBD", "CBS", "ISBN" },
        .map = [](const OldRow &r) -> QVariantList {
            return { r("dz"), r("cbsml"), QStringLiteral("7-") + r.text("cbsdm") };
        } };
    return steps;
}

// The titles, the orders, the acquisitions and the copies.
QList<Version1Conversion::Step> Version1Conversion::bookSteps(const StepNumbers &numbers)
{
    return {
        { .file = "zwtsgc.dbf",
            .status = "zwtsgc",
            .target = "TSG_TSGC",
            .emptyFirst = true,
            .fields
            = { "SJHRK", "TITLE", "DYZRZ", "QTZRZ", "ISBN", "FLH", "SSH", "CBZ", "YJCS", "JS", "ZD",
                "BBBC", "TB", "HDFS", "CBRQ", "KB", "FBS", "BMRQ", "DGRQ", "XSZR", "PJH" },
            .map = [](const OldRow &r) -> QVariantList {
                return { titleKey(r), r.text("title").left(100), r("mainauthor"), r("author"),
                    r("isbn"), r("class"), r("callno"), r("pubunit"),
                    withUnit(r.text("pagenum"), QStringLiteral("页")), r("jcno"), r("zdmake"),
                    withUnit(r.text("pubno"), QStringLiteral("页")), r("ts_fpict"), r("price"),
                    publicationDate(r.text("pubdate")), r("ts_kb"), r("pluralbook"), r("bmdate"),
                    r("cacedate"), false, r("authorno") };
            } },
        { .file = "zwts.dbf",
            .status = "zwts",
            .target = "TSG_TSZD",
            .emptyFirst = true,
            .fields = { "SJH", "TITLE", "DYZRZ", "ISBN", "FLH", "YDJG", "CBRQ", "FBS", "YDRQ",
                "DGRQ", "ZKYF", "FXDW" },
            .map = [](const OldRow &r) -> QVariantList {
                return { newKey("RK"), r.text("title").left(100), r("author"), r("isbn"),
                    r("cclass"), r("price"), publicationDate(r.text("pubdate")), r("pluralbook"),
                    r("yddate"), r("cacedate"), r("zkyn"), r("fxunit") };
            } },
        { .file = "zwtscg.dbf",
            .status = "zwtscg",
            .target = "TSG_TSDJ",
            .emptyFirst = true,
            .fields
            = { "SJHRK", "TITLE", "DYZRZ", "ISBN", "YDJG", "CBRQ", "FBS", "DGRQ", "ZKYN", "BMYN" },
            .map = [](const OldRow &r) -> QVariantList {
                return { newKey("RK"), r.text("title").left(100), r("author"), r("isbn"),
                    r("price"), publicationDate(r.text("pubdate")), r("pluralbook"), r("cacedate"),
                    r("zkyn"), false };
            } },
        { .file = "zwtscch.dbf",
            .status = "zwtscch",
            .target = "TSG_TXM",
            .emptyFirst = true,
            .fields = { "SJHRK", "TXMBH", "ZXNO", "ZXREASON", "JCYES" },
            .map = [barcodes = numbers.barcodePrefix](const OldRow &r) -> QVariantList {
                return { titleKey(r), oldBarcode(barcodes, r), r("zxno"), r("zxreason"),
                    r("jcflag") };
            } },
    };
}

// The book accounts, then the periodical accounts added to them.
QList<Version1Conversion::Step> Version1Conversion::fundSteps()
{
    return {
        { .file = "tsjz.dbf",
            .status = "zsjz",
            .target = "TSG_TSJF",
            .emptyFirst = true,
            .fields
            = { "SJH", "FBS", "ZKDJNO", "FPNO", "LYSOURCE", "gsdz", "CGJE", "JZMEMO", "SJLB" },
            .map = [](const OldRow &r) -> QVariantList {
                return { newKey("RK"), r("booknum"), r("zkdjno"), r("fpno"), r("lysource"),
                    r("gsdz"), r("jeprice"), r("jzmemo"), QStringLiteral("0") };
            } },
        { .file = "qkjz.dbf",
            .status = "qkjz",
            .target = "TSG_TSJF",
            .emptyFirst = false,
            .fields = { "SJH", "FBS", "ZKDJNO", "FPNO", "LYSOURCE", "CGJE", "JZMEMO", "SJLB" },
            .map = [](const OldRow &r) -> QVariantList {
                return { newKey("RK"), r("booknum"), r("zkdjno"), r("fpno"), r("lysource"),
                    r("jeprice"), r("jzmemo"), QStringLiteral("1") };
            } },
    };
}

// The periodical titles, their subscriptions and their bound volumes.
QList<Version1Conversion::Step> Version1Conversion::periodicalSteps()
{
    return {
        { .file = "zwqk.dbf",
            .status = "zwqk",
            .target = "TSG_QKZD",
            .emptyFirst = true,
            .fields
            = { "CGSJH", "TITLE", "ZRZ", "ISSN", "FLH", "DGDJ", "QKLX", "DJCS", "ZKBJ", "DGZJ" },
            .map = [](const OldRow &r) -> QVariantList {
                return { newKey(""), r("title"), r("editor"), r("issn"), r("cclass"), r("price"),
                    r("kind"), r("pluralbook"), r("zkyn"), r("lprice") };
            } },
        { .file = "zwqkdl.dbf",
            .status = "zwqkdl",
            .target = "TSG_QKDL",
            .emptyFirst = true,
            .fields = { "DJSJH", "TITLE", "ZRZ", "ISSN", "FLH", "DGDJ", "DGYEAR", "QKLX", "ZKBJ" },
            .map = [](const OldRow &r) -> QVariantList {
                return { newKey("DL"), r("title"), r("editor"), r("issn"), r("cclass"), r("price"),
                    r("dgdate"), r("kind"), r("zkyn") };
            } },
        { .file = "zwqkgcbm.dbf",
            .status = "zwqkgcbm",
            .target = "TSG_QKBM",
            .emptyFirst = true,
            .fields = { "RKSJH", "TITLE", "ZRZ", "ISSN", "FLH", "SKH", "QKLX", "HDCS" },
            .map = [](const OldRow &r) -> QVariantList {
                return { newKey("RK"), r("title"), r("editor"), r("issn"), r("class"), r("callno"),
                    r("kind"), r("hdnum") };
            } },
    };
}

// The readers, their loans and the loan rules of the reader types.
QList<Version1Conversion::Step> Version1Conversion::circulationSteps(StepNumbers &numbers)
{
    return {
        { .file = "reader.dbf",
            .status = "reader",
            .target = "TSG_READER",
            .emptyFirst = true,
            .fields
            = { "READNAME", "ZJNO", "READLX", "BMNAME", "SENDDATE", "LOSEBJ", "ICTF", "ICPASS" },
            .map = [cards = numbers.cardPrefix](const OldRow &r) -> QVariantList {
                return { r("readname"), oldCard(cards, r), r("readform"), r("readclass"),
                    r("senddate"), r("losebz"), r("ictf"), r("icpass") };
            } },
        { .file = "lt.dbf",
            .status = "lt",
            .target = "TSG_TSLT",
            .emptyFirst = true,
            .fields = { "LTSJH", "ZJNO", "TITLE", "SSH", "TXMBH", "JSDATE", "YHDATE", "TSFLH",
                "READNAME", "READLX", "BMNAME", "HSBJ" },
            .map = [cards = numbers.cardPrefix, barcodes = numbers.barcodePrefix](
                       const OldRow &r) -> QVariantList {
                const QString callNo = r.text("callno");
                const int slash = callNo.indexOf(QLatin1Char('/'));
                return { newKey("LT"), oldCard(cards, r), r("title"), callNo,
                    oldBarcode(barcodes, r), r("borrowdate"), r("returndate"),
                    slash < 0 ? QString() : callNo.left(slash), r("readname"), r("readform"),
                    r("readclass"), false };
            } },
        { .file = "lt_cssz.dbf",
            .status = "lt_cssz",
            .target = "TSG_LTCS",
            .emptyFirst = true,
            .fields = QStringList { "LT_LIMT", "LT_SUM", "LXBH", "LXMC" } + numbers.loanClassFields,
            .map = [&numbers](const OldRow &r) -> QVariantList {
                QVariantList values { r("lt_limt"), r("lt_sum"),
                    QString::number(++numbers.loanClassNumber), r("readform") };
                for (const QString &field : std::as_const(numbers.loanClassFields))
                    values << r(field.toLower().toLatin1().constData());
                return values;
            } },
    };
}

void Version1Conversion::convertStep(
    const Step &step, const QString &dbfFolder, const Dictionary &dictionary)
{
    const QString file = QLatin1String(step.file);
    if (file == QLatin1String("zwqkgcbm.dbf")
        && findFileCaseBlind(dbfFolder, QStringLiteral("zwqkgc.dbf")).isEmpty())
        return;
    const QString path = findFileCaseBlind(dbfFolder, file);
    if (path.isEmpty()) {
        notice(QStringLiteral("数据库文件“") + file + QStringLiteral("”没有发现！"));
        return;
    }
    const TableDef *target = dictionary.table(QLatin1String(step.target));
    if (!target || !tableExists(m_db, target->table))
        throw DbError(EngineError::NotFound,
            QStringLiteral("目标数据中%1表不存在").arg(QLatin1String(step.target)));
    status(QStringLiteral("正在进行%1->%2转换...")
               .arg(QLatin1String(step.status), QString::fromLatin1(step.target).toLower()));
    line(QStringLiteral("  ") + target->caption + QStringLiteral(" ..."));
    DbfTable source;
    if (!source.open(path))
        throw DbError(EngineError::General, file + QStringLiteral(": ") + source.errorText());
    if (step.emptyFirst)
        execSql(m_db, QStringLiteral("DELETE FROM %1").arg(quotedName(target->table)));
    RowAppender appender(m_db, *target, step.fields, m_settings);
    for (int row = 0; row < source.recordCount(); ++row) {
        if (source.isDeleted(row))
            continue;
        QString unreadable;
        QVariantList values = step.map(OldRow(source, row, &unreadable));
        // Never empty in place of what the old table holds in bytes it cannot read.
        if (!unreadable.isEmpty()) {
            appender.refuse(row, file, unreadable);
            continue;
        }
        // Old flags that were never set are false.
        for (int i = 0; i < values.size(); ++i)
            if (values.at(i).isNull() && appender.field(i).type.toUpper() == QLatin1String("L"))
                values[i] = false;
        appender.append(values, row, file);
    }
    m_converted += appender.appended();
    m_refused += appender.refused();
    appender.logRefused();
    if (file == QLatin1String("zwtscch.dbf"))
        execSql(m_db, QStringLiteral("UPDATE TSG_TXM SET ZXNO = NULL WHERE ZXNO = ''"));
}

void Version1Conversion::numberCopies()
{
    // The copies of a title of several copies, in index order: the first keeps its
    // number, the others are numbered 2, 3, ... The copies are read before any is
    // renumbered, as the new numbers move them in that order.
    const QStringList titles
        = stringColumn(m_db, QStringLiteral("SELECT SJHRK FROM TSG_TSGC WHERE FBS > 1"));
    QSqlQuery renumber(m_db);
    if (!renumber.prepare(QStringLiteral("UPDATE TSG_TXM SET XH = ? WHERE rowid = ?")))
        throw DbError(renumber.lastError());
    for (const QString &title : titles) {
        const QStringList copies = stringColumn(m_db,
            QStringLiteral("SELECT rowid FROM TSG_TXM WHERE SJHRK = ? ORDER BY SJHRK, XH, rowid"),
            { title });
        for (int number = 2; number <= copies.size(); ++number) {
            renumber.bindValue(0, number);
            renumber.bindValue(1, copies.at(number - 1).toLongLong());
            if (!renumber.exec())
                throw DbError(renumber.lastError());
        }
        if (m_settings.tick)
            m_settings.tick();
    }
}

} // namespace lectora::maintenance
