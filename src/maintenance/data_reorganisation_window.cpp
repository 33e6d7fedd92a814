#include "maintenance/data_reorganisation_window.h"

#include "maintenance/data_reorganisation.h"
#include "platform/database_connection.h"
#include "platform/database_error.h"
#include "platform/interaction.h"
#include "platform/own_connection.h"
#include "shell/guarded_action.h"
#include "shell/tool_panel.h"
#include "shell/wait_box.h"

#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

namespace lectora {

namespace {
constexpr int kDataReorganisationHelpContext = 95008;
}

DataReorganisationWindow::DataReorganisationWindow(QSqlDatabase db, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgbwh"), QStringLiteral("整理数据"), parent)
    , m_db(std::move(db))
{
    setHelpContext(kDataReorganisationHelpContext);
    toolPanel()->hide();

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Animate1 = new WaitAnimation(this);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    Animate1->setBuiltIn(WaitAnimationKind::FindComputer);
    Animate1->setFixedSize(80, 60);
    Animate1->hide();

    BitBtnOk = new QPushButton(QStringLiteral("确定"), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnClose = new QPushButton(QStringLiteral("关闭"), this);
    BitBtnClose->setObjectName(QStringLiteral("BitBtnClose"));
    BitBtnHelp = new QPushButton(QStringLiteral("帮助"), this);
    BitBtnHelp->setObjectName(QStringLiteral("BitBtnHelp"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Animate1);
    buttons->addStretch();
    buttons->addWidget(BitBtnOk);
    buttons->addWidget(BitBtnClose);
    buttons->addWidget(BitBtnHelp);
    body()->addWidget(Memo1, 1);
    body()->addLayout(buttons);

    onAction(BitBtnOk, &QPushButton::clicked, this, &DataReorganisationWindow::reorganise);
    onAction(BitBtnClose, &QPushButton::clicked, this, [this] { closeWindow(); });
    onAction(BitBtnHelp, &QPushButton::clicked, this, [this] { showHelp(); });
    resize(460, 360);
}

void DataReorganisationWindow::reorganise()
{
    BitBtnOk->setEnabled(false);
    Animate1->show();
    const auto showLog = [this](const QStringList &log) {
        Memo1->setPlainText(log.join(QLatin1Char('\n')));
        Memo1->verticalScrollBar()->setValue(Memo1->verticalScrollBar()->maximum());
    };
    // The tables are rebuilt on a connection and a thread of their own: one step of the
    // engine (committing, dropping or indexing a large table) can take seconds, and the
    // window, its log and its animation go on moving meanwhile (no other box: the window
    // has its own).
    bool ok = false;
    int rebuilt = 0;
    QStringList finalLog;
    try {
        runOnOwnConnection(m_db, {}, [&](QSqlDatabase db) {
            maintenance::DataReorganisation reorganisation(db);
            reorganisation.setLogChanged([this, showLog](const QStringList &log) {
                QMetaObject::invokeMethod(this, [showLog, log] { showLog(log); });
            });
            ok = reorganisation.run();
            rebuilt = reorganisation.rebuiltTables();
            finalLog = reorganisation.log();
        });
    } catch (const DbError &error) {
        // The library file could not be opened again.
        finalLog = { maintenance::DataReorganisation::frameLine(QStringLiteral("正在整理")),
            QStringLiteral("  ") + databaseFileMessage(m_db.databaseName(), error),
            maintenance::DataReorganisation::frameLine(QStringLiteral("整理完毕")) };
    }
    showLog(finalLog);
    Animate1->hide();
    BitBtnOk->setEnabled(true);
    BitBtnClose->setFocus();
    if (!ok)
        return;
    // The window goes away on success: without a word the operator could not tell a
    // finished run from one that never started.
    showMessage(this, QStringLiteral("整理数据成功结束！共整理了%1个数据表。").arg(rebuilt),
        MessageIcon::Information);
    closeWindow();
}

} // namespace lectora
