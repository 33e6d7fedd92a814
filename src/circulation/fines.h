#pragma once

#include "circulation/circulation_records.h"
#include "platform/money_dates.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace lectora {

struct AppState;

// One row of the fee table as the fines register edits it.
struct FineRow
{
    bool isNew = true;
    QString SJHFK;
    QString BMNM;
    QString ZJNO;
    QString DZXM;
    QString TXMBH;
    QString TITLE;
    QString DYZRZ;
    QString CBZ;
    qint64 HDFS = 0; // fen
    bool hasPrice = false;
    QDate JSRQ;
    QDate YHRQ;
    QDate FKRQ;
    int CQTS = 0;
    qint64 FKJE = 0; // fen
    QString FKYY;
    QString PAYED;
};

// An open loan offered by the register's pick list.
struct FinePick
{
    QString TXMBH;
    QString TITLE;
    QString SSH;
    QString ZJNO;
    QString READNAME;
    QString READLX;
    QString BMNAME;
    QDate JSDATE;
    QDate YHDATE;
};

// The running total of fines saved one after another for the same card; it lives as
// long as the program.
struct FineTotal
{
    qint64 total = 0; // fen
    QString card;
    bool hasCard = false;

    static FineTotal &current();
    void add(const QString &card, qint64 amount);
};

// The fines register: fines computed from a reader's open loan, saved paid, closing the
// loan and freeing its copy; booked fees settled.
class FinesService
{
public:
    FinesService(QSqlDatabase db, const AppState &state, const MoneyRate &fineRate);

    FineRow newRow() const;
    FineRow loadRow(const QString &sjhfk) const;

    struct ReaderFill
    {
        QString card; // padded
        QString refusal; // of a text that is no card number; the row is left as it was
        bool found = false;
        ReaderRecord reader;
    };
    // Pads the card and fills name and department from the reader when he is found.
    ReaderFill fillReader(FineRow &row, const QString &typedCard) const;

    struct LoanFill
    {
        QString barcode; // padded
        QString refusal; // of a text that is no copy's code; the row is left as it was
        bool loanFound = false;
        QString question; // asked when no open loan of this card holds this copy
    };
    // Pads the barcode, fills the catalogue fields, and the loan dates when this card
    // holds this copy.
    LoanFill fillCopy(FineRow &row, const QString &typedBarcode) const;

    // Computes the fine for the row's due date; false (with the message) when the copy
    // is not overdue, and then the row cannot be confirmed.
    bool computeFine(FineRow &row, QString *notOverdueMessage) const;

    // Open loans whose title (when `titleText` is not empty) or reader name begins with
    // the text, taken as typed.
    QList<FinePick> openLoans(const QString &titleText, const QString &readerText) const;
    // Copies a pick into the row: barcode, title, dates and card; then the catalogue
    // fields and the fine.
    void applyPick(FineRow &row, const FinePick &pick) const;

    // Saves the row paid; closes the open loan of its card and copy and clears the copy's
    // lent flag, all in one transaction. Returns the status text of a good save; a failure
    // of the engine throws, told after "登记失败，请检查！", and leaves the row unsaved.
    QString save(FineRow &row) const;

    void deleteRow(const QString &sjhfk) const;

private:
    QSqlDatabase m_db;
    const AppState &m_state;
    MoneyRate m_fineRate;
};

} // namespace lectora
