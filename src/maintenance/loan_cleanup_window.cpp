/*
 * Shows a date picker, a read-only log and a start button. clean() asks the operator to confirm,
 * deletes the returned loans up to the picked date and appends a success line to the log.
 */
#include "maintenance/loan_cleanup_window.h"

#include "maintenance/loan_cleanup.h"
#include "platform/interaction.h"
#include "platform/money_dates.h"
#include "shell/app_state.h"
#include "shell/date_picker.h"
#include "shell/guarded_action.h"
#include "shell/tool_panel.h"
#include "shell/wait_box.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

#include <memory>

namespace lectora {

namespace {
constexpr int kLoanCleanupHelpContext = 95118;
}

LoanCleanupWindow::LoanCleanupWindow(const AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsglsjql"), QStringLiteral("数据清理"), parent)
    , m_state(state)
    , m_db(std::move(db))
{
    setHelpContext(kLoanCleanupHelpContext);
    ToolPanel *tools = toolPanel();
    tools->letTabReachButtons();
    SpeedButtonqc = tools->addCommand(
        QStringLiteral("开始"), QStringLiteral("SpeedButtonqc"), this, [this] { clean(); },
        QIcon::fromTheme(QStringLiteral("edit-clear")));
    const HelpAndClose helpAndClose = addHelpAndCloseCommands();
    SpeedButtonHelp = helpAndClose.help;
    SpeedButtonClose = helpAndClose.close;
    tools->LayoutToolPanel();

    // Starts at a fixed default date; the operator picks the actual cutoff.
    DateTimePicker1 = new DatePicker(QDate(1999, 10, 10), this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setDisplayFormat(kDateFormat);
    DateTimePicker1->setCalendarPopup(true);
    auto *line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("清除"), this));
    line->addWidget(DateTimePicker1);
    line->addWidget(new QLabel(QStringLiteral("以前的图书流通数据"), this));
    line->addStretch();
    body()->addLayout(line);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    body()->addWidget(Memo1, 1);

    resize(420, 300);
}

void LoanCleanupWindow::clean()
{
    // The same date goes into both the question and the delete, so the operator confirms exactly
    // the cutoff that is used.
    const QDate upTo = committedDate(DateTimePicker1);
    // Any answer but Yes leaves the loans untouched.
    if (Interaction::current().message(this, QStringLiteral("Vantry科技"),
            maintenance::loanCleanupQuestion(upTo), MessageIcon::Question,
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    std::unique_ptr<WaitBox> wait(
        ShowWaitBox({}, QStringLiteral("正在进行清除,请稍侯..."), m_state.PubDir));
    // The returned count is dropped, so the log only says the cleanup succeeded; if the delete
    // throws, the success line is never appended.
    maintenance::deleteReturnedLoans(m_db, upTo);
    wait.reset();
    Memo1->appendPlainText(QStringLiteral("清理成功！"));
}

} // namespace lectora
