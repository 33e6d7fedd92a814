/*
 * Reads the circulation tables for the counters: readers from TSG_READER, reader-type parameters
 * from TSG_LTCS, loans from TSG_TSLT, fee rows from TSG_DZFK, and copies from TSG_TXM joined to
 * their catalogue rows in TSG_TSGC. Each loan, reader and copy statement selects a fixed list of
 * columns, and columnOf turns each column name into its position at compile time, so a record is
 * filled by index. Statement text is built once into function-local statics and run through
 * CachedSql with bound parameters. copyCodeAtCounter and cardNumberAtCounter read and pad typed
 * codes, and scanKind and findReaderByCard are built on them.
 */
#include "circulation/circulation_records.h"

#include "circulation/loan_class.h"
#include "platform/library_database.h"
#include "platform/sql_like.h"
#include "platform/sql_statement.h"
#include "shell/app_state.h"
#include "shell/text_routines.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace lectora {

namespace {
// The columns of a counter statement, in the order it selects them (a name may carry the
// table's alias, "T.TXMBH").
template <std::size_t N> using Fields = std::array<std::string_view, N>;

// The columns of a statement found by their names when compiling: a counter statement
// reads one row, and looking its names up at run time costs more than the row itself.
template <std::size_t N> consteval int columnOf(const Fields<N> &fields, std::string_view name)
{
    // Compares each field, with any table alias before the dot removed, against the wanted name.
    // For example "C.TITLE" matches "TITLE", so copyColumn("TITLE") is 4.
    for (std::size_t i = 0; i < N; ++i) {
        const std::string_view field = fields[i];
        const std::size_t dot = field.find('.');
        if ((dot == std::string_view::npos ? field : field.substr(dot + 1)) == name)
            return int(i);
    }
    // A consteval call that reaches a throw is not a constant expression, so a name missing from
    // the list stops the build instead of giving a bad index at run time.
    throw "not a column of the statement";
}

// Joins the names as written, aliases kept, into a SELECT list in array order, which is the order
// the indices from columnOf assume.
template <std::size_t N> QString fieldList(const Fields<N> &fields)
{
    QStringList names;
    for (std::string_view name : fields)
        names << QString::fromLatin1(name.data(), qsizetype(name.size()));
    return names.join(QStringLiteral(", "));
}

// The loan columns every counter statement selects.
constexpr Fields<15> kLoanFields { "LTSJH", "ZJNO", "READNAME", "READLX", "BMNAME", "TXMBH",
    "TITLE", "SSH", "TSFLH", "JSDATE", "YHDATE", "HSDATE", "HSBJ", "CQTS", "FKJE" };
// Built once when the file's statics are set up; the statements that use it are function statics
// made on first call, after it exists.
const QString kLoanColumns = fieldList(kLoanFields);
consteval int loanColumn(std::string_view name)
{
    return columnOf(kLoanFields, name);
}

constexpr Fields<10> kReaderFields { "ZJNO", "READNAME", "BMNAME", "LXBH", "READLX", "SENDDATE",
    "YXNO", "ICPASS", "LOSEBJ", "ZP" };
consteval int readerColumn(std::string_view name)
{
    return columnOf(kReaderFields, name);
}

constexpr Fields<12> kCopyFields { "T.TXMBH", "T.SJHRK", "T.JCYES", "T.ZXNO", "C.TITLE", "C.SSH",
    "C.FLH", "C.DYZRZ", "C.CBZ", "C.HDFS", "C.FBS", "C.Mey" };
consteval int copyColumn(std::string_view name)
{
    return columnOf(kCopyFields, name);
}

// A stored date read from its text, as dateFromField() reads it.
QDate dateOf(const CachedSql &q, int column)
{
    // Only the first ten characters are parsed, so a stored value with a time after the date still
    // reads as that date.
    return dateFromText(q.text(column).left(10));
}

// Reads the row a loan statement has just moved to, so call it only after next() succeeds; found
// is set unconditionally. HSBJ is true for any nonzero value, and FKJE is converted to fen by
// fenFromField.
LoanRecord loanFrom(const CachedSql &q)
{
    LoanRecord loan;
    loan.found = true;
    loan.LTSJH = q.text(loanColumn("LTSJH"));
    loan.ZJNO = q.text(loanColumn("ZJNO"));
    loan.READNAME = q.text(loanColumn("READNAME"));
    loan.READLX = q.text(loanColumn("READLX"));
    loan.BMNAME = q.text(loanColumn("BMNAME"));
    loan.TXMBH = q.text(loanColumn("TXMBH"));
    loan.TITLE = q.text(loanColumn("TITLE"));
    loan.SSH = q.text(loanColumn("SSH"));
    loan.TSFLH = q.text(loanColumn("TSFLH"));
    loan.JSDATE = dateOf(q, loanColumn("JSDATE"));
    loan.YHDATE = dateOf(q, loanColumn("YHDATE"));
    loan.HSDATE = dateOf(q, loanColumn("HSDATE"));
    loan.HSBJ = q.integer(loanColumn("HSBJ")) != 0;
    loan.CQTS = int(q.integer(loanColumn("CQTS")));
    loan.FKJE = fenFromField(q.value(loanColumn("FKJE")));
    return loan;
}
} // namespace

// Matches the card number exactly as passed, so callers pass the padded number; the photo bytes
// come with the row.
ReaderRecord findReader(QSqlDatabase db, const QString &card)
{
    ReaderRecord reader;
    static const QString sql
        = QStringLiteral("SELECT %1 FROM TSG_READER WHERE ZJNO = ?").arg(fieldList(kReaderFields));
    CachedSql q(db, sql, { card });
    if (!q.next())
        return reader;
    reader.found = true;
    reader.ZJNO = q.text(readerColumn("ZJNO"));
    reader.READNAME = q.text(readerColumn("READNAME"));
    reader.BMNAME = q.text(readerColumn("BMNAME"));
    reader.LXBH = q.text(readerColumn("LXBH"));
    reader.READLX = q.text(readerColumn("READLX"));
    reader.SENDDATE = dateOf(q, readerColumn("SENDDATE"));
    reader.YXNO = q.text(readerColumn("YXNO"));
    reader.ICPASS = q.text(readerColumn("ICPASS"));
    reader.LOSEBJ = q.integer(readerColumn("LOSEBJ")) != 0;
    reader.ZP = q.value(readerColumn("ZP")).toByteArray();
    return reader;
}

ReaderType findReaderType(QSqlDatabase db, const QString &typeName)
{
    ReaderType type;
    // An empty name returns an unfound type without running a query.
    if (typeName.isEmpty())
        return type;
    CachedSql q(db, QStringLiteral("SELECT * FROM TSG_LTCS WHERE LXMC = ?"), { typeName });
    if (!q.next())
        return type;
    type.found = true;
    type.LXBH = q.value(QStringLiteral("LXBH")).toString();
    type.LXMC = q.value(QStringLiteral("LXMC")).toString();
    type.LT_LIMT = q.value(QStringLiteral("LT_LIMT")).toInt();
    type.LT_SUM = q.value(QStringLiteral("LT_SUM")).toInt();
    // One pass over the row's fields, each taken by its name: the type has two for each
    // of the 23 classes, and looking each up by name walks the whole row again.
    QHash<QString, int> byName;
    // Keys are upper-cased, so classLimitField and classDaysField must give upper-case names for
    // their lookups to hit.
    for (int i = 0; i < q.columnCount(); ++i)
        byName.insert(q.fieldName(i).toUpper(), i);
    for (const QString &c : loanClasses()) {
        // Every class from loanClasses() gets an entry in both hashes; when the row has no column
        // for a class, index -1 is passed to value().
        type.classLimits.insert(c, q.value(byName.value(classLimitField(c), -1)).toInt());
        type.classDays.insert(c, q.value(byName.value(classDaysField(c), -1)).toInt());
    }
    return type;
}

int readerTypeTotalLimit(QSqlDatabase db, const QString &typeName)
{
    if (typeName.isEmpty())
        return 0;
    return cachedScalar(
        db, QStringLiteral("SELECT LT_SUM FROM TSG_LTCS WHERE LXMC = ?"), { typeName })
        .toInt();
}

LoanRecord findOpenLoanOfCopy(QSqlDatabase db, const QString &barcode)
{
    // Case-blind on the open-loan barcode index; a loan whose barcode matches exactly
    // comes first.
    // Statements of the counter are made once: building and hashing their text on every
    // call is a good part of a lookup.
    static const QString sql
        = QStringLiteral("SELECT %1 FROM TSG_TSLT WHERE TXMBH = ? COLLATE NOCASE AND %2 "
                         "ORDER BY TXMBH = ? DESC LIMIT 1")
              .arg(kLoanColumns, openLoanSql());
    // The barcode is bound twice. For an exact-case match, TXMBH = ? in ORDER BY is 1 and sorts
    // first, so LIMIT 1 prefers it over a barcode differing only in letter case.
    CachedSql q(db, sql, { barcode, barcode });
    return q.next() ? loanFrom(q) : LoanRecord();
}

LoanRecord findLoan(QSqlDatabase db, const QString &loanKey)
{
    // There is no open-loan condition, so a loan that has been returned is found too.
    static const QString sql
        = QStringLiteral("SELECT %1 FROM TSG_TSLT WHERE LTSJH = ?").arg(kLoanColumns);
    CachedSql q(db, sql, { loanKey });
    return q.next() ? loanFrom(q) : LoanRecord();
}

QList<LoanRecord> openLoansOfReader(QSqlDatabase db, const QString &card)
{
    QList<LoanRecord> loans;
    // The condition from openLoanSql() is spliced into the text once, so each call only binds the
    // card.
    static const QString sql
        = QStringLiteral("SELECT %1 FROM TSG_TSLT WHERE ZJNO = ? AND %2 ORDER BY Mey")
              .arg(kLoanColumns, openLoanSql());
    CachedSql q(db, sql, { card });
    while (q.next())
        loans << loanFrom(q);
    return loans;
}

int openLoanCount(QSqlDatabase db, const QString &card)
{
    // Uses the same open-loan condition as openLoansOfReader, so for the same card the count
    // equals the size of that list.
    static const QString sql
        = QStringLiteral("SELECT COUNT(ZJNO) FROM TSG_TSLT WHERE ZJNO = ? AND %1")
              .arg(openLoanSql());
    return cachedScalar(db, sql, { card }).toInt();
}

QList<LoanRecord> openLoansByTitle(QSqlDatabase db, const QString &text)
{
    QList<LoanRecord> loans;
    static const QString sql = QStringLiteral(
        "SELECT %1 FROM TSG_TSLT WHERE %2 AND TITLE LIKE ? ESCAPE '\\' ORDER BY Mey")
                                   .arg(kLoanColumns, openLoanSql());
    // The ESCAPE '\' clause makes a backslash the escape character, which is how the escaped "%"
    // and "_" in the bound pattern match themselves.
    CachedSql q(db, sql, { likeContaining(text) });
    while (q.next())
        loans << loanFrom(q);
    return loans;
}

int unpaidFeeCount(QSqlDatabase db, const QString &card)
{
    // Counts rows whose PAYED holds the text '0'. Unlike the other counts, the statement text is
    // built again on each call.
    return cachedScalar(db,
        QStringLiteral("SELECT COUNT(ZJNO) FROM TSG_DZFK WHERE ZJNO = ? AND PAYED = '0'"), { card })
        .toInt();
}

CopyRecord findCopy(QSqlDatabase db, const QString &barcode)
{
    CopyRecord copy;
    // The LEFT JOIN keeps a copy that has no catalogue row; its C columns then read as null, and
    // catalogued is derived from that.
    static const QString sql = QStringLiteral("SELECT %1 FROM TSG_TXM T LEFT JOIN TSG_TSGC C "
                                              "ON C.SJHRK = T.SJHRK WHERE T.TXMBH = ?")
                                   .arg(fieldList(kCopyFields));
    CachedSql q(db, sql, { barcode });
    if (!q.next())
        return copy;
    copy.found = true;
    copy.TXMBH = q.text(copyColumn("TXMBH"));
    copy.SJHRK = q.text(copyColumn("SJHRK"));
    copy.JCYES = q.integer(copyColumn("JCYES")) != 0;
    copy.ZXNO = q.text(copyColumn("ZXNO"));
    copy.TITLE = q.text(copyColumn("TITLE"));
    copy.SSH = q.text(copyColumn("SSH"));
    copy.FLH = q.text(copyColumn("FLH"));
    copy.DYZRZ = q.text(copyColumn("DYZRZ"));
    copy.CBZ = q.text(copyColumn("CBZ"));
    copy.HDFS = fenFromField(q.value(copyColumn("HDFS")));
    copy.FBS = int(q.integer(copyColumn("FBS")));
    copy.catalogued = !q.isNull(copyColumn("Mey"));
    return copy;
}

CodeReading copyCodeAtCounter(QSqlDatabase db, const AppState &state, const QString &typed)
{
    CodeReading reading = readCopyCode(state, typed);
    // A refused or empty reading comes back unchanged, without any database query.
    if (!reading.ok() || reading.code.isEmpty())
        return reading;
    // A card number of full length is a reader's card scanned into the wrong field, not a
    // short copy code typed by hand, when a reader holds it.
    if (reading.code.size() == state.CardNoLength && state.CardNoLength != state.BarcodeLength
        && findReader(db, reading.code).found) {
        reading.refusal
            = QStringLiteral("“%1”是读者的借书证号，不是图书条码号，未予处理。").arg(reading.code);
        return reading;
    }
    // The code is padded with "0" to BarcodeLength, so typing 123 with BarcodeLength 8 gives an
    // eight-character code to look up.
    reading.code = PadNumber(reading.code, state.BarcodeLength);
    return reading;
}

CodeReading cardNumberAtCounter(const AppState &state, const QString &typed)
{
    // Any characters are allowed in a card number. The label form sits behind a lambda, so the
    // settings file is read only if readCode calls it.
    CodeReading reading = readCode(typed, state.CardNoLength, CodeChars::Any,
        QStringLiteral("借书证号"), [&state] { return libraryLabelForm(state.settingsFile()); });
    if (reading.ok() && !reading.code.isEmpty())
        reading.code = PadNumber(reading.code, state.CardNoLength);
    return reading;
}

ScanKind scanKind(const AppState &state, const QString &typed)
{
    // The cheap tests run first: an all-digit text of barcode length, then an ASCII
    // letter-or-digit text of card length, then longer texts read as printed labels. With both
    // lengths 8, "12345678" is Copy because the digit test comes first, and "A1234567" is Card.
    const QString text = normalisedCode(typed);
    const auto all = [&text](bool (*is)(QChar)) {
        // An empty text fails both all-of tests.
        return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), is);
    };
    const bool digits = all([](QChar c) { return c >= u'0' && c <= u'9'; });
    if (digits && text.size() == state.BarcodeLength)
        return ScanKind::Copy;
    // The c < 0x80 test keeps the card test to ASCII, since QChar::isLetterOrNumber also accepts
    // non-ASCII letters and digits.
    if (all([](QChar c) { return c < u'\x80' && c.isLetterOrNumber(); })
        && text.size() == state.CardNoLength)
        return ScanKind::Card;
    // Only texts longer than a code are tried as labels, so a shorter number typed by hand stays
    // None.
    if (text.size() > state.BarcodeLength && readCopyCode(state, text).ok())
        return ScanKind::Copy;
    if (text.size() > state.CardNoLength && cardNumberAtCounter(state, text).ok())
        return ScanKind::Card;
    return ScanKind::None;
}

bool findReaderByCard(ReaderByCard &result, QSqlDatabase db, const AppState &state,
    const QString &typedCard, const QString &notFound)
{
    const CodeReading reading = cardNumberAtCounter(state, typedCard);
    if (!reading.ok()) {
        result.message = reading.refusal;
        return false;
    }
    // Nothing typed: returns false and leaves message and card untouched.
    if (reading.code.isEmpty())
        return false;
    // The card is stored before the lookup, so a caller sees the padded number even when no reader
    // holds it.
    result.card = reading.code;
    result.reader = findReader(db, result.card);
    if (!result.reader.found)
        result.message = notFound;
    return result.reader.found;
}

} // namespace lectora
