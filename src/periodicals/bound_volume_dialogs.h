#pragma once

#include "bound_volumes.h"

#include <QDialog>
#include <QList>
#include <QSqlDatabase>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class QToolButton;

namespace lectora {
struct AppState;
}

namespace lectora::periodicals {

// The title whose volumes the dialogs keep: the table holding its volume count and its key.
struct BindingTitle
{
    QString table; // TSG_QKYB or TSG_QKBM
    QString RKSJH;
};

// "期刊合订登到": the bound volumes of one title, with add, edit and delete.
class BoundVolumesDialog : public QDialog
{
    Q_OBJECT
public:
    BoundVolumesDialog(const BindingTitle &title, QSqlDatabase db, const AppState &state,
        QWidget *parent = nullptr);

    QToolButton *SpeedButtonadd = nullptr;
    QToolButton *SpeedButtonedit = nullptr;
    QToolButton *SpeedButtondelet = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QTableView *DBGrid1 = nullptr;

    void addVolumes();
    void editVolume();
    void deleteVolume();
    int volumeCount() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void reread();

    BindingTitle m_title;
    QSqlDatabase m_db;
    const AppState &m_state;
    QSqlQueryModel *m_volumes;
};

// The batch dialog: new volumes of the title one at a time, with proposed registration
// numbers.
class BoundVolumeBatchDialog : public QDialog
{
    Q_OBJECT
public:
    BoundVolumeBatchDialog(const BindingTitle &title, QSqlDatabase db, const AppState &state,
        QWidget *parent = nullptr);

    QListWidget *ListBox1 = nullptr;
    QLineEdit *Editcs = nullptr; // 新装册数
    QLineEdit *EditJH = nullptr;
    QLineEdit *EditNF = nullptr;
    QLineEdit *EditQH = nullptr;
    QLineEdit *EditQQH = nullptr;
    QLineEdit *EditDJ = nullptr;
    QLineEdit *EditBH = nullptr; // 登记号(条形码)
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonClose = nullptr;

    // Leaving 新装册数: a new list when the count changed.
    void buildList();
    void showEntry(int row);
    void save(); // "确定(&Y)"

private:
    struct Entry
    {
        BoundVolume volume;
        bool saved = false;
    };

    BindingTitle m_title;
    QSqlDatabase m_db;
    const AppState &m_state;
    QList<Entry> m_entries;
    int m_firstVolumeNo = 0; // the title's highest sequence number before the batch
};

// "装订修改": one volume of the title.
class BoundVolumeEditDialog : public QDialog
{
    Q_OBJECT
public:
    BoundVolumeEditDialog(const QString &RKSJH, int HDXH, QSqlDatabase db, const AppState &state,
        QWidget *parent = nullptr);

    QLineEdit *EditJH = nullptr;
    QLineEdit *EditQH = nullptr;
    QLineEdit *EditNF = nullptr;
    QLineEdit *EditQQH = nullptr;
    QLineEdit *EditDJ = nullptr;
    QLineEdit *EditBH = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;

    void save();

private:
    QString m_RKSJH;
    int m_HDXH;
    QSqlDatabase m_db;
    const AppState &m_state;
};

} // namespace lectora::periodicals
