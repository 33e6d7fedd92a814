#pragma once

#include <QSqlTableModel>
#include <QStringList>

namespace lectora {

// A table model over one library table that posts only when told to, and stores an
// empty text as NULL, as every library table keeps it.
class LibraryTableModel : public QSqlTableModel
{
    Q_OBJECT
public:
    LibraryTableModel(QSqlDatabase db, QObject *parent = nullptr);
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Fields the model reads as NULL: large values (a photo) that a window reads for its
    // current row only, so the rows do not carry them. The columns stay where they are.
    void setFieldsNotRead(const QStringList &fields) { m_notRead = fields; }
    QStringList fieldsNotRead() const { return m_notRead; }

    // Restricts the selected rows to the one with this rowid (a null rowid: to none),
    // leaving the filter as it is, for editing one row of a large table.
    void restrictToRow(const QVariant &rowId);

protected:
    QString selectStatement() const override;

private:
    QStringList m_notRead;
    bool m_restricted = false;
    qint64 m_rowId = 0;
    bool m_noRow = false;
};

} // namespace lectora
