#pragma once

#include "checkin.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class QToolButton;

namespace lectora::periodicals {

// The grid columns of a title's issues, as "馆藏信息" and the issue list show them.
void showIssueColumns(QTableView *grid);
// Reads the issues of the title `DJSJH` into `model`.
void loadIssues(QSqlDatabase db, const QString &DJSJH, QSqlQueryModel *model);

// "分期登记": one issue of a title. "确定(&Y)" saves it when the issue number and a copy
// count are given; "取消", Esc and the title bar close it without saving.
class IssueCheckinDialog : public QDialog
{
    Q_OBJECT
public:
    IssueCheckinDialog(
        CheckinService &service, const IssueRecord &issue, QWidget *parent = nullptr);

    QLineEdit *DBEditZQH = nullptr;
    QLineEdit *DBEditQH = nullptr;
    QLineEdit *DBEditJH = nullptr;
    QLineEdit *DBEditCBSJ = nullptr;
    QLineEdit *DBEditFBS = nullptr;
    QLineEdit *DBEditDGDJ = nullptr;
    QPushButton *Buttonyes = nullptr;
    QPushButton *Buttonno = nullptr;

    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    CheckinService &m_service;
    IssueRecord m_issue;
};

// "期刊登记": the issues received of one title, added, changed and deleted one at a time.
class ReceivedIssuesDialog : public QDialog
{
    Q_OBJECT
public:
    ReceivedIssuesDialog(
        CheckinService &service, QSqlDatabase db, const QString &DJSJH, QWidget *parent = nullptr);

    QToolButton *SpeedButtonadd = nullptr;
    QToolButton *SpeedButtonedit = nullptr;
    QToolButton *SpeedButtondelet = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QTableView *DBGrid1 = nullptr;

    void addIssue();
    void editIssue();
    void deleteIssue();

private:
    void reload(const QString &goTo = {});
    QString currentKey() const;

    CheckinService &m_service;
    QSqlDatabase m_db;
    QString m_DJSJH;
    QSqlQueryModel *m_issues;
};

} // namespace lectora::periodicals
