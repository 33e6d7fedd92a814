#pragma once

#include "catalog/accession_numbers.h"

#include <QDialog>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace lectora {

struct AppState;

// Where a copies dialog reads and writes a record's copies. The catalogue's copies carry
// lent flags; the staged copies of a retrospective conversion carry none, and their
// record always enters its edit state after a save.
struct CopyStore
{
    bool lentFlags = true;
    std::function<QList<CopyEntry>(const QString &recordKey)> read;
    std::function<SaveCopiesOutcome(const QString &recordKey, const QList<CopyEntry> &copies)> save;

    // TSG_TXM and TSG_TXMCK of catalogued titles, FBS of TSG_TSGC.
    static CopyStore catalogue(QSqlDatabase db);
    // TSG_YBTXM and TSG_TXMCK of staged records, FBS of TSG_SMYB.
    static CopyStore staged(QSqlDatabase db);
};

// The state of the record the dialog works on, as its window has it.
enum class RecordEditState : char {
    Adding = 'a',
    Editing = 'e',
    Browsing = 'o',
};

// What the copies dialog gives back to its window.
struct CopiesDialogResult
{
    bool saved = false; // "确定" wrote the copies
    int copies = 0; // the new FBS when saved
    // The record takes a chosen content file at once, so this holds after "取消" too.
    bool contentFileChosen = false;
    QString contentFile; // the new CONTFILE when chosen
    // The window puts its record into edit state (FBS or CONTFILE changed while browsing,
    // or any save of a staged record).
    bool enterEditState = false;
};

// "图书登记号": a record's copies with their locations; adds numbers one at a time or as
// a range, changes or deletes copies that are not lent, names a content file, and on
// "确定" writes the copies at once.
class CopiesDialog : public QDialog
{
    Q_OBJECT
public:
    CopiesDialog(QSqlDatabase db, const AppState &state, const CopyStore &store,
        const QString &recordKey, RecordEditState editState, const QString &contentFile,
        QWidget *parent = nullptr);

    // Creates the dialog, runs it modally and frees it.
    static CopiesDialogResult run(QSqlDatabase db, const AppState &state, const CopyStore &store,
        const QString &recordKey, RecordEditState editState, const QString &contentFile,
        QWidget *parent);

    CopiesDialogResult result() const { return m_result; }
    // The entries as the list shows them now.
    QList<CopyEntry> entries() const { return m_entries; }

    QListWidget *ListBox1 = nullptr;
    QPushButton *BitBtn3 = nullptr; // "增加"
    QPushButton *BitBtn4 = nullptr; // "修改"
    QPushButton *BitBtn5 = nullptr; // "删除"
    QLabel *Labelinfor = nullptr; // "在馆" / "借出"
    QLineEdit *DBEditCONTFILE = nullptr;
    QToolButton *SpeedButton1 = nullptr; // "..."
    QPushButton *BitBtn1 = nullptr; // "确定"
    QPushButton *BitBtn2 = nullptr; // "取消"

    void selectCopy();
    void add();
    void modify();
    void remove();
    void chooseContentFile();
    void confirm();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void appendEntry(const QString &number, const QString &location);
    void refreshList();

    const AppState &m_state;
    CopyStore m_store;
    QString m_recordKey;
    RecordEditState m_editState;
    QStringList m_locations;
    QList<CopyEntry> m_entries;
    CopiesDialogResult m_result;
};

// "图书登记号" on a staged record of the retrospective conversion: its copies in the
// staging table, no lent flags.
class StagedCopiesDialog : public CopiesDialog
{
    Q_OBJECT
public:
    StagedCopiesDialog(QSqlDatabase db, const AppState &state, const QString &recordKey,
        RecordEditState editState, const QString &contentFile, QWidget *parent = nullptr);

    static CopiesDialogResult run(QSqlDatabase db, const AppState &state, const QString &recordKey,
        RecordEditState editState, const QString &contentFile, QWidget *parent);
};

} // namespace lectora
