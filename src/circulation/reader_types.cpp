/*
 * Reader types and their circulation parameters as rows of TSG_LTCS: reading them, validating them
 * and writing or deleting them. A type's loan limits are kept as one count and one days value per
 * loan class, and the field names are built from the class by countField and daysField.
 * saveReaderType pads the number, runs checkReaderType (the count texts first, then the name, then
 * the per-class totals), converts each number into a stored value or NULL, and hands the row to
 * writeGroupRow. Deletion and the row write itself go through the shared group helpers under
 * kReaderTypeGroup.
 */
#include "circulation/reader_types.h"

#include "platform/money_dates.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/typed_values.h"

#include <QSqlRecord>

#include <algorithm>
#include <optional>
#include <tuple>

namespace lectora {

QString countField(const QString &loanClass)
{
    // For example, class "KT" gives "LT_KT".
    return QStringLiteral("LT_") + loanClass;
}

QString daysField(const QString &loanClass)
{
    // For example, class "KT" gives "LT_KT_DAY".
    return QStringLiteral("LT_") + loanClass + QStringLiteral("_DAY");
}

namespace {

// Empty or null counts compare as 0.
qint64 numberOf(const QVariant &value)
{
    // Blank text counts as 0 too, so an empty LT_SUM makes any positive class count exceed the
    // total in checkReaderType.
    if (value.isNull() || value.toString().trimmed().isEmpty())
        return 0;
    return value.toLongLong();
}

// Null and blank both become a null QVariant, so an empty field is written as NULL and not as 0.
QVariant storedNumber(const QVariant &value)
{
    if (value.isNull() || value.toString().trimmed().isEmpty())
        return QVariant();
    return value.toLongLong();
}

// Reads a SELECT * row; every class in readerTypeClasses() gets an entry in counts and days, so
// the maps always hold all 23 keys.
ReaderTypeParams typeFromRecord(const QSqlRecord &r)
{
    ReaderTypeParams t;
    t.LXBH = r.value(QStringLiteral("LXBH")).toString();
    t.LXMC = r.value(QStringLiteral("LXMC")).toString();
    t.LT_LIMT = r.value(QStringLiteral("LT_LIMT"));
    t.LT_SUM = r.value(QStringLiteral("LT_SUM"));
    t.LT_ICTF = r.value(QStringLiteral("LT_ICTF")).toString();
    t.LT_SYSDATE = dateFromText(r.value(QStringLiteral("LT_SYSDATE")).toString());
    for (const QString &c : readerTypeClasses()) {
        t.counts.insert(c, r.value(countField(c)));
        t.days.insert(c, r.value(daysField(c)));
    }
    return t;
}

// `where` is spliced into the SQL text and only `values` are bound; the shown caller passes
// constant text. Rows come back ordered by type name.
QList<ReaderTypeParams> selectTypes(
    QSqlDatabase db, const QString &where, const QVariantList &values)
{
    QSqlQuery q
        = execSql(db, QStringLiteral("SELECT * FROM TSG_LTCS %1 ORDER BY LXMC").arg(where), values);
    QList<ReaderTypeParams> types;
    while (q.next())
        types << typeFromRecord(q.record());
    return types;
}

} // namespace

const QStringList &readerTypeClasses()
{
    // This order, with KT right after K, drives the field order in saveReaderType and the check
    // order in refuseBadCount. The window lays the classes out in its own order.
    static const QStringList classes { "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "KT",
        "N", "O", "P", "Q", "R", "S", "T", "U", "V", "X", "Z" };
    return classes;
}

QString readerTypeClassLabel(const QString &loanClass)
{
    static const QMap<QString, QString> labels { { "A", "A马恩列毛" }, { "B", "B哲学" },
        { "C", "C社会科学总论" }, { "D", "D政治法律" }, { "E", "E军事" }, { "F", "F经济" },
        { "G", "G文化科学教育体育" }, { "H", "H语言文字" }, { "I", "I文学" }, { "J", "J艺术" },
        { "K", "K历史地理" }, { "N", "N自然科学总论" }, { "O", "O数理化学" }, { "P", "P天文地球" },
        { "Q", "Q生物科学" }, { "R", "R医学科学" }, { "S", "S农业科学" }, { "T", "T工业技术" },
        { "U", "U交通运输" }, { "V", "V航空航天" }, { "X", "X环境科学" }, { "Z", "Z综合图书" },
        { "KT", "KT科图法" } };
    // An unknown class falls back to the class text itself.
    return labels.value(loanClass, loanClass);
}

QString padReaderTypeNumber(const QString &typed)
{
    const QString t = typed.trimmed();
    // The number is trimmed first: " 7 " gives "07", "12" is kept, and an empty text stays empty.
    return t.size() == 1 ? QStringLiteral("0") + t : t;
}

ReaderTypeParams readReaderType(QSqlDatabase db, const QString &number)
{
    const auto types = selectTypes(db, QStringLiteral("WHERE LXBH = ?"), { number });
    // Only the first matching row is used; when none matches, the default struct is returned, with
    // an empty LXBH.
    return types.isEmpty() ? ReaderTypeParams {} : types.first();
}

void copyClassAToAll(ReaderTypeParams &type)
{
    // When class A is missing from the maps, value() gives an invalid QVariant, and that is what
    // every class receives.
    const QVariant count = type.counts.value(QStringLiteral("A"));
    const QVariant days = type.days.value(QStringLiteral("A"));
    for (const QString &c : readerTypeClasses()) {
        type.counts[c] = count;
        type.days[c] = days;
    }
}

bool readerTypeNameTaken(QSqlDatabase db, const QString &name, const QString &originalNumber)
{
    // IFNULL on both sides lets an empty or null original number compare as ''. During an addition
    // this excludes only rows whose number is empty, so any named type counts.
    return scalar(db,
               QStringLiteral("SELECT COUNT(*) FROM TSG_LTCS WHERE LXMC = ? AND IFNULL(LXBH, '') "
                              "<> IFNULL(?, '')"),
               { name, originalNumber })
               .toInt()
        > 0;
}

namespace {

// The refusals of a reader type, each with the field to go back to.
// A count, a term or a number of days: empty, or digits. Anything else would be stored as
// a number it is not.
bool isCountText(const QVariant &value)
{
    // A null value is an empty field, which is allowed. Text must be all digits and must also be
    // accepted by storedWholeNumber.
    if (value.isNull())
        return true;
    const QString text = value.toString().trimmed();
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); })
        && storedWholeNumber(text).has_value();
}

// The first number of the type that is no count, refused with a message naming it.
bool refuseBadCount(const ReaderTypeParams &type, ReaderTypeSaveOutcome &out)
{
    // Checked order: term, total, then each class's count and days in readerTypeClasses() order.
    // Only the first bad value is reported.
    QList<std::tuple<QString, QString, QVariant>> numbers {
        { QStringLiteral("LT_LIMT"), QStringLiteral("借书证期限"), type.LT_LIMT },
        { QStringLiteral("LT_SUM"), QStringLiteral("可借总数"), type.LT_SUM },
    };
    for (const QString &c : readerTypeClasses()) {
        numbers.append({ countField(c), c + QStringLiteral("类可借册数"), type.counts.value(c) });
        numbers.append({ daysField(c), c + QStringLiteral("类可借天数"), type.days.value(c) });
    }
    for (const auto &[field, caption, value] : std::as_const(numbers)) {
        if (isCountText(value))
            continue;
        out.messages << invalidNumberMessage(caption, value.toString());
        out.focusField = field;
        return true;
    }
    return false;
}

void checkReaderType(QSqlDatabase db, const ReaderTypeParams &type, bool adding,
    const QString &originalNumber, ReaderTypeSaveOutcome &out)
{
    // A bad count stops the checks at once, so its message and focus field stand alone.
    if (refuseBadCount(type, out))
        return;
    if (type.LXMC.trimmed().isEmpty()) {
        out.messages << QStringLiteral("读者类型不能为空,按ESC取消！");
        out.focusField = QStringLiteral("LXMC");
    } else if (readerTypeNameTaken(db, type.LXMC, adding ? QString() : originalNumber)) {
        out.messages << QStringLiteral("读者类型重复，请核实。按ESC取消！！");
        out.focusField = QStringLiteral("LXMC");
    }
    // Unlike the bad-count step, the name and total checks add their messages to the same list.
    // When the name already took the focus field, it keeps it. Example: LT_SUM 5 with class B
    // count 6 sets over.
    const qint64 total = numberOf(type.LT_SUM);
    bool over = false;
    for (const QString &c : readerTypeClasses())
        over = over || numberOf(type.counts.value(c)) > total;
    if (over) {
        out.messages << QStringLiteral("各类图书可借数量超过借书总数,按ESC取消！");
        if (out.focusField.isEmpty())
            out.focusField = QStringLiteral("LT_SUM");
    }
}

} // namespace

ReaderTypeSaveOutcome saveReaderType(
    QSqlDatabase db, const AppState &state, ReaderTypeParams type, const QString &originalNumber)
{
    ReaderTypeSaveOutcome out;
    // The number is padded before the checks and the write, so "7" is stored as "07".
    type.LXBH = padReaderTypeNumber(type.LXBH);
    const bool adding = originalNumber.isEmpty();

    checkReaderType(db, type, adding, originalNumber, out);
    // Any message means nothing is written and the working date is not stamped.
    if (!out.messages.isEmpty())
        return out;

    type.LT_SYSDATE = state.WorkDate;
    QStringList fields { "LXBH", "LXMC", "LT_LIMT", "LT_SUM", "LT_ICTF", "LT_SYSDATE" };
    QVariantList values { textValue(type.LXBH), textValue(type.LXMC), storedNumber(type.LT_LIMT),
        storedNumber(type.LT_SUM), textValue(type.LT_ICTF), dateText(type.LT_SYSDATE) };
    // Each class adds its count and days fields in pairs, with values in the same order, so fields
    // and values line up by index.
    for (const QString &c : readerTypeClasses()) {
        fields << countField(c) << daysField(c);
        values << storedNumber(type.counts.value(c)) << storedNumber(type.days.value(c));
    }

    // A new number goes to the readers and the departments naming the type.
    writeGroupRow(db, kReaderTypeGroup, fields, values, originalNumber, out, [&] {
        // The cascade runs only when the number differs from the original one, and it moves the
        // type's readers and departments to the new number.
        if (originalNumber == type.LXBH)
            return;
        execSql(db, QStringLiteral("UPDATE TSG_READER SET LXBH = ? WHERE LXBH = ?"),
            { textValue(type.LXBH), originalNumber });
        execSql(db, QStringLiteral("UPDATE TSG_DZBM SET LXBH = ? WHERE LXBH = ?"),
            { textValue(type.LXBH), originalNumber });
    });
    return out;
}

QString readerTypeDeleteQuestion(const QString &name)
{
    return QStringLiteral("确认删除读者类型为\"%1\"记录吗?").arg(name);
}

DeleteOutcome deleteReaderType(QSqlDatabase db, const QString &number)
{
    return deleteGroupRow(db, kReaderTypeGroup, number);
}

} // namespace lectora
