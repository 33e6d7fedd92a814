/*
 * Builds the general data exchange window around a folder field, a file type choice, a wait
 * animation and a read-only log. Both commands go through runExchange. It checks the folder and
 * clears the log, then shows the animation. It wires a fresh DataExchange's log and questions to
 * this window, runs the chosen work, and finally reports the files that were refused whole. The
 * exchange runs in the GUI thread; each log line pumps pending non-input events so the log and
 * animation update between tables.
 */
#include "maintenance/data_exchange_window.h"

#include "maintenance/data_exchange.h"
#include "platform/interaction.h"
#include "platform/qt_chinese.h"
#include "shell/guarded_action.h"
#include "shell/tool_panel.h"
#include "shell/wait_box.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QToolButton>

namespace lectora {

namespace {
constexpr int kDataExchangeHelpContext = 95012;
}

DataExchangeWindow::DataExchangeWindow(QSqlDatabase db, QWidget *parent)
    : FeatureWindow(QStringLiteral("FormTsgDataIO"), QStringLiteral("图书馆通用数据转换"), parent)
    , m_db(std::move(db))
{
    setHelpContext(kDataExchangeHelpContext);
    setLogsActivity(false);
    ToolPanel *tools = toolPanel();
    SpeedButtonzh = tools->addCommand(
        QStringLiteral("转换"), QStringLiteral("SpeedButtonzh"), this, [this] { convert(); },
        QIcon::fromTheme(QStringLiteral("document-import")));
    SpeedButtonText = tools->addCommand(
        QStringLiteral("文本模板"), QStringLiteral("SpeedButtonText"), this,
        [this] { exportText(); }, QIcon::fromTheme(QStringLiteral("document-export")));
    const HelpAndClose helpAndClose = addHelpAndCloseCommands();
    SpeedButtonHelp = helpAndClose.help;
    SpeedButtonClose = helpAndClose.close;
    // No key of the window runs its commands: Tab reaches them.
    tools->letTabReachButtons();
    // Laid out only after all four commands are added.
    tools->LayoutToolPanel();

    // The operator's own folder is a safe place to start; he picks the exchange folder.
    Editml = new QLineEdit(QDir::homePath() + QLatin1Char('/'), this);
    Editml->setObjectName(QStringLiteral("Editml"));
    ButtonBrowse = new QPushButton(QStringLiteral("..."), this);
    ButtonBrowse->setObjectName(QStringLiteral("ButtonBrowse"));
    ButtonBrowse->setFixedWidth(32);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("源库目录"), this));
    folderRow->addWidget(Editml, 1);
    folderRow->addWidget(ButtonBrowse);
    body()->addLayout(folderRow);

    auto *types = new QGroupBox(QStringLiteral("文件类型"), this);
    auto *typeRow = new QHBoxLayout(types);
    RadioText = new QRadioButton(QStringLiteral("文本文件"), types);
    RadioFox = new QRadioButton(QStringLiteral("Foxpro文件"), types);
    RadioDbase = new QRadioButton(QStringLiteral("DBase文件"), types);
    // Text files are the default choice; convert() reads only this button.
    RadioText->setChecked(true);
    typeRow->addWidget(RadioText);
    typeRow->addWidget(RadioFox);
    typeRow->addWidget(RadioDbase);
    typeRow->addStretch();
    Animate1 = new WaitAnimation(this);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    Animate1->setBuiltIn(WaitAnimationKind::FindComputer);
    Animate1->setFixedSize(80, 60);
    // Hidden until runExchange shows it for a run.
    Animate1->hide();
    auto *typeLine = new QHBoxLayout;
    typeLine->addWidget(types, 1);
    typeLine->addWidget(Animate1);
    body()->addLayout(typeLine);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    body()->addWidget(Memo1, 1);

    onAction(ButtonBrowse, &QPushButton::clicked, this, [this] { browse(); });
    resize(520, 400);
    // The folder is what the operator types first: the window opens with its keys there.
    Editml->setFocus();
}

QString DataExchangeWindow::folder() const
{
    // Trimmed, then given a trailing "/" unless empty: "  /data/lib " becomes "/data/lib/", while
    // an empty field stays empty so folderExists() refuses it.
    QString text = Editml->text().trimmed();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    return text;
}

bool DataExchangeWindow::folderExists()
{
    const QString path = folder();
    if (!path.isEmpty() && QDir(path).exists())
        return true;
    Interaction::current().message(this, QStringLiteral("Vantry软件"),
        QStringLiteral("文件目录") + path + QStringLiteral("不存在！"), MessageIcon::None,
        QMessageBox::Ok, QMessageBox::Ok);
    // Focus goes back to the field so the operator can correct the path at once.
    Editml->setFocus();
    return false;
}

void DataExchangeWindow::addLine(const QString &text)
{
    Memo1->appendPlainText(text);
    // The work runs in the one thread; the log and the animation move between tables.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void DataExchangeWindow::browse()
{
    QFileDialog dialog(this, QStringLiteral("选择原文件目录"), folder());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    makeFileListingChinese(dialog);
    if (Interaction::current().exec(dialog) != QDialog::Accepted)
        return;
    // value(0) yields an empty string when nothing was selected, which leaves the field as it was.
    const QString chosen = dialog.selectedFiles().value(0);
    if (!chosen.isEmpty())
        Editml->setText(chosen.endsWith(QLatin1Char('/')) ? chosen : chosen + QLatin1Char('/'));
}

void DataExchangeWindow::runExchange(const std::function<void(maintenance::DataExchange &)> &work)
{
    if (!folderExists())
        return;
    Memo1->clear();
    Animate1->show();
    // Hides the animation however the work ends, also when a DbError from the exchange leaves this
    // method.
    const auto stopAnimation = qScopeGuard([this] { Animate1->hide(); });
    // A new exchange each run, so its log and list of refused files start empty.
    maintenance::DataExchange exchange(m_db);
    exchange.setLogLine([this](const QString &text) { addLine(text); });
    exchange.setConfirmEmptying([this](const QString &caption, const QStringList &fields) {
        // The fields are joined with "、" into one question; a "no" leaves that table as it was.
        return askYesNo(this,
            QStringLiteral("“%1”的%2字段中有数据，文本文件中没有这些字段，转换后将被清空。"
                           "是否仍然转换这个表？")
                .arg(caption, fields.join(QStringLiteral("、"))));
    });
    exchange.setConfirm([this](const QString &question) { return askYesNo(this, question); });
    // Parent of the question about a file's encoding.
    exchange.setDialogParent(this);
    work(exchange);
    // A file refused whole is told in a box as well, with the reason its log line gives.
    if (!exchange.refusedFiles().isEmpty())
        showMessage(this,
            QStringLiteral("以下文件未转换：\n") + exchange.refusedFiles().join(QLatin1Char('\n')),
            MessageIcon::Warning);
}

void DataExchangeWindow::exportText()
{
    runExchange([this](maintenance::DataExchange &exchange) { exchange.exportText(folder()); });
}

void DataExchangeWindow::convert()
{
    runExchange([this](maintenance::DataExchange &exchange) {
        // Only the text button picks importText; the Foxpro and DBase buttons both read dBASE
        // files.
        if (RadioText->isChecked())
            exchange.importText(folder());
        else
            exchange.importDbase(folder());
    });
}

} // namespace lectora
