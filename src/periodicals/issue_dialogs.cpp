/*
 * Provides shared helpers for the issue grid plus two dialogs. loadIssues reads every issue of one
 * arrival into a model, and showIssueColumns sets captions, widths and a money delegate on the
 * price column; both the check-in window and ReceivedIssuesDialog use this pair.
 * ReceivedIssuesDialog lists the issues of one DJSJH and opens IssueCheckinDialog to add or edit
 * one, then reloads and selects the affected row. IssueCheckinDialog edits a copy of an
 * IssueRecord, runs CheckinService::checkIssue on it and saves through the service only when the
 * check passes.
 */
#include "issue_dialogs.h"

#include "periodical_tables.h"
#include "shell/guarded_action.h"

#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/enter_moves_focus.h"
#include "shell/grid_columns.h"
#include "shell/money_delegate.h"
#include "shell/read_only_grid.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora::periodicals {

void showIssueColumns(QTableView *grid)
{
    applyGridColumns(grid,
        { { QStringLiteral("CBSJ"), QStringLiteral("出版时间"), 100 },
            { QStringLiteral("JH"), QStringLiteral("卷"), 60 },
            { QStringLiteral("QH"), QStringLiteral("期"), 60 },
            { QStringLiteral("ZQH"), QStringLiteral("总期号"), 80 },
            { QStringLiteral("FBS"), QStringLiteral("复本数"), 60 },
            { QStringLiteral("DGDJ"), QStringLiteral("价格"), 80 } });
    // The price column is found by name in the model's record, so the delegate follows DGDJ
    // wherever the query puts it; nothing happens for other model types or when DGDJ is missing.
    if (auto *model = qobject_cast<QSqlQueryModel *>(grid->model())) {
        const int price = model->record().indexOf(QStringLiteral("DGDJ"));
        if (price >= 0)
            grid->setItemDelegateForColumn(price, new MoneyDelegate(grid));
    }
}

void loadIssues(QSqlDatabase db, const QString &DJSJH, QSqlQueryModel *model)
{
    model->setQuery(execScrollableSql(
        db, QStringLiteral("SELECT * FROM TSG_QKFQ WHERE DJSJH = ? ORDER BY Mey"), { DJSJH }));
    // Fetching every row makes rowCount the full count, which reload relies on when it defaults to
    // the last row.
    fetchAllRows(*model);
}

IssueCheckinDialog::IssueCheckinDialog(
    CheckinService &service, const IssueRecord &issue, QWidget *parent)
    : QDialog(parent)
    , m_service(service)
    , m_issue(issue)
{
    setObjectName(QStringLiteral("Formqkdjdlg"));
    setWindowTitle(QStringLiteral("分期登记"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    auto *enter = new EnterMovesFocus(this);
    // Each field creates an edit holding the record's value, names it, adds it to the form and
    // lets Enter move on from it.
    auto field = [&](const char *name, const QString &caption, const QString &value) {
        auto *edit = new QLineEdit(value, this);
        edit->setObjectName(QLatin1String(name));
        form->addRow(caption, edit);
        enter->watch(edit);
        return edit;
    };
    DBEditZQH = field("DBEditZQH", QStringLiteral("总期号："), issue.ZQH);
    DBEditQH = field("DBEditQH", QStringLiteral("期："), issue.QH);
    DBEditJH = field("DBEditJH", QStringLiteral("卷："), issue.JH);
    DBEditCBSJ = field("DBEditCBSJ", QStringLiteral("出版时间："), issue.CBSJ);
    DBEditFBS = field("DBEditFBS", QStringLiteral("复本数："), issue.FBS);
    // Copies are limited to whole numbers from 1 to 99999 while typing.
    DBEditFBS->setValidator(new QIntValidator(1, 99999, DBEditFBS));
    DBEditDGDJ = field("DBEditDGDJ", QStringLiteral("单  价："), moneyText(issue.DGDJ));
    // Prices run from 0 to 1e9 with at most two decimals. The C locale fixes the decimal point as
    // '.', and standard notation refuses exponents.
    auto *money = new QDoubleValidator(0, 1e9, 2, DBEditDGDJ);
    money->setNotation(QDoubleValidator::StandardNotation);
    money->setLocale(QLocale::c());
    DBEditDGDJ->setValidator(money);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    Buttonyes = new QPushButton(QStringLiteral("确定(&Y)"), this);
    Buttonno = new QPushButton(QStringLiteral("取消"), this);
    Buttonyes->setAutoDefault(false);
    Buttonno->setAutoDefault(false);
    // Buttonyes goes to EnterMovesFocus through watchConfirm, while its own autoDefault stays off.
    enter->watchConfirm(Buttonyes);
    buttons->addWidget(Buttonyes);
    buttons->addWidget(Buttonno);
    layout->addLayout(buttons);
    onAction(Buttonyes, &QPushButton::clicked, this, &IssueCheckinDialog::accept);
    onAction(Buttonno, &QPushButton::clicked, this, &QDialog::reject);
    resize(280, 240);
}

void IssueCheckinDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus is set after the base show, so the first field is ready for typing when the dialog
    // appears.
    DBEditZQH->setFocus();
}

void IssueCheckinDialog::accept()
{
    // Starts from the record handed in, so FQSJH, DJSJH and any untouched values are kept.
    IssueRecord issue = m_issue;
    issue.ZQH = DBEditZQH->text();
    issue.QH = DBEditQH->text();
    issue.JH = DBEditJH->text();
    issue.CBSJ = DBEditCBSJ->text();
    issue.FBS = DBEditFBS->text();
    // Text that does not parse as money becomes 0 fen.
    issue.DGDJ = parseMoneyFen(DBEditDGDJ->text()).value_or(0);
    const IssueCheck check = CheckinService::checkIssue(issue);
    if (!check.ok()) {
        showMessage(this, check.message, MessageIcon::Information);
        (check.field == IssueField::IssueNumber ? DBEditQH : DBEditFBS)->setFocus();
        return;
    }
    // A failed check has already returned, so only a passing record is saved and the dialog
    // accepted.
    m_service.saveIssue(issue);
    QDialog::accept();
}

ReceivedIssuesDialog::ReceivedIssuesDialog(
    CheckinService &service, QSqlDatabase db, const QString &DJSJH, QWidget *parent)
    : QDialog(parent)
    , m_service(service)
    , m_db(db)
    , m_DJSJH(DJSJH)
    , m_issues(new QSqlQueryModel(this))
{
    setObjectName(QStringLiteral("Formqkdjzd"));
    setWindowTitle(QStringLiteral("期刊登记"));
    auto *layout = new QVBoxLayout(this);
    auto *tools = new QHBoxLayout;
    auto button = [&](const char *caption, QStyle::StandardPixmap pixmap, const char *name) {
        auto *b = new QToolButton(this);
        b->setText(QString::fromUtf8(caption));
        b->setIcon(style()->standardIcon(pixmap));
        b->setObjectName(QLatin1String(name));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumSize(50, 40);
        tools->addWidget(b);
        return b;
    };
    SpeedButtonadd = button("增加", QStyle::SP_FileIcon, "SpeedButtonadd");
    SpeedButtonedit = button("修改", QStyle::SP_FileDialogDetailedView, "SpeedButtonedit");
    SpeedButtondelet = button("删除", QStyle::SP_TrashIcon, "SpeedButtondelet");
    SpeedButtonClose = button("退出", QStyle::SP_DialogCloseButton, "SpeedButtonClose");
    tools->addStretch();
    layout->addLayout(tools);
    DBGrid1 = readOnlyGrid(this);
    DBGrid1->setModel(m_issues);
    layout->addWidget(DBGrid1, 1);

    onAction(SpeedButtonadd, &QToolButton::clicked, this, &ReceivedIssuesDialog::addIssue);
    onAction(SpeedButtonedit, &QToolButton::clicked, this, &ReceivedIssuesDialog::editIssue);
    onAction(SpeedButtondelet, &QToolButton::clicked, this, &ReceivedIssuesDialog::deleteIssue);
    // Closing accepts the dialog; all changes have already been written by then.
    onAction(SpeedButtonClose, &QToolButton::clicked, this, &QDialog::accept);
    const std::pair<Qt::Key, QToolButton *> keys[] = { { Qt::Key_Insert, SpeedButtonadd },
        { Qt::Key_Delete, SpeedButtondelet }, { Qt::Key_F12, SpeedButtonedit } };
    for (const auto &[key, target] : keys) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        // A shortcut clicks only an enabled button, so Delete and F12 do nothing while the list is
        // empty.
        onAction(shortcut, &QShortcut::activated, this, [b = target] {
            if (b->isEnabled())
                b->click();
        });
    }
    reload();
    showIssueColumns(DBGrid1);
    resize(560, 360);
}

QString ReceivedIssuesDialog::currentKey() const
{
    const QModelIndex index = DBGrid1->currentIndex();
    // Returns an empty string when no row is current.
    return index.isValid() ? m_issues->record(index.row()).value(QStringLiteral("FQSJH")).toString()
                           : QString();
}

void ReceivedIssuesDialog::reload(const QString &goTo)
{
    loadIssues(m_db, m_DJSJH, m_issues);
    // Defaults to the last row; a row whose FQSJH matches goTo overrides it. For example, with
    // three rows and no match the result is row 2; with no rows it is -1 and nothing is selected.
    int row = m_issues->rowCount() - 1;
    for (int r = 0; r < m_issues->rowCount(); ++r)
        if (m_issues->record(r).value(QStringLiteral("FQSJH")).toString() == goTo)
            row = r;
    if (row >= 0)
        DBGrid1->selectRow(row);
    const bool any = m_issues->rowCount() > 0;
    // Edit and delete are enabled only while there is at least one issue.
    SpeedButtonedit->setEnabled(any);
    SpeedButtondelet->setEnabled(any);
}

void ReceivedIssuesDialog::addIssue()
{
    const IssueRecord issue = m_service.newIssue(m_DJSJH);
    IssueCheckinDialog dialog(m_service, issue, this);
    Interaction::current().exec(dialog);
    // Reselects the new issue by its key; if the dialog was cancelled, no row has that key and the
    // last row is selected.
    reload(issue.FQSJH);
}

void ReceivedIssuesDialog::editIssue()
{
    const QString key = currentKey();
    if (key.isEmpty())
        return;
    // The issue is read fresh from the database, not taken from the grid row.
    IssueCheckinDialog dialog(m_service, m_service.issue(key), this);
    Interaction::current().exec(dialog);
    reload(key);
}

void ReceivedIssuesDialog::deleteIssue()
{
    const QModelIndex index = DBGrid1->currentIndex();
    if (!index.isValid())
        return;
    const QSqlRecord issue = m_issues->record(index.row());
    // Asks about the issue by its QH before deleting it by its FQSJH.
    if (!askYesNo(this, issueDeleteQuestion(issue.value(QStringLiteral("QH")).toString())))
        return;
    m_service.deleteIssue(issue.value(QStringLiteral("FQSJH")).toString());
    // Reloading with no key selects the last remaining row.
    reload();
}

} // namespace lectora::periodicals
