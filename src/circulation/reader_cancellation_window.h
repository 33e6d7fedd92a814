#pragma once

#include "circulation/reader_cancellation.h"
#include "shell/feature_window.h"

#include <QSqlDatabase>

class QLabel;
class QKeyEvent;
class QLineEdit;
class QSqlQueryModel;
class QStatusBar;
class QTabWidget;
class QTableView;
class QToolButton;

namespace lectora {

class ScanGate;

// "读者注销": readers chosen with the query builder are deleted, one or all, unless they
// still have a book out or an unpaid fee.
class ReaderCancellationWindow : public FeatureWindow
{
    Q_OBJECT
public:
    // `db`: the library whose readers it cancels; the query builder it opens reads the
    // state the window was opened with.
    explicit ReaderCancellationWindow(QSqlDatabase db, QWidget *parent = nullptr);

    void selectReaders();
    void dropSelection();
    void cancelAll();
    void cancelOne();
    // The selection as the query builder left it (for tests: any SELECT of readers).
    void setSelection(const QString &sql, const QVariantList &values = {});
    QList<SelectedReader> selected() const;

    QToolButton *SpeedButton2 = nullptr;
    QToolButton *SpeedButtonhf = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QToolButton *SpeedButton3 = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QLineEdit *FieldBMNAME = nullptr;
    QLineEdit *FieldREADNAME = nullptr;
    QLineEdit *FieldZJNO = nullptr;
    QLineEdit *FieldSENDDATE = nullptr;
    QLineEdit *FieldREADLX = nullptr;
    QLineEdit *FieldICTF = nullptr;
    QLabel *Photo = nullptr;
    QTableView *DBGrid1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refreshSelection();
    void showCurrent();
    void setHasSelection(bool has);

    QSqlDatabase m_db;
    QSqlQueryModel *m_selection = nullptr;
    ScanGate *m_scanGate = nullptr;
    QString m_sql;
    QVariantList m_values;
};

} // namespace lectora
