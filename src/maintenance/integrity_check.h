#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace lectora::maintenance {

// The five checks of the integrity repair, in tab order.
enum class IntegrityCheckKind {
    Orphans, // copies without a title, else titles without a copy
    DuplicateBarcodes,
    CopyCounts, // FBS against the number of copy rows
    LoansOfCopiesNotLent, // open loans of copies not flagged lent
    LentCopiesWithoutLoan, // copies flagged lent without an open loan
};

// One column of a check's list: its caption and the field behind it.
struct IntegrityColumn
{
    QString caption;
    QString field;
};

// What a check found: the statement its list shows (on "TSG", with TSGTMP attached), the
// columns in order, the number of rows and the status text.
struct IntegrityList
{
    IntegrityCheckKind kind = IntegrityCheckKind::Orphans;
    QString select;
    QList<IntegrityColumn> columns;
    QString workTable; // the editable work table of the last two checks, else empty
    int count = 0;
    QString status;
    bool titlesWithoutCopies = false; // the first check fell back to the titles
};

// The outcome of saving the corrections of the last two checks.
struct IntegritySave
{
    int copiesCorrected = 0;
    int loansClosed = 0;
    // Barcodes whose row had both flags turned: marking the copy lent and closing its
    // loan at once contradict each other, so such a row is saved not at all.
    QStringList refused;
};

// The caption of the lent flag of a copy and of the returned flag of a loan, the columns
// the operator may turn in the last two checks.
inline const QString kCopyLentCaption = QStringLiteral("财产登记库中借出标志");
inline const QString kLoanReturnedCaption = QStringLiteral("流通库中还书标志");

// Finds the records that contradict each other between titles, copies and loans. The
// work tables of the last two checks live in TSGTMP under fresh names and are dropped
// when the object goes.
class IntegrityCheck
{
public:
    explicit IntegrityCheck(QSqlDatabase db);
    ~IntegrityCheck();
    IntegrityCheck(const IntegrityCheck &) = delete;
    IntegrityCheck &operator=(const IntegrityCheck &) = delete;

    // Shows the rows of a list's statement under its columns and returns how many it
    // showed.
    using ShowRows = std::function<int(const IntegrityList &list)>;

    // Runs a check: its statement is run once, by `show` (the window's list reading the
    // rows), and the count and status come from the rows it showed. Without `show` the
    // rows are only counted. Throws DbError.
    IntegrityList run(IntegrityCheckKind kind, const ShowRows &show = {});

    // Turns a flag column (`kCopyLentCaption` or `kLoanReturnedCaption`) of the work row
    // `rowId` of `list`; false (nothing done) for any other column. Throws DbError.
    bool invertFlag(const IntegrityList &list, qint64 rowId, const QString &caption);

    // Writes the corrections of `list` back to the copies and loans, all in one
    // transaction. Throws DbError; nothing is written then.
    IntegritySave save(const IntegrityList &list);

    // The work tables made so far and not yet dropped.
    QStringList workTables() const { return m_workTables; }

private:
    void listOrphans(IntegrityList &list, const ShowRows &show);
    void listDuplicateBarcodes(IntegrityList &list, const ShowRows &show);
    void listWrongCopyCounts(IntegrityList &list, const ShowRows &show);
    void listLoansOfCopiesNotLent(IntegrityList &list, const ShowRows &show);
    void listLentCopiesWithoutLoan(IntegrityList &list, const ShowRows &show);
    QString newWorkTable(const QString &columns);

    QSqlDatabase m_db;
    QStringList m_workTables;
};

} // namespace lectora::maintenance
