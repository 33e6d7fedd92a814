/*
 * Fills a library database with sample data that can be reproduced from one seed. It writes
 * catalogued books and their copies, reader types, departments and readers, loan history with
 * overdue fees, write-offs, retrospective staging records, periodicals and acquisitions. Each
 * generator prepares its INSERT statements once through prepare and binds each row positionally
 * through exec. generateSampleLibrary runs the generators in a fixed order inside one transaction:
 * loans read the readers and copies already written, and write-offs skip the copies that loans
 * marked lent. BulkLoad separately wraps large imports, committing in batches and remaking indexes
 * once the rows are in.
 */
#include "sample_library.h"

#include "platform/database_error.h"
#include "platform/engine_setting.h"
#include "platform/library_database.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "platform/transaction.h"

#include <QBuffer>
#include <QDate>
#include <QHash>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>

namespace lectora {

namespace {

// Draws one index below N uniformly, so each call consumes exactly one value from the generator.
// Adding, removing or reordering a pick changes every later row produced from the same seed.
template <typename T, std::size_t N> const T &pick(QRandomGenerator &random, const T (&items)[N])
{
    return items[random.bounded(int(N))];
}

// Throws DbError with the driver's error when preparation fails, so a statement that does not
// match the schema stops generation before any row is bound.
QSqlQuery prepare(QSqlDatabase db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw DbError(query.lastError());
    return query;
}

// Binds values to placeholders 0, 1, 2 and so on in list order. Each caller's list must therefore
// follow the order of the '?' marks in its statement, and values written as SQL literals take no
// slot. A failed execution throws DbError.
void exec(QSqlQuery &query, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec())
        throw DbError(query.lastError());
}

// A class of the Chinese Library Classification with words for its titles.
struct SubjectClass
{
    const char *classNumber;
    // Exactly four words per class; sampleTitle picks one of them and sets the class number beside
    // it, so a title's main word always belongs to the class it is filed under.
    const char *topics[4];
};

const SubjectClass kClasses[] = {
    { "TP311.13", { "数据库系统", "数据库原理", "SQL查询", "数据仓库" } },
    { "TP312", { "C++程序设计", "Java编程", "Python数据分析", "算法设计" } },
    { "TP393", { "计算机网络", "网络安全", "TCP/IP协议", "云计算" } },
    { "TP18", { "人工智能", "机器学习", "深度学习", "模式识别" } },
    { "O13", { "高等数学", "线性代数", "数学分析", "概率论" } },
    { "O4", { "大学物理", "光学", "量子力学", "热学" } },
    { "I247.5", { "长篇小说", "都市故事", "江南往事", "远方的路" } },
    { "I246.5", { "呐喊", "边城", "围城", "家" } },
    { "I207.22", { "唐诗鉴赏", "宋词选读", "诗经今注", "楚辞新解" } },
    { "K825.6", { "名人传记", "科学家的故事", "教育家传", "艺术家传" } },
    { "K20", { "中国通史", "近代史纲要", "明清史话", "秦汉史" } },
    { "F830", { "金融学", "货币银行学", "投资学", "证券分析" } },
    { "F272", { "企业管理", "战略管理", "人力资源管理", "市场营销" } },
    { "G40", { "教育学原理", "教育心理学", "课程论", "教学设计" } },
    { "H31", { "英语语法", "英语写作", "大学英语阅读", "英语口语" } },
    { "H19", { "现代汉语", "汉语写作", "古代汉语", "语言学概论" } },
    { "B82", { "伦理学", "道德哲学", "人生哲学", "伦理思想史" } },
    { "D61", { "政治学原理", "公共政策", "行政管理", "社会治理" } },
    { "R47", { "护理学基础", "内科护理", "临床护理", "护理管理" } },
    { "S5", { "作物栽培", "农业生态", "土壤肥料", "植物保护" } },
    { "TU2", { "建筑设计", "建筑制图", "城市规划", "园林设计" } },
    { "TN91", { "通信原理", "移动通信", "信号与系统", "数字通信" } },
    { "J21", { "中国绘画", "书法艺术", "美术鉴赏", "素描基础" } },
    { "N49", { "科普读物", "十万个为什么", "自然探秘", "科学简史" } },
};

// Three of the nine prefixes and two of the nine suffixes are empty, so a title has no prefix one
// time in three and no suffix two times in nine.
const char *const kPrefixes[] = { "", "", "", "实用", "现代", "新编", "简明", "大学", "基础" };
const char *const kSuffixes[] = { "", "", "教程", "导论", "概论", "实践", "研究", "手册", "精要" };
const char *const kSurnames[] = { "王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴", "徐",
    "孙", "胡", "朱", "高", "林", "何", "郭", "马", "罗" };
const char *const kGivenNames[] = { "伟", "芳", "娜", "敏", "静", "强", "磊", "洋", "艳", "军",
    "建国", "晓明", "志强", "丽华", "海燕", "文博", "思远", "雨桐" };
const char *const kSizes[] = { "16开", "大16开", "32开", "大32开" };
// The first binding appears three times, so it is drawn for three catalogued titles in four.
const char *const kBindings[] = { "平装本", "平装本", "平装本", "精装本" };

struct Publisher
{
    const char *name;
    const char *place;
    const char *isbnPart; // publisher part of the ISBN, after group 7
};
// Publisher parts range from two to four digits. sampleIsbn fills the rest of the nine-digit body
// with random title digits, so a shorter part leaves more title digits.
const Publisher kPublishers[] = {
    { "清华大学出版社", "北京", "302" },
    { "人民邮电出版社", "北京", "115" },
    { "机械工业出版社", "北京", "111" },
    { "电子工业出版社", "北京", "121" },
    { "高等教育出版社", "北京", "04" },
    { "人民文学出版社", "北京", "02" },
    { "科学出版社", "北京", "03" },
    { "中华书局", "北京", "101" },
    { "商务印书馆", "北京", "100" },
    { "上海译文出版社", "上海", "5327" },
    { "浙江大学出版社", "杭州", "308" },
    { "复旦大学出版社", "上海", "309" },
    { "北京大学出版社", "北京", "301" },
    { "化学工业出版社", "北京", "122" },
};

// A hyphenated ISBN-10 of group 7 with a correct check character.
QString sampleIsbn(QRandomGenerator &random, const Publisher &publisher)
{
    const QString part = QString::fromLatin1(publisher.isbnPart);
    // The body after the group digit is eight digits long: "302" leaves five title digits, "04"
    // leaves six and "5327" leaves four.
    const int titleDigits = 8 - int(part.size());
    QString title;
    for (int i = 0; i < titleDigits; ++i)
        title += QChar(u'0' + random.bounded(10));
    const QString digits = QStringLiteral("7") + part + title;
    // Weights run from 10 down to 2 over the nine body digits, and the check character makes the
    // full weighted sum divisible by 11. For 7, 302 and title 12345 the sum is
    // 70+27+0+14+6+10+12+12+10 = 161, and 161 % 11 = 7, so the check is 4, giving "7-302-12345-4".
    // A remainder of 1 yields 10, written as X.
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += (digits.at(i).unicode() - u'0') * (10 - i);
    const int check = (11 - sum % 11) % 11;
    return QStringLiteral("7-%1-%2-%3")
        .arg(part, title, check == 10 ? QStringLiteral("X") : QString::number(check));
}

// One generated book's descriptive fields, reused by the catalogue, the new-book register, staging
// and orders. publisher points into kPublishers, a static table that outlives every use.
struct SampleTitle
{
    QString title;
    QString author;
    QString classNumber;
    const Publisher *publisher;
    QString isbn;
    QString year;
    QString pages;
    QString size;
    double price;
};

// Builds one random book from a single subject class, a publisher with a valid ISBN, and random
// year, pages, size and price.
SampleTitle sampleTitle(QRandomGenerator &random)
{
    const SubjectClass &subject = pick(random, kClasses);
    SampleTitle t;
    t.title = QString::fromUtf8(pick(random, kPrefixes))
        + QString::fromUtf8(pick(random, subject.topics))
        + QString::fromUtf8(pick(random, kSuffixes));
    t.author
        = QString::fromUtf8(pick(random, kSurnames)) + QString::fromUtf8(pick(random, kGivenNames));
    t.classNumber = QString::fromLatin1(subject.classNumber);
    t.publisher = &pick(random, kPublishers);
    t.isbn = sampleIsbn(random, *t.publisher);
    // Years run from 1995 to 2026 and pages from 120 to 799. Prices run from 15.00 to 127.99,
    // because 1500 + 11299 = 12799 fen.
    t.year = QString::number(1995 + random.bounded(32));
    t.pages = QString::number(120 + random.bounded(680)) + QStringLiteral("页");
    t.size = QString::fromUtf8(pick(random, kSizes));
    t.price = double(1500 + random.bounded(11300)) / 100.0; // whole fen
    return t;
}

// Reader types with their loan limits, departments naming a default type, and readers
// of every department; a few readers carry a photo drawn here.
QByteArray samplePhoto(QRandomGenerator &random)
{
    // An 80 by 113 portrait: a pale background of random hue, a shoulder ellipse in a second
    // random hue, a fixed face colour and dark hair.
    QImage image(80, 113, QImage::Format_RGB888);
    image.fill(QColor::fromHsv(random.bounded(360), 40, 235));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv(random.bounded(360), 120, 120));
    painter.drawEllipse(QRect(8, 70, 64, 60)); // shoulders
    painter.setBrush(QColor(238, 200, 170));
    painter.drawEllipse(QRect(22, 22, 36, 46)); // face
    painter.setBrush(QColor(40, 30, 25));
    // Angles are in sixteenths of a degree, so 0 to 180*16 draws the upper half of the rectangle
    // as the hairline.
    painter.drawChord(QRect(20, 16, 40, 30), 0, 180 * 16); // hair
    // Painting is ended before the image is encoded, so every shape is in the pixels that get
    // written.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encodes the image as JPEG at quality 90 into the byte array through the buffer; the array
    // becomes the reader's photo column.
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(90);
    writer.write(image);
    return bytes;
}

void generateReaders(QSqlDatabase db, QRandomGenerator &random, int readers)
{
    struct TypeRow
    {
        const char *number, *name, *ic;
        int years, total, perClass, days;
    };
    // Each type gives one total limit plus a per-class limit and loan period. Both of the latter
    // are repeated for every class letter below.
    const TypeRow types[] = { { "01", "学生", "全不使用", 4, 5, 3, 30 },
        { "02", "研究生", "部分使用", 3, 8, 4, 45 }, { "03", "教师", "全部使用", 10, 15, 8, 90 },
        { "04", "职工", "全不使用", 5, 5, 3, 30 } };
    static const char *const classes[] = { "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K",
        "KT", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "X", "Z" };
    // Six fixed columns plus two per class letter give 6 + 23 × 2 = 52 columns. The placeholder
    // run is built from the same list's size, so adding a letter keeps columns and '?' marks in
    // step.
    QStringList fields { "LXBH", "LXMC", "LT_LIMT", "LT_SUM", "LT_ICTF", "LT_SYSDATE" };
    for (const char *c : classes)
        fields << QStringLiteral("LT_%1").arg(QLatin1String(c))
               << QStringLiteral("LT_%1_DAY").arg(QLatin1String(c));
    QSqlQuery type = prepare(db,
        QStringLiteral("INSERT INTO TSG_LTCS (%1) VALUES (%2)")
            .arg(fields.join(u','), QStringList(fields.size(), QStringLiteral("?")).join(u',')));
    for (const TypeRow &t : types) {
        // Values follow the fields order: the six fixed values first, then one (perClass, days)
        // pair per letter, in the same order the loop above named the columns.
        QVariantList values { QString::fromUtf8(t.number), QString::fromUtf8(t.name), t.years,
            t.total, QString::fromUtf8(t.ic), QStringLiteral("2026-01-05") };
        for (int i = 0; i < int(std::size(classes)); ++i)
            values << t.perClass << t.days;
        exec(type, values);
    }

    struct DepartmentRow
    {
        const char *name, *type;
    };
    // Each department's type code must match a number in types; a code that matched none would
    // fall back to the first type.
    const DepartmentRow departments[] = { { "计算机学院", "01" }, { "数学学院", "01" },
        { "物理学院", "01" }, { "文学院", "01" }, { "经济管理学院", "01" }, { "研究生院", "02" },
        { "教务处", "03" }, { "后勤处", "04" } };
    QSqlQuery department
        = prepare(db, QStringLiteral("INSERT INTO TSG_DZBM (BMDH, BMMC, LXBH) VALUES (?, ?, ?)"));
    // Department codes are the 1-based index padded to four digits, "0001" to "0008".
    for (int i = 0; i < int(std::size(departments)); ++i)
        exec(department,
            { QString::number(i + 1).rightJustified(4, u'0'),
                QString::fromUtf8(departments[i].name), QString::fromUtf8(departments[i].type) });

    QSqlQuery reader = prepare(db,
        QStringLiteral("INSERT INTO TSG_READER (ZJNO, READNAME, BMNAME, LXBH, READLX, SENDDATE, "
                       "YXNO, YJYJ, ICTF, LOSEBJ, ZP) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?)"));
    // Reader dates count back from this fixed day, so the output does not depend on when
    // generation runs.
    const QDate lastDay(2026, 12, 1);
    for (int i = 0; i < readers; ++i) {
        const DepartmentRow &d = departments[random.bounded(int(std::size(departments)))];
        // Linear search for the department's type; the last match wins, and with no match t stays
        // at the first type.
        const TypeRow *t = &types[0];
        for (const TypeRow &candidate : types)
            if (qstrcmp(candidate.number, d.type) == 0)
                t = &candidate;
        // Issue dates fall up to roughly three years before lastDay.
        const QDate issued = lastDay.addDays(-random.bounded(3 * 365));
        // "3301", a birth year from 1970 to 2005 and eight zero-padded digits. For example, 1985
        // and 42 give "3301198500000042", which is 16 characters.
        const QString identity = QStringLiteral("3301%1%2")
                                     .arg(1970 + random.bounded(36))
                                     .arg(random.bounded(100000000), 8, 10, QLatin1Char('0'));
        // Card numbers are i + 1 padded to ten digits, from "0000000001" upward, and deposits are
        // 50 or 100. Only the first five readers get a photo. The rest bind a null QVariant typed
        // as a byte array, so the column stays NULL while its type stays a blob.
        exec(reader,
            { QString::number(i + 1).rightJustified(10, u'0'),
                QString::fromUtf8(pick(random, kSurnames))
                    + QString::fromUtf8(pick(random, kGivenNames)),
                QString::fromUtf8(d.name), QString::fromUtf8(t->number), QString::fromUtf8(t->name),
                issued.toString(Qt::ISODate), identity, double(50 * (1 + random.bounded(2))),
                i < 5 ? QVariant(samplePhoto(random))
                      : QVariant(QMetaType(QMetaType::QByteArray)) });
    }
}

// Deterministic record keys in the shape of the program's: "RK" and 10 base-36 characters.
QString sampleKey(quint64 base, int n)
{
    // Writes base + n in base 36 in upper case, keeps at most the last ten characters and pads
    // with leading zeros. The bases used here lie near 36^7, so keys carry seven or eight
    // significant characters, and consecutive n give consecutive keys.
    return QStringLiteral("RK")
        + QString::number(base + quint64(n), 36).toUpper().right(10).rightJustified(10, u'0');
}

// The places copies are kept, from the code table; the basic stacks when it has none.
QStringList shelfLocations(QSqlDatabase db)
{
    // Reads the code table rows of category 'CFD'. The fallback guarantees at least one entry, so
    // generateCatalogue can always index the list.
    QStringList locations;
    QSqlQuery q
        = execSql(db, QStringLiteral("SELECT MC FROM TSG_DMB WHERE LB = 'CFD' ORDER BY Mey"));
    while (q.next())
        locations << q.value(QStringLiteral("MC")).toString();
    if (locations.isEmpty())
        locations << QStringLiteral("基本书库");
    return locations;
}

// Catalogued titles with copies, accession numbers and shelf numbers under the class
// numbers, and a new-book register where a tenth of the titles came from and a few
// delivered books still wait.
void generateCatalogue(QSqlDatabase db, QRandomGenerator &random, int titles)
{
    const QStringList locations = shelfLocations(db);
    // Copy numbers are a running counter padded to fifteen digits; the first copy is
    // "000000000000001".
    const int barcodeLength = 15;
    const QDate lastDay(2026, 12, 1);
    // A random multiple of 4096 below 2^32 is added to a fixed base, so different seeds start keys
    // in different places. Catalogued titles use n from 0 to titles - 1, and waiting register rows
    // continue from titles.
    const quint64 keyBase = 0x1000000000ULL + random.bounded(1 << 20) * 4096ULL;

    QSqlQuery title = prepare(db,
        QStringLiteral(
            "INSERT INTO TSG_TSGC (SJHRK, TITLE, DYZRZ, CBD, CBZ, CBRQ, YJCS, KB, ISBN, ZD, HDFS, "
            "ZPYZ, "
            "WXLX, FLH, PJH, SSH, FBS, DGRQ, BMRQ, BMR, XSZR) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'chi', '普通图书', ?, ?, ?, ?, ?, ?, ?, ?)"));
    QSqlQuery copy = prepare(db,
        QStringLiteral(
            "INSERT INTO TSG_TXM (SJHRK, XH, TXMBH, CFD, JCYES) VALUES (?, ?, ?, ?, 0)"));
    QSqlQuery check
        = prepare(db, QStringLiteral("INSERT INTO TSG_TXMCK (SJHRK, XH, TXMBH) VALUES (?, ?, ?)"));
    QSqlQuery shelf
        = prepare(db, QStringLiteral("INSERT INTO TSG_ZCHK (FLH, XH, ZCBZ) VALUES (?, ?, '1')"));
    QSqlQuery newBook = prepare(db,
        QStringLiteral(
            "INSERT INTO TSG_TSDJ (SJHRK, SJH, TITLE, DYZRZ, ISBN, CBS, CBD, CBRQ, KB, YSJS, WXLX, "
            "FLH, "
            "YDJG, FBS, SDSL, DGRQ, ZDH, BMYN, ZKYN) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '普通图书', ?, ?, ?, ?, ?, ?, ?, 0)"));

    // Counts titles per class number so that each class gets its own shelf sequence: the second
    // title under "TP312" gets 2 and the call number "TP312/2", and TSG_ZCHK records the same
    // pair.
    QHash<QString, int> shelfNumbers;
    qint64 barcode = 0;
    // Writes a register row under the title's key. Its SJH key comes from a separate base
    // 0x100000000 above keyBase with the same n, so it never equals an SJHRK key. Ordered and
    // delivered counts are both copies. ZDH is "Z" plus year * 100 + month, so an arrival in March
    // 2025 gives "Z202503".
    auto registerRow = [&](const QString &key, int n, const SampleTitle &t, int copies,
                           const QDate &arrived, bool catalogued) {
        exec(newBook,
            { key, sampleKey(keyBase + 0x100000000ULL, n), t.title, t.author, t.isbn,
                QString::fromUtf8(t.publisher->name), QString::fromUtf8(t.publisher->place), t.year,
                t.size, t.pages, t.classNumber, t.price, copies, copies,
                arrived.toString(Qt::ISODate),
                QStringLiteral("Z%1").arg(arrived.year() * 100 + arrived.month()),
                catalogued ? 1 : 0 });
    };

    for (int i = 0; i < titles; ++i) {
        const SampleTitle t = sampleTitle(random);
        const QString key = sampleKey(keyBase, i);
        // Incremented before use, so shelf numbers start at 1 in each class.
        const int pjh = ++shelfNumbers[t.classNumber];
        const int copies = 1 + random.bounded(5);
        // Cataloguing falls up to three years before lastDay, and arrival falls 0 to 29 days
        // before cataloguing.
        const QDate catalogued = lastDay.addDays(-random.bounded(3 * 365));
        const QDate arrived = catalogued.addDays(-random.bounded(30));
        // One title in ten came through the new-book register. Its XSZR flag is 1, and a matching
        // register row marked catalogued is written after its copies.
        const bool fromRegister = random.bounded(10) == 0;
        exec(title,
            { key, t.title, t.author, QString::fromUtf8(t.publisher->place),
                QString::fromUtf8(t.publisher->name), t.year, t.pages, t.size, t.isbn,
                QString::fromUtf8(pick(random, kBindings)), t.price, t.classNumber,
                QString::number(pjh), t.classNumber + QLatin1Char('/') + QString::number(pjh),
                copies, arrived.toString(Qt::ISODate), catalogued.toString(Qt::ISODate),
                QStringLiteral("系统管理员"), fromRegister ? 1 : 0 });
        exec(shelf, { t.classNumber, pjh });
        // All copies of one title share a single location.
        const QString location = locations.at(random.bounded(int(locations.size())));
        for (int c = 1; c <= copies; ++c) {
            // The counter runs across all titles, so copy numbers are unique within this run;
            // generateStagedRecords later continues after the highest one.
            const QString number = QString::number(++barcode).rightJustified(barcodeLength, u'0');
            exec(copy, { key, c, number, location });
            exec(check, { key, c, number });
        }
        if (fromRegister)
            registerRow(key, i, t, copies, arrived, true);
    }

    // Delivered books that still wait for cataloguing.
    const int waiting = qMax(3, titles / 20);
    // At least three waiting books, otherwise one per twenty titles: 100 titles give 5.
    for (int i = 0; i < waiting; ++i) {
        const SampleTitle t = sampleTitle(random);
        // n continues past titles so these keys do not collide with catalogued ones. Each gets 1
        // to 3 copies, an arrival within the last 20 days and BMYN 0.
        registerRow(sampleKey(keyBase, titles + i), titles + i, t, 1 + random.bounded(3),
            lastDay.addDays(-random.bounded(20)), false);
    }
}

// A reader and a copy as the generated loans name them.
struct LoanReader
{
    // Copied into every loan and fee row, so those rows carry the reader's name, type and
    // department as text rather than joining back to the reader.
    QString card, name, type, department;
};
struct LoanCopy
{
    QString barcode, title, callNumber, classNumber, publisher;
    double price;
};

// Reads every reader with the fields a loan row repeats; an empty table leaves generateLoans with
// nothing to do.
QList<LoanReader> sampleReaders(QSqlDatabase db)
{
    QList<LoanReader> readers;
    QSqlQuery q = execSql(
        db, QStringLiteral("SELECT ZJNO, READNAME, READLX, BMNAME FROM TSG_READER ORDER BY Mey"));
    while (q.next())
        readers.append({ q.value(QStringLiteral("ZJNO")).toString(),
            q.value(QStringLiteral("READNAME")).toString(),
            q.value(QStringLiteral("READLX")).toString(),
            q.value(QStringLiteral("BMNAME")).toString() });
    return readers;
}

// The copies not written off, with their titles.
QList<LoanCopy> copiesOnShelf(QSqlDatabase db)
{
    QList<LoanCopy> copies;
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT T.TXMBH, C.TITLE, C.SSH, C.FLH, C.CBZ, C.HDFS FROM TSG_TXM T "
                       "JOIN TSG_TSGC C ON C.SJHRK = T.SJHRK "
                       "WHERE IFNULL(T.ZXNO, '') = '' ORDER BY T.Mey"));
    // callNumber comes from SSH, classNumber from FLH, publisher from CBZ, and price from HDFS as
    // a double for the fee rows.
    while (q.next())
        copies.append({ q.value(QStringLiteral("TXMBH")).toString(),
            q.value(QStringLiteral("TITLE")).toString(), q.value(QStringLiteral("SSH")).toString(),
            q.value(QStringLiteral("FLH")).toString(), q.value(QStringLiteral("CBZ")).toString(),
            q.value(QStringLiteral("HDFS")).toDouble() });
    return copies;
}

// Loan history over the readers and copies already generated: returned loans, some of
// them late with the fees they left (most paid, a few still owed), and open loans, a
// third of them overdue, whose copies are marked lent. `loans` rows in all, or five per
// copy when 0.
void generateLoans(QSqlDatabase db, QRandomGenerator &random, qint64 loans)
{
    // Without readers or copies the function writes nothing, not even the update that marks copies
    // lent.
    const QList<LoanReader> readers = sampleReaders(db);
    const QList<LoanCopy> copies = copiesOnShelf(db);
    if (readers.isEmpty() || copies.isEmpty())
        return;

    QSqlQuery loan = prepare(db,
        QStringLiteral("INSERT INTO TSG_TSLT (LTSJH, ZJNO, READNAME, READLX, BMNAME, TXMBH, TITLE, "
                       "SSH, TSFLH, JSDATE, "
                       "YHDATE, HSDATE, HSBJ, CQTS, FKJE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "?, ?, ?, ?)"));
    QSqlQuery fee = prepare(db,
        QStringLiteral("INSERT INTO TSG_DZFK (SJHFK, BMNM, ZJNO, DZXM, TXMBH, TITLE, HDFS, CBZ, "
                       "JSRQ, FKRQ, CQTS, FKJE, "
                       "FKYY, PAYED) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '借阅超期', ?)"));
    const QDate lastDay(2026, 12, 1);
    const qint64 feePerDay = 10; // fen
    const quint64 keyBase = 0x2000000000ULL + random.bounded(1 << 20) * 4096ULL;
    int n = 0;
    // The counter n is shared by the "LT" and "FY" prefixes and starts at keyBase + 1, so a loan
    // and a fee never share digits.
    auto key = [&](const char *prefix) {
        return QString::fromLatin1(prefix)
            + QString::number(keyBase + quint64(++n), 36)
                  .toUpper()
                  .right(10)
                  .rightJustified(10, u'0');
    };
    auto date = [](const QDate &d) { return d.toString(Qt::ISODate); };

    // Open loans: a tenth of the copies, at most three per reader.
    const qint64 all = loans > 0 ? loans : qint64(copies.size()) * 5;
    // With 200 copies, 30 readers and loans 0, all = 1000 and open = min(1000, 20, 90) = 20,
    // leaving 980 returned loans.
    const int open = int(qMin<qint64>(all, qMin(copies.size() / 10, readers.size() * 3)));
    QSet<int> openCopies;
    for (int i = 0; i < open; ++i) {
        // Probes forward from a random start to the next unused copy. The loop ends because open
        // is at most a tenth of the copies.
        int c = random.bounded(int(copies.size()));
        while (openCopies.contains(c))
            c = (c + 1) % int(copies.size());
        openCopies.insert(c);
        const LoanCopy &copy = copies.at(c);
        // Readers are taken round robin, so with open at most three times the readers, no reader
        // holds more than three open loans.
        const LoanReader &reader = readers.at(i % readers.size());
        // Every third loan is lent up to 89 days before lastDay and the others up to 24 days
        // before. With a 30-day term, only the first group can be past due. The return-date column
        // holds the due date, with flag 0 and no overdue days or fee.
        const QDate lentOn = lastDay.addDays(-random.bounded(i % 3 == 0 ? 90 : 25));
        const QDate due = lentOn.addDays(30);
        exec(loan,
            { key("LT"), reader.card, reader.name, reader.type, reader.department, copy.barcode,
                copy.title, copy.callNumber, copy.classNumber, date(lentOn), date(due), date(due),
                0, QVariant(), QVariant() });
    }
    // Their copies are lent: one statement, not one per loan.
    execSql(db,
        QStringLiteral("UPDATE TSG_TXM SET JCYES = 1 WHERE TXMBH IN "
                       "(SELECT TXMBH FROM TSG_TSLT WHERE HSBJ = 0)"));
    // Returned loans before them.
    const qint64 history = all - open;
    // The lent-marking update above ran before these rows. It matches every unreturned loan in
    // TSG_TSLT, and these returned loans carry flag 1, so they do not affect it.
    for (qint64 i = 0; i < history; ++i) {
        const LoanCopy &copy = copies.at(random.bounded(int(copies.size())));
        const LoanReader &reader = readers.at(random.bounded(int(readers.size())));
        // Lending falls at least 120 days before lastDay, and a return comes at most 70 days after
        // lending (due date plus 40), so every returned loan ends before lastDay.
        const QDate lentOn = lastDay.addDays(-120 - random.bounded(3 * 365));
        const QDate due = lentOn.addDays(30);
        // One loan in seven is late by 1 to 40 days past the due date. The fee is days × 10 fen,
        // so 12 days give 120 fen, bound as 1.20.
        const bool late = random.bounded(7) == 0;
        const int days = late ? 1 + random.bounded(40) : 0;
        const QDate returned = late ? due.addDays(days) : lentOn.addDays(1 + random.bounded(30));
        const qint64 amount = days * feePerDay;
        exec(loan,
            { key("LT"), reader.card, reader.name, reader.type, reader.department, copy.barcode,
                copy.title, copy.callNumber, copy.classNumber, date(lentOn), date(due),
                date(returned), 1, late ? QVariant(days) : QVariant(),
                late ? QVariant(double(amount) / 100.0) : QVariant() });
        // Only late loans get a fee row. PAYED is "0" one time in twenty and "1" otherwise, and
        // the fee carries the copy's price and publisher.
        if (late)
            exec(fee,
                { key("FY"), reader.department, reader.card, reader.name, copy.barcode, copy.title,
                    copy.price, copy.publisher, date(lentOn), date(returned), days,
                    double(amount) / 100.0,
                    random.bounded(20) == 0 ? QStringLiteral("0") : QStringLiteral("1") });
    }
}

// Copies the library has written off over the years: a fortieth of the copies on the
// shelf, numbered in yearly batches, each batch with one reason.
void generateWriteOffs(QSqlDatabase db, QRandomGenerator &random)
{
    // Only copies neither lent nor already written off are read. This is why write-offs must run
    // after generateLoans has set JCYES.
    QStringList onShelf;
    {
        QSqlQuery q = execSql(db,
            QStringLiteral("SELECT TXMBH FROM TSG_TXM WHERE IFNULL(JCYES, 0) = 0 "
                           "AND IFNULL(ZXNO, '') = '' ORDER BY Mey"));
        while (q.next())
            onShelf << q.value(QStringLiteral("TXMBH")).toString();
    }
    static const char *const reasons[] = { "破损", "丢失", "内容陈旧", "复本过多" };
    QSqlQuery writeOff = prepare(db,
        QStringLiteral("UPDATE TSG_TXM SET ZXNO = ?, ZXDATE = ?, ZXREASON = ? WHERE TXMBH = ?"));
    // One copy in forty, rounded down, so fewer than forty copies on the shelf give no write-offs.
    const int count = int(onShelf.size() / 40);
    QSet<int> taken;
    int number = 0;
    for (int i = 0; i < count; ++i) {
        // Probing to the next untaken index keeps each copy written off at most once; the loop
        // ends because count is far below the list size.
        int c = random.bounded(int(onShelf.size()));
        while (taken.contains(c))
            c = (c + 1) % int(onShelf.size());
        taken.insert(c);
        // The year is 2024 + i * 3 / count and the month cycles through 3, 5, 7 and 9. The reason
        // index (i * 4) / count runs through the four reasons in order. With count = 8 and i = 5,
        // the date is 2025-05-15 and the reason is the third, while the number is "000006".
        const QDate day = QDate(2024 + i * 3 / qMax(1, count), 3 + (i % 4) * 2, 15);
        exec(writeOff,
            { QString::number(++number).rightJustified(6, u'0'), day.toString(Qt::ISODate),
                QString::fromUtf8(reasons[(i * 4) / qMax(1, count) % 4]), onShelf.at(c) });
    }
}

// The retrospective conversion under way: older holdings catalogued by three operators
// into the staging tables, a third of them already transferred into the catalogue, each
// staged copy's number registered like a catalogued one.
void generateStagedRecords(QSqlDatabase db, QRandomGenerator &random, int staged)
{
    // Cataloguers are assigned round robin by i % 3.
    static const char *const cataloguers[] = { "系统管理员", "张丽", "王强" };
    const int barcodeLength = 15;
    // Continues after the highest number already registered in TSG_TXMCK (0 on an empty table), so
    // staged copies never reuse a catalogue copy's number.
    qint64 barcode
        = scalar(db, QStringLiteral("SELECT IFNULL(MAX(CAST(TXMBH AS INTEGER)), 0) FROM TSG_TXMCK"))
              .toLongLong();
    const quint64 keyBase = 0x3000000000ULL + random.bounded(1 << 20) * 4096ULL;
    // One column list serves both the staging insert and the INSERT…SELECT below, so the transfer
    // copies exactly the columns that were staged.
    const QString columns = QStringLiteral(
        "SJHRK, TITLE, DYZRZ, CBD, CBZ, CBRQ, YJCS, KB, ISBN, ZD, HDFS, ZPYZ, WXLX, FLH, PJH, "
        "SSH, FBS, DGRQ, BMRQ, BMR, ZTC");
    // Three columns take literals, so the 22 columns take 19 bound values: the 18 other listed
    // columns plus XSZR.
    QSqlQuery record = prepare(db,
        QStringLiteral("INSERT INTO TSG_SMYB (%1, XSZR) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "'平装本', ?, 'chi', '普通图书', ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(columns));
    // Copies the staged row into TSG_TSGC with XSZR 0. It reads TSG_SMYB by key, so it must run
    // after that record's insert.
    QSqlQuery catalogue = prepare(db,
        QStringLiteral("INSERT INTO TSG_TSGC (%1, XSZR) SELECT %1, 0 FROM TSG_SMYB WHERE SJHRK = ?")
            .arg(columns));
    QSqlQuery copy = prepare(db,
        QStringLiteral(
            "INSERT INTO TSG_YBTXM (SJHRK, XH, TXMBH, CFD, JCYES) VALUES (?, ?, ?, ?, 0)"));
    QSqlQuery catalogueCopy = prepare(db,
        QStringLiteral(
            "INSERT INTO TSG_TXM (SJHRK, XH, TXMBH, CFD, JCYES) VALUES (?, ?, ?, ?, 0)"));
    QSqlQuery check
        = prepare(db, QStringLiteral("INSERT INTO TSG_TXMCK (SJHRK, XH, TXMBH) VALUES (?, ?, ?)"));
    const QDate lastDay(2026, 12, 1);
    for (int i = 0; i < staged; ++i) {
        const SampleTitle t = sampleTitle(random);
        const QString key = sampleKey(keyBase, i);
        const int copies = 1 + random.bounded(3);
        // Staged cataloguing dates fall within 90 days before lastDay.
        const QDate catalogued = lastDay.addDays(-random.bounded(90));
        // Every third record, starting with the first, is transferred: 9 staged records give 3
        // transfers.
        const bool transferred = i % 3 == 0;
        // Shelf numbers are 1000 + i rather than the catalogue's per-class counter, giving call
        // numbers such as "TP312/1003".
        const QString shelf = QString::number(1000 + i);
        exec(record,
            { key, t.title, t.author, QString::fromUtf8(t.publisher->place),
                QString::fromUtf8(t.publisher->name), t.year, t.pages, t.size, t.isbn, t.price,
                t.classNumber, shelf, t.classNumber + QLatin1Char('/') + shelf, copies,
                catalogued.toString(Qt::ISODate), catalogued.toString(Qt::ISODate),
                QString::fromUtf8(cataloguers[i % 3]), QStringLiteral("回溯"),
                transferred ? 1 : 0 });
        if (transferred)
            exec(catalogue, { key });
        // Each copy is written to TSG_YBTXM and TSG_TXMCK, and for a transferred record also to
        // TSG_TXM under the same number.
        for (int c = 1; c <= copies; ++c) {
            const QString number = QString::number(++barcode).rightJustified(barcodeLength, u'0');
            exec(copy, { key, c, number, QStringLiteral("基本书库") });
            exec(check, { key, c, number });
            if (transferred)
                exec(catalogueCopy, { key, c, number, QStringLiteral("基本书库") });
        }
    }
}

// The publishers of the sample ISBNs, so that cataloguing finds them by prefix, and a
// few issuing units.
// Book orders from the issuing units: most still open, some accepted into the new-book
// register where they wait for cataloguing; and purchase vouchers of books and
// periodicals.
void generateAcquisitions(QSqlDatabase db, QRandomGenerator &random, int titles)
{
    // Issuing units come from TSG_FXDW, which generatePublishers fills; with none, orders and
    // vouchers leave the unit blank.
    const QStringList units
        = stringColumn(db, QStringLiteral("SELECT MC FROM TSG_FXDW ORDER BY DH"));
    // Acquisition dates count back from a day later than the other generators'.
    const QDate lastDay(2026, 12, 14);
    QSqlQuery order = prepare(db,
        QStringLiteral("INSERT INTO TSG_TSZD (SJH, TITLE, DYZRZ, ISBN, CBS, CBD, CBRQ, KB, YSJS, "
                       "YDJG, FBS, WXLX, ZPYZ, FLH, DGH, ZDRY, FXDW, YDRQ, ZDH, SDSL, DGRQ, ZKYF) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '普通图书', 'chi', ?, ?, "
                       "'系统管理员', ?, ?, ?, ?, ?, ?)"));
    QSqlQuery newBook = prepare(db,
        QStringLiteral(
            "INSERT INTO TSG_TSDJ (SJHRK, SJH, TITLE, DYZRZ, ISBN, CBS, CBD, CBRQ, KB, "
            "YSJS, WXLX, FLH, YDJG, FBS, SDSL, DGRQ, ZDH, DGH, FXDW, BMYN, ZKYN) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '普通图书', ?, ?, ?, ?, ?, ?, ?, ?, 0, "
            "0)"));
    // At least six orders, otherwise one per eight titles: 100 titles give 12.
    const int orders = qMax(6, titles / 8);
    for (int i = 0; i < orders; ++i) {
        const SampleTitle t = sampleTitle(random);
        // Order rows are "ZD00000001" upward and order numbers "DG2026000" upward, both from i.
        const QString sjh = QStringLiteral("ZD%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        const QDate ordered = lastDay.addDays(-random.bounded(90));
        const int copies = 1 + random.bounded(5);
        const QString unit = units.isEmpty() ? QString() : units.at(i % units.size());
        const QString orderNo = QStringLiteral("DG%1").arg(2026000 + i);
        // One order in three has arrived and been accepted.
        const bool accepted = i % 3 == 0;
        const QDate arrived = ordered.addDays(7 + random.bounded(21));
        // Delivery equals the ordered copies or one fewer, never below one: an order of one copy
        // always delivers one.
        const int arrivedCopies = accepted ? qMax(1, copies - random.bounded(2)) : 0;
        // Only accepted orders get a ZDH, "1000" + i; the others bind an empty text through
        // textValue.
        const QString zdh = accepted ? QString::number(1000 + i) : QString();
        exec(order,
            { sjh, t.title, t.author, t.isbn, QString::fromUtf8(t.publisher->name),
                QString::fromUtf8(t.publisher->place), t.year, t.size, t.pages, t.price, copies,
                t.classNumber, orderNo, unit, ordered.toString(Qt::ISODate), textValue(zdh),
                accepted ? QVariant(arrivedCopies) : QVariant(),
                accepted ? QVariant(arrived.toString(Qt::ISODate)) : QVariant(),
                accepted ? 1 : 0 });
        // Register keys are "RKA" plus eight digits, 11 characters against sampleKey's 12, so they
        // never collide with catalogue keys. SJH ties the row to its order, and BMYN 0 leaves it
        // waiting for cataloguing.
        if (accepted)
            exec(newBook,
                { QStringLiteral("RKA%1").arg(i + 1, 8, 10, QLatin1Char('0')), sjh, t.title,
                    t.author, t.isbn, QString::fromUtf8(t.publisher->name),
                    QString::fromUtf8(t.publisher->place), t.year, t.size, t.pages, t.classNumber,
                    t.price, copies, arrivedCopies, arrived.toString(Qt::ISODate), zdh, orderNo,
                    unit });
    }

    QSqlQuery voucher = prepare(db,
        QStringLiteral(
            "INSERT INTO TSG_TSJF (SJH, SJLB, ZKDJNO, JZDATE, FPNO, PJRQ, LYSOURCE, FBS, "
            "QKCS, CGJE, FKFS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const char *const payments[] = { "现金", "支票", "银行转账" };
    // At least four vouchers, otherwise one per ten titles; every third voucher, at i % 3 == 2, is
    // for periodicals.
    const int vouchers = qMax(4, titles / 10);
    for (int i = 0; i < vouchers; ++i) {
        const bool periodicals = i % 3 == 2;
        const QDate day = lastDay.addDays(-random.bounded(180));
        const int copies = 5 + random.bounded(60);
        // The amount is copies × a per-copy price of 15.00 to 74.99: 10 copies at 2000 fen give
        // 20000 fen, bound as 200.00. The invoice is dated two days before booking, and the unit
        // is cut to ten characters.
        const qint64 fen = qint64(copies) * (1500 + random.bounded(6000));
        exec(voucher,
            { QStringLiteral("JF%1").arg(i + 1, 8, 10, QLatin1Char('0')),
                periodicals ? QStringLiteral("1") : QStringLiteral("0"),
                QString::number(1000 + i * 3), day.toString(Qt::ISODate),
                QStringLiteral("F%1").arg(88000 + i), day.addDays(-2).toString(Qt::ISODate),
                units.isEmpty() ? QString() : units.at(i % units.size()).left(10), copies,
                1 + copies / 3, double(fen) / 100.0, QString::fromUtf8(pick(random, payments)) });
    }
}

// Must run before generateAcquisitions, which reads the issuing units written here.
void generatePublishers(QSqlDatabase db)
{
    QSqlQuery publisher
        = prepare(db, QStringLiteral("INSERT INTO TSG_D_CBS (ISBN, CBS, CBD) VALUES (?, ?, ?)"));
    // Each publisher prefix is "7-" plus its part, e.g. "7-302", which is the start of every
    // sample ISBN built from that publisher.
    for (const Publisher &p : kPublishers)
        exec(publisher,
            { QStringLiteral("7-") + QLatin1String(p.isbnPart), QString::fromUtf8(p.name),
                QString::fromUtf8(p.place) });
    QSqlQuery unit = prepare(
        db, QStringLiteral("INSERT INTO TSG_FXDW (DH, MC, DZ, LXR, TEL) VALUES (?, ?, ?, ?, ?)"));
    const char *const units[][5] = {
        { "001", "新华书店北京发行所", "北京市西城区", "王平", "010-68001234" },
        { "002", "中国图书进出口总公司", "北京市朝阳区", "李静", "010-65061234" },
        { "003", "上海书城", "上海市黄浦区", "陈明", "021-63521234" },
    };
    for (const auto &u : units)
        exec(unit,
            { QString::fromUtf8(u[0]), QString::fromUtf8(u[1]), QString::fromUtf8(u[2]),
                QString::fromUtf8(u[3]), QString::fromUtf8(u[4]) });
}

// issuesPerYear drives how many issues arrive, their publication dates, volume sizes and annual
// prices; issn may be empty.
struct SamplePeriodical
{
    const char *title;
    const char *responsible;
    const char *issn;
    const char *cn;
    const char *frequency;
    int issuesPerYear;
    const char *classNumber;
    double price;
};
// Twelve periodicals. Once generatePeriodicals has used all of them, it starts again from the
// first with a series suffix.
const SamplePeriodical kPeriodicals[] = {
    { "读者", "读者杂志社", "1005-1805", "CN62-1118/Z", "半月刊", 24, "Z228", 5.0 },
    { "中国图书馆学报", "中国图书馆学会", "1001-8867", "CN11-2746/G2", "双月刊", 6, "G25", 30.0 },
    { "计算机学报", "中国计算机学会", "0254-4164", "CN11-1826/TP", "月刊", 12, "TP3", 40.0 },
    { "物理学报", "中国物理学会", "1000-3290", "CN11-1958/O4", "半月刊", 24, "O4", 45.0 },
    { "历史研究", "中国社会科学院", "0459-1909", "CN11-1213/K", "双月刊", 6, "K0", 38.0 },
    { "经济研究", "中国社会科学院经济研究所", "0577-9154", "CN11-1081/F", "月刊", 12, "F0", 35.0 },
    { "人民日报", "人民日报社", "", "CN11-0065", "日报", 365, "D6", 1.2 },
    { "文史知识", "中华书局", "1002-9869", "CN11-1315/K", "月刊", 12, "K2", 12.0 },
    { "数学学报", "中国数学会", "0583-1431", "CN11-2038/O1", "双月刊", 6, "O1", 50.0 },
    { "中华医学杂志", "中华医学会", "0376-2491", "CN11-2137/R", "周刊", 52, "R", 20.0 },
    { "小说月报", "百花文艺出版社", "1006-1002", "CN12-1031/I", "月刊", 12, "I247", 15.0 },
    { "城市规划", "中国城市规划学会", "1002-1329", "CN11-2378/TU", "季刊", 4, "TU98", 60.0 },
};

// The statements that write the sample periodicals, prepared once.
struct PeriodicalInserts
{
    // Prepares all six statements up front, so a schema mismatch throws before any periodical row
    // is written.
    explicit PeriodicalInserts(QSqlDatabase db);
    QSqlQuery order, arrival, issue, catalogued, preCatalogued, volume;
};

PeriodicalInserts::PeriodicalInserts(QSqlDatabase db)
{
    order = prepare(db,
        QStringLiteral(
            "INSERT INTO TSG_QKZD (CGSJH, TITLE, ISSN, CN, YFDH, QKLX, ZRZ, ZPYZ, DGDJ, DGZJ, "
            "DJCS, YDRQ, QZDQ, CGFS, BJB, FLH, ZKBJ) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, 'chi', ?, ?, ?, ?, ?, '邮局订购', ?, ?, ?)"));
    arrival = prepare(db,
        QStringLiteral(
            "INSERT INTO TSG_QKDL (DJSJH, CGSJH, DGYEAR, TITLE, ISSN, CN, YFDH, QKLX, ZRZ, "
            "ZPYZ, BJB, DGDJ, DGZJ, FLH, YDRQ, ZKBJ) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'chi', ?, ?, ?, ?, ?, 0)"));
    issue = prepare(db,
        QStringLiteral("INSERT INTO TSG_QKFQ (FQSJH, DJSJH, ZQH, QH, JH, CBSJ, FBS, DGDJ) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    // %1 adds an extra column and %2 its placeholder. TSG_QKBM takes 16 values, and TSG_QKYB adds
    // XKZR for 17, so the pre-catalogue row is the same list plus one value.
    const QString described = QStringLiteral(
        "(RKSJH, SKH, TITLE, ZRZ, CN, ISSN, YFDH, QKLX, FLH, PJH, HDCS, BMRQ, XGSJ, CGSJH, BJB, "
        "DGYEAR%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?%2)");
    catalogued = prepare(
        db, QStringLiteral("INSERT INTO TSG_QKBM ") + described.arg(QString(), QString()));
    preCatalogued = prepare(db,
        QStringLiteral("INSERT INTO TSG_QKYB ")
            + described.arg(QStringLiteral(", XKZR"), QStringLiteral(", ?")));
    volume = prepare(db,
        QStringLiteral("INSERT INTO TSG_QKBIND (BINDBH, RKSJH, HDXH, NF, JH, QH, QQH, DGDJ) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
}

// The bound volumes of a catalogued periodical's earlier years, half a year's issues each.
void addBoundVolumes(QSqlQuery &volume, QRandomGenerator &random, const QString &titleKey,
    const SamplePeriodical &p, int year, int volumes, qint64 &volumeNumber)
{
    // Works in whole fen so a volume's price is an exact multiple: 40.00 monthly with 6 issues per
    // volume gives 4000 × 6 = 24000 fen, bound as 240.00.
    const qint64 priceFen = qRound64(p.price * 100);
    for (int v = 1; v <= volumes; ++v) {
        // Volumes cover the years just before year: 3 volumes in 2026 give 2023, 2024 and 2025.
        const int boundYear = year - volumes + v - 1;
        // Half a year's issues, never fewer than one: 12 per year gives "1-6", and 4 per year
        // gives "1-2".
        const int perVolume = qMax(1, p.issuesPerYear / 2);
        // volumeNumber is shared across titles, so numbers stay unique in the run, padded to 15
        // digits. One volume in six gets QQH "3", and JH is the year minus 1990.
        exec(volume,
            { QString::number(++volumeNumber).rightJustified(15, u'0'), titleKey, v,
                QString::number(boundYear), QString::number(boundYear - 1990),
                QStringLiteral("1-%1").arg(perVolume),
                random.bounded(6) == 0 ? QVariant(QStringLiteral("3")) : QVariant(),
                double(priceFen * perVolume) / 100.0 });
    }
}

// Periodicals: subscriptions of this year, most of them transferred into the arrival
// register with the issues received so far; two thirds of the titles catalogued (many
// through the pre-catalogue) with the bound volumes of earlier years.
void generatePeriodicals(QSqlDatabase db, QRandomGenerator &random, int titles)
{
    // At least five periodicals, otherwise one per twenty titles.
    const int count = qMax(5, titles / 20);
    const int year = 2026;
    const quint64 keyBase = 0x2000000000ULL + random.bounded(1 << 20) * 4096ULL;
    // kind × 0x10000000 separates orders (0), arrivals (1), issues (2) and catalogue entries (3)
    // within one base.
    auto key = [keyBase](int kind, int n) {
        return QString::number(keyBase + quint64(kind) * 0x10000000ULL + quint64(n), 36)
            .toUpper()
            .right(10)
            .rightJustified(10, u'0');
    };
    PeriodicalInserts insert(db);
    QHash<QString, int> shelfNumbers;
    // Volume numbers are 15 digits and start at 900000000000001 on first use.
    qint64 volumeNumber = 900000000000000;
    for (int i = 0; i < count; ++i) {
        // Wraps around the table, so with 30 periodicals the entry at i = 12 is the first again,
        // titled with "（2辑）".
        const SamplePeriodical &p = kPeriodicals[i % std::size(kPeriodicals)];
        // Past the list, further titles are series of the same periodicals.
        const QString title = QString::fromUtf8(p.title)
            + (i < int(std::size(kPeriodicals))
                    ? QString()
                    : QStringLiteral("（%1辑）").arg(i / int(std::size(kPeriodicals)) + 1));
        const QString orderKey = key(0, i);
        // Subscriptions are ordered in October to December of the previous year.
        const QDate ordered(year - 1, 10 + random.bounded(3), 1 + random.bounded(28));
        // The annual price is price × issues in fen: 5.0 × 24 gives 12000 fen, bound as 120.00.
        const qint64 priceFen = qRound64(p.price * 100);
        const double annual = double(priceFen * p.issuesPerYear) / 100.0;
        // Seven orders in eight are transferred; the rest get no arrival, issues or catalogue
        // entry.
        const bool transferred = random.bounded(8) != 0;
        const QString postal
            = QStringLiteral("%1-%2").arg(2 + random.bounded(80)).arg(10 + random.bounded(900));
        const QString office = QString::fromUtf8(p.responsible) + QStringLiteral("编辑部");
        exec(insert.order,
            { orderKey, title, textValue(QString::fromUtf8(p.issn)), QString::fromUtf8(p.cn),
                postal, QString::fromUtf8(p.frequency), QString::fromUtf8(p.responsible), p.price,
                annual, 1 + random.bounded(3), ordered.toString(Qt::ISODate),
                QStringLiteral("%1年1月-12月").arg(year), office, QString::fromUtf8(p.classNumber),
                transferred ? 1 : 0 });
        if (!transferred)
            continue;
        const QString arrivalKey = QStringLiteral("DL") + key(1, i);
        exec(insert.arrival,
            { arrivalKey, orderKey, year, title, textValue(QString::fromUtf8(p.issn)),
                QString::fromUtf8(p.cn), postal, QString::fromUtf8(p.frequency),
                QString::fromUtf8(p.responsible), office, p.price, annual,
                QString::fromUtf8(p.classNumber), ordered.toString(Qt::ISODate) });
        // The issues of this year up to the end of November, a few missing.
        const int received = qMin(p.issuesPerYear * 11 / 12, 60);
        // Up to eleven twelfths of the year's issues, capped at 60: monthly gives 11, semimonthly
        // 22, weekly 47 and daily 60.
        for (int n = 1; n <= received; ++n) {
            // One issue in fifteen is skipped, and its number is not reused, so the gap shows as a
            // missing issue.
            if (random.bounded(15) == 0)
                continue;
            // Spreads issues evenly over the year: the third monthly issue falls 2 × 365 / 12 = 60
            // days after 1 January, which is 2026-03-02.
            const QDate published = QDate(year, 1, 1).addDays((n - 1) * 365 / p.issuesPerYear);
            // The key uses i * 400 + n, which stays unique because no periodical receives more
            // than 60 issues. The running number is (year - 1990) × issues + n, so the third
            // monthly issue is 36 × 12 + 3 = 435.
            exec(insert.issue,
                { key(2, i * 400 + n), arrivalKey,
                    QString::number((year - 1990) * p.issuesPerYear + n), QString::number(n),
                    QString::number(year - 1990), published.toString(Qt::ISODate),
                    1 + random.bounded(2), p.price });
        }
        // One transferred title in three stays uncatalogued.
        if (random.bounded(3) == 0)
            continue;
        const QString titleKey = QStringLiteral("RK") + key(3, i);
        const QString classNumber = QString::fromUtf8(p.classNumber);
        // The periodical shelf counter is separate from the book catalogue's, so both can hand out
        // "O4/1".
        const int pjh = ++shelfNumbers[classNumber];
        const QString callNumber = classNumber + QLatin1Char('/') + QString::number(pjh);
        const QDate describedOn(year, 1 + random.bounded(3), 1 + random.bounded(28));
        const int volumes = 1 + random.bounded(4);
        const QVariantList row { titleKey, callNumber, title, QString::fromUtf8(p.responsible),
            QString::fromUtf8(p.cn), textValue(QString::fromUtf8(p.issn)), postal,
            QString::fromUtf8(p.frequency), classNumber, QString::number(pjh), volumes,
            describedOn.toString(Qt::ISODate), describedOn.toString(Qt::ISODate), orderKey, office,
            year };
        // Most titles went through the pre-catalogue under the same key.
        if (random.bounded(3) != 0)
            exec(insert.preCatalogued, row + QVariantList { 1 });
        // Every catalogued title is written to TSG_QKBM whether or not it also went through the
        // pre-catalogue, and its bound volumes follow under the same key.
        exec(insert.catalogued, row);
        addBoundVolumes(insert.volume, random, titleKey, p, year, volumes, volumeNumber);
    }
}

} // namespace

void generateSampleLibrary(QSqlDatabase db, const SampleLibrarySize &size)
{
    // The generator is seeded from size.seed, so the same size settings reproduce the same
    // library.
    QRandomGenerator random(size.seed);
    // Rows go in by the hundred thousand on a big library: a page cache to match.
    const EngineSettingForAWhile cache(db, QStringLiteral("cache_size"), QStringLiteral("-262144"));
    // Every generator writes inside this one transaction, which commits only after the last one
    // returns.
    Transaction transaction(db);
    // Each subsystem adds the rows of its tables here as its tables arrive.
    generatePublishers(db);
    // A negative title count is treated as none.
    generateCatalogue(db, random, qMax(0, size.titles));
    // Without an explicit count, readers number half the titles with a minimum of 20: 100 titles
    // give 50 readers.
    generateReaders(db, random, size.readers > 0 ? size.readers : qMax(20, size.titles / 2));
    generateLoans(db, random, size.loans); // lends the readers and copies made above
    // A generator of their own, so the rows above stay what they were for a seed.
    QRandomGenerator later(size.seed ^ 0x5A5A5A5Au);
    generateWriteOffs(db, later); // copies not lent
    // Staged records are written only when a positive count is asked for.
    if (size.stagedRecords > 0)
        generateStagedRecords(db, later, size.stagedRecords);
    // Periodicals and acquisitions each get a generator of their own, seeded from size.seed with
    // its own mask.
    QRandomGenerator periodicalRandom(size.seed ^ 0x0F1E2D3Cu);
    generatePeriodicals(db, periodicalRandom, qMax(0, size.titles));
    QRandomGenerator acquisitions(size.seed ^ 0x0A0A0A0Au);
    generateAcquisitions(db, acquisitions, qMax(0, size.titles));
    transaction.commit();
}

// The three engine settings are taken before the first transaction opens, and one IndexesAfterRows
// is created per table before any row arrives.
BulkLoad::BulkLoad(QSqlDatabase db, const QStringList &tables, int batchRows)
    : m_db(db)
    , m_batchRows(batchRows)
{
    m_cache = std::make_unique<EngineSettingForAWhile>(
        m_db, QStringLiteral("cache_size"), QStringLiteral("-262144")); // 256 MB
    m_journal = std::make_unique<EngineSettingForAWhile>(
        m_db, QStringLiteral("journal_mode"), QStringLiteral("OFF"));
    m_sync = std::make_unique<EngineSettingForAWhile>(
        m_db, QStringLiteral("synchronous"), QStringLiteral("OFF"));
    for (const QString &table : tables)
        m_indexes.push_back(std::make_unique<IndexesAfterRows>(m_db, table));
    m_transaction = std::make_unique<Transaction>(m_db);
}

BulkLoad::~BulkLoad() = default;

void BulkLoad::row()
{
    // Commits every batchRows-th row: with 1000, the 1000th, 2000th and later calls commit and
    // open a fresh transaction.
    if (++m_rows % m_batchRows != 0)
        return;
    m_transaction->commit();
    m_transaction.reset(); // before the next begins: guards on one connection nest
    m_transaction = std::make_unique<Transaction>(m_db);
}

void BulkLoad::finish()
{
    // Commits the last, partial batch, then remakes the indexes and lookup indexes in a
    // transaction of their own.
    m_transaction->commit();
    {
        Transaction transaction(m_db);
        for (const auto &indexes : m_indexes)
            indexes->remake();
        ensureLookupIndexes(m_db);
        transaction.commit();
    }
    // The batch transaction, journal and synchronous guards are released before ANALYZE; the cache
    // guard is released last.
    m_transaction.reset();
    m_journal.reset();
    m_sync.reset();
    execSql(m_db, QStringLiteral("ANALYZE"));
    // A big cache costs a connection that shares the file: it is dropped whenever
    // another connection writes.
    m_cache.reset();
}

} // namespace lectora
