#pragma once

// Card printing in batches: the chosen records are copied batch by batch into a work table
// of "TSGTMP", and each batch is laid out as cards and previewed or printed. The card form
// and the layout of a batch are the caller's, so book and periodical cards share it.

#include "platform/report/document.h"
#include "printing/card_text.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

class QSqlQueryModel;
class QSqlRecord;

namespace lectora::printing {

// The work table of card printing: "Tb" and a record key in "TSGTMP", one column for each
// column of the selection, typed as the dictionary types that field of `dictTable` (a
// column the dictionary lacks is kept as text). Dropped when the object goes.
class CardBatchTable
{
public:
    // `db` is the library connection with "TSGTMP" attached. Throws DbError.
    CardBatchTable(QSqlDatabase db, const QSqlRecord &columns, const QString &dictTable);
    ~CardBatchTable();
    CardBatchTable(const CardBatchTable &) = delete;
    CardBatchTable &operator=(const CardBatchTable &) = delete;

    QString name() const { return m_name; }
    // "TSGTMP.<name>", for statements on the library connection.
    QString qualifiedName() const;
    QSqlDatabase db() const { return m_db; }

    void clear();
    // Appends the values of `row` whose names are columns of the table.
    void append(const QSqlRecord &row);
    int rowCount() const;

private:
    QSqlDatabase m_db;
    QString m_name;
    QStringList m_columns;
};

// The choice of the "页面范围" group.
enum class CardRangeKind { All = 0, Current = 1, Span = 2 };

struct CardRangeOutcome
{
    bool ok = false;
    QString message; // when not ok
    int start = 0; // record numbers from 1, both included
    int end = 0;
};

inline const QString kRangeEmptyMessage = QStringLiteral("请输入打印的页码范围.  ");
inline const QString kRangeNotNumberMessage
    = QStringLiteral("你输入的页码格式不对，请输入数字（半角）表示页码。");
inline const QString kRangeBeyondMessage = QStringLiteral("您输入的页码超过了检索数据的量 ");
inline const QString kSpanBeyondMessage
    = QStringLiteral("您输入的结束页码超过了检索数据的最大数量。 ");

// The records a run prints: all, the one typed, or "first-last" (swapped when reversed;
// an end beyond the selection is cut to its last record).
CardRangeOutcome resolveCardRange(
    CardRangeKind kind, const QString &current, const QString &span, int recordCount);

// The progress bar's value once record `i` of `start`..`end` is done: the share of the
// records done, so 100 only after the last.
int cardProgress(int i, int start, int end);

// Runs the records of a selection through the work table in batches.
struct CardBatchDriver
{
    QSqlQueryModel *selection = nullptr;
    CardBatchTable *table = nullptr;
    int batchSize = 160;
    // The cards of the rows now in the work table.
    std::function<report::Document(const CardBatchTable &)> layoutBatch;
    // Shows or prints one batch; false ends the run (a print dialog cancelled).
    std::function<bool(const report::Document &)> output;
    std::function<void(int percent)> progress;
    // Asked after each record; true ends the run.
    std::function<bool()> stopRequested;

    // Prints records `start` to `end` (from 1) of the selection; returns the number of
    // batches output. Throws DbError.
    int run(int start, int end) const;
};

// The book card texts of the rows of the work table, with their copies. Throws DbError.
QList<CardText> bookCardTexts(const CardBatchTable &table, BookCardKind kind);

// The bound volumes of a periodical title (its record key RKSJH) in volume order: year,
// volume number, then the order they were entered. Throws DbError.
QList<BoundVolume> boundVolumesOf(QSqlDatabase db, const QVariant &titleKey);

// The periodical card texts of the rows of the work table. Throws DbError.
QList<CardText> periodicalCardTexts(const CardBatchTable &table);

} // namespace lectora::printing
