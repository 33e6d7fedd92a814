/*
 * Builds the two windows that bring an old library's data into the current one, plus the folder
 * picker the V3.0 window browses with. Each window's convert checks the folders and fills a
 * ConversionSettings. Its callbacks send log lines, questions, ticks and the cancel poll through
 * one ConversionWait box. The window then runs the matching conversion object and reports the
 * tables or rows it refused. The V1.0 window may first run the old program's converter and treats
 * it as done once a "TRELSOFT" folder appears in the source folder. Folders and the barcode and
 * card number lengths come from the shared AppState.
 */
#include "maintenance/old_version_window.h"

#include "maintenance/old_version_conversion.h"
#include "platform/database_error.h"
#include "platform/interaction.h"
#include "platform/qt_chinese.h"
#include "platform/table_password.h"
#include "shell/app_state.h"
#include "shell/guarded_action.h"
#include "shell/tool_panel.h"
#include "shell/wait_box.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QThread>
#include <QToolButton>
#include <QTreeView>

namespace lectora {

namespace {

// Help contexts given to setHelpContext by the V3.0 and V1.0 windows.
constexpr int kHelpContext3 = 95014;
constexpr int kHelpContext1 = 95010;

// Trims the folder and ends it with "/", so " D:/old " becomes "D:/old/". An empty text stays
// empty, so the callers' isEmpty checks still catch a blank field.
QString withSlash(QString folder)
{
    folder = folder.trimmed();
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The tool bar of the conversion windows: "转换", "帮助" and "退出".
template <typename Window>
void addConversionTools(Window *window, QToolButton **convert, void (Window::*convertClick)(),
    QToolButton **help, QToolButton **close, const QString &convertName)
{
    ToolPanel *tools = window->toolPanel();
    tools->letTabReachButtons();
    *convert = tools->addCommand(QStringLiteral("转换"), convertName, window, convertClick,
        QIcon::fromTheme(QStringLiteral("document-import")));
    const FeatureWindow::HelpAndClose helpAndClose = window->addHelpAndCloseCommands();
    *help = helpAndClose.help;
    *close = helpAndClose.close;
    tools->LayoutToolPanel();
}

// The read-only "目标库目录" with the data folder, and "源库目录" with its "..." button, in
// a grid added to the window's body.
QGridLayout *addFolderFields(FeatureWindow *window, const AppState &state, QLineEdit **target,
    QLineEdit **source, QPushButton **browse)
{
    *target = new QLineEdit(state.DataDir, window);
    (*target)->setObjectName(QStringLiteral("Edittarget"));
    (*target)->setReadOnly(true);
    // An older installation kept its data beside its program; the operator picks it.
    *source = new QLineEdit(QDir::homePath() + QLatin1Char('/'), window);
    (*source)->setObjectName(QStringLiteral("Editsource"));
    *browse = new QPushButton(QStringLiteral("..."), window);
    (*browse)->setObjectName(QStringLiteral("ButtonBrowse"));
    (*browse)->setFixedWidth(32);
    // Row 0 holds the target field across columns 1 and 2, and row 1 holds the source field and
    // its button. Column 3 stays free for the animation the V3.0 window adds beside both rows.
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("目标库目录"), window), 0, 0);
    grid->addWidget(*target, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("源库目录"), window), 1, 0);
    grid->addWidget(*source, 1, 1);
    grid->addWidget(*browse, 1, 2);
    window->body()->addLayout(grid);
    // The target field is read-only, so Enter there only moves the focus on.
    onAction(*target, &QLineEdit::returnPressed, window,
        [edit = *target] { edit->nextInFocusChain()->setFocus(); });
    return grid;
}

// How many rows the keys or barcodes refused, and the first ten of them from the log.
QString refusedRowsText(int refused, const QStringList &log)
{
    // The count comes from the conversion and the lines from the log. For example, 25 refused rows
    // give the count 25 and at most ten of the log lines containing "未能写入".
    return QStringLiteral("有%1行数据未能转换（关键字或条形码重复）：\n").arg(refused)
        + log.filter(QStringLiteral("未能写入")).mid(0, 10).join(QLatin1Char('\n'));
}

// The wait box of a conversion, with its "取消". The work lets events through at most
// every few hundredths of a second: often enough to stay alive, rarely enough to cost
// nothing on a large table.
class ConversionWait
{
public:
    // The timer starts here, so ticks in the first 40 ms let no events through.
    explicit ConversionWait(const QString &pubDir)
        : m_box(ShowWaitBox(
            QStringLiteral("FINDCOMPUTER"), QStringLiteral("正在转换数据，请稍候..."), pubDir))
    {
        m_box->allowCancel();
        m_sinceEvents.start();
    }

    void tick()
    {
        // With a tick after every row, say one per millisecond, events are processed about once
        // every 40 rows.
        if (m_sinceEvents.elapsed() < 40)
            return;
        QCoreApplication::processEvents();
        m_sinceEvents.restart();
    }
    bool cancelled() const { return m_box->cancelled(); }

    // Runs `ask` with the box out of the way of the question.
    template <typename Ask> auto asking(Ask &&ask)
    {
        // Again's destructor shows the box again, and it also runs when `ask` throws, e.g. a
        // cancellation or a library error passing through a callback. The result of ask() is taken
        // before that.
        m_box->hide();
        struct Again
        {
            WaitBox *box;
            ~Again() { box->show(); }
        } again { m_box.get() };
        return ask();
    }

private:
    std::unique_ptr<WaitBox> m_box;
    QElapsedTimer m_sinceEvents;
};

// Asks for the old library's table password.
QString askOldTablePassword(QWidget *parent)
{
    // Rejecting the dialog returns an empty text, the "or empty" answer askOldPassword may give.
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("OldTablePassword"));
    dialog.setWindowTitle(kMessageTitle);
    dialog.setLabelText(
        QStringLiteral("旧系统的数据表有密码保护，与本系统的表密码不同。请输入旧系统的表密码："));
    dialog.setTextEchoMode(QLineEdit::Password);
    return Interaction::current().exec(dialog) == QDialog::Accepted ? dialog.textValue()
                                                                    : QString();
}

} // namespace

OldLibraryFolderDialog::OldLibraryFolderDialog(const QString &folder, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Formtsgsjzh30231dlg"));
    setWindowTitle(QStringLiteral("请选择数据源路径"));
    m_model = new QFileSystemModel(this);
    // Lists only folders and drives, without "." and "..". The columns past the name are hidden
    // below.
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setRootPath(QDir::rootPath());
    DirectoryListBox1 = new QTreeView(this);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setModel(m_model);
    for (int column = 1; column < m_model->columnCount(); ++column)
        DirectoryListBox1->hideColumn(column);
    DirectoryListBox1->header()->hide();
    // The folder without its last character (its trailing separator), else the root.
    QString start = folder;
    // Expects the trailing separator withSlash adds, so "D:/old/" opens on "D:/old". A lone "/"
    // chops to empty and falls back to the root.
    start.chop(1);
    if (start.isEmpty() || !QDir(start).exists())
        start = QDir::rootPath();
    const QModelIndex at = m_model->index(start);
    DirectoryListBox1->setCurrentIndex(at);
    DirectoryListBox1->scrollTo(at);
    BitBtnOk = new QPushButton(QStringLiteral("确定"), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnCancel = new QPushButton(QStringLiteral("取消"), this);
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnOk);
    buttons->addWidget(BitBtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DirectoryListBox1, 1);
    layout->addLayout(buttons);
    onAction(BitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
    onAction(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(360, 400);
}

QString OldLibraryFolderDialog::folder() const
{
    // The model's path of the selected row with "/" added; a root "/" already ends so and stays as
    // it is.
    return withSlash(m_model->filePath(DirectoryListBox1->currentIndex()));
}

Version3ConversionWindow::Version3ConversionWindow(
    AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(
        QStringLiteral("FormtsgSJZH30231"), QStringLiteral("旧系统（V3.0）数据转换"), parent)
    , m_state(state)
    , m_db(std::move(db))
{
    setHelpContext(kHelpContext3);
    addConversionTools(this, &SpeedButtoncnvt, &Version3ConversionWindow::convert, &SpeedButtonHelp,
        &SpeedButtonClose, QStringLiteral("SpeedButtoncnvt"));

    // The grid is kept so the animation can go in column 3, across both folder rows.
    QGridLayout *grid = addFolderFields(this, m_state, &Edittarget, &Editsource, &ButtonBrowse);
    Animate1 = new WaitAnimation(this);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    Animate1->setBuiltIn(WaitAnimationKind::FindComputer);
    Animate1->setFixedSize(80, 60);
    Animate1->hide();
    grid->addWidget(Animate1, 0, 3, 2, 1);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    body()->addWidget(Memo1, 1);

    onAction(ButtonBrowse, &QPushButton::clicked, this, [this] { browse(); });
    resize(560, 420);
}

void Version3ConversionWindow::addLine(const QString &text)
{
    Memo1->appendPlainText(text);
    // Only events other than user input are processed, so each log line shows during the run while
    // the window takes no clicks or keys from this call.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void Version3ConversionWindow::browse()
{
    OldLibraryFolderDialog dialog(withSlash(Editsource->text()), this);
    if (Interaction::current().exec(dialog) == QDialog::Accepted)
        Editsource->setText(dialog.folder());
}

void Version3ConversionWindow::convert()
{
    const QString source = withSlash(Editsource->text());
    // Both folders are checked before the animation and the wait box appear, so a bad folder stops
    // with only the error message.
    if (source.isEmpty() || !QDir(source).exists()) {
        showMessage(this, QStringLiteral("源库目录不存在!  "), MessageIcon::Error);
        return;
    }
    if (!QDir(m_state.DataDir).exists()) {
        showMessage(this, QStringLiteral("目标库目录不存在!  "), MessageIcon::Error);
        return;
    }
    Animate1->show();
    Memo1->clear();
    // The box lives to the end of convert so the refused-tables message below can go through it.
    // It is declared before the conversion, whose callbacks hold it by reference, so the
    // conversion is destroyed first.
    ConversionWait wait(m_state.PubDir);
    maintenance::ConversionSettings settings;
    settings.barcodeLength = m_state.BarcodeLength;
    settings.cardNoLength = m_state.CardNoLength;
    // The installation's table password is read from the public folder; an old table that refuses
    // it leads to askOldPassword.
    settings.tablePassword = readTablePassword(m_state.PubDir);
    settings.safetyCopy = m_state.DataDir + QStringLiteral("tsg.sqlite.before-conversion");
    settings.workFolder = m_state.TempDir;
    settings.log = [this](const QString &text) { addLine(text); };
    // While each question is open the wait box is hidden. The answer decides whether rows go into
    // a table that already holds some.
    settings.appendToFilled = [this, &wait](const QString &caption, qint64 rows) {
        return wait.asking([&] {
            return askYesNo(this,
                QStringLiteral("“%1”已有%2条记录，是否把旧系统的数据追加进去？")
                    .arg(caption)
                    .arg(rows));
        });
    };
    settings.askOldPassword
        = [this, &wait] { return wait.asking([this] { return askOldTablePassword(this); }); };
    // Notices show without an icon and, like the questions, with the box hidden.
    settings.notice = [this, &wait](const QString &text) {
        wait.asking([&] { showMessage(this, text, MessageIcon::None); });
    };
    // Both are polled after every row. tick lets events through at most every 40 ms, and cancelled
    // reads the box's "取消".
    settings.tick = [&wait] { wait.tick(); };
    settings.cancelled = [&wait] { return wait.cancelled(); };
    maintenance::Version3Conversion conversion(m_db, settings);
    // A failure of the library is told by the guard, after the wait box is gone.
    bool finished = false;
    {
        // The inner block hides the animation whether run returns or throws. A thrown error goes
        // on to the caller, and the wait box is destroyed on the way out.
        const auto hideAnimation = qScopeGuard([this] { Animate1->hide(); });
        finished = conversion.run(source);
    }
    if (!finished)
        return; // the log says what happened; the library is as it was
    // A table left out is told before the window goes, so a run that converted nothing
    // does not pass for a success.
    const QStringList refused = conversion.refusedTables();
    if (!refused.isEmpty())
        wait.asking([&] {
            showMessage(this,
                QStringLiteral("以下数据表没有转换：\n") + refused.join(QLatin1Char('\n')),
                MessageIcon::Warning);
        });
    // The log stays on screen when rows were refused.
    if (conversion.refusedRows() == 0)
        closeWindow();
}

Version1ConversionWindow::Version1ConversionWindow(
    AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(QStringLiteral("FormtsgSJZH"), QStringLiteral("旧系统（V1.0）数据转换"), parent)
    , m_state(state)
    , m_db(std::move(db))
{
    setHelpContext(kHelpContext1);
    setLogsActivity(false);
    addConversionTools(this, &SpeedButton2, &Version1ConversionWindow::convert, &SpeedButtonHelp,
        &SpeedButtonClose, QStringLiteral("SpeedButton2"));
    addFolderFields(this, m_state, &Edittarget, &Editsource, &ButtonBrowse);
    LabelStatus = new QLabel(this);
    LabelStatus->setObjectName(QStringLiteral("LabelStatus"));
    body()->addWidget(LabelStatus);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // The bar does not measure progress: step() moves it one unit per row and wraps past 1000.
    ProgressBar1->setRange(0, 1000);
    ProgressBar1->setValue(0);
    ButtonCancelWait = new QPushButton(QStringLiteral("取消"), this);
    ButtonCancelWait->setObjectName(QStringLiteral("ButtonCancelWait"));
    // Shown only while runConverter waits for the converter.
    ButtonCancelWait->hide();
    auto *progressRow = new QHBoxLayout;
    progressRow->addWidget(ProgressBar1, 1);
    progressRow->addWidget(ButtonCancelWait);
    body()->addLayout(progressRow);
    body()->addStretch();

    onAction(ButtonBrowse, &QPushButton::clicked, this, [this] { browse(); });
    // Only sets the flag; runConverter's loop reads it between its waits.
    onAction(ButtonCancelWait, &QPushButton::clicked, this, [this] { m_cancelled = true; });
    resize(520, 220);
}

void Version1ConversionWindow::browse()
{
    // Opens on the source field's current text and lists folders only.
    QFileDialog dialog(this, QStringLiteral("源库目录"), Editsource->text());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    makeFileListingChinese(dialog);
    if (Interaction::current().exec(dialog) != QDialog::Accepted)
        return;
    const QStringList chosen = dialog.selectedFiles();
    // A cancelled or blank choice leaves the field as it was.
    if (!chosen.isEmpty() && !chosen.constFirst().isEmpty())
        Editsource->setText(withSlash(chosen.constFirst()));
}

void Version1ConversionWindow::step()
{
    // Counts 0, 1, … 1000 and then back to 0: at 1000 the next step resets rather than going to
    // 1001.
    ProgressBar1->setValue(ProgressBar1->value() >= 1000 ? 0 : ProgressBar1->value() + 1);
}

bool Version1ConversionWindow::runConverter(const QString &program, const QString &source)
{
    // The folder and the work folder go to the program as arguments, never through a shell.
    QProcess converter;
    converter.setProgram(program);
    converter.setArguments({ QStringLiteral("-t"), source, m_state.TempDir });
    converter.start();
    // A converter that has not started within 10 seconds counts as not finished, and the cancel
    // button is never shown.
    if (!converter.waitForStarted(10000))
        return false;
    // Reset before the button appears, so a click from an earlier run does not cancel this one.
    m_cancelled = false;
    ButtonCancelWait->show();
    QElapsedTimer waited;
    waited.start();
    // The converter's sign of success is this folder in the source. convert() removes any left
    // from an earlier run first, else the loop would end at once.
    const QString done = source + QStringLiteral("TRELSOFT");
    bool finished = false;
    // Ends on cancel, after kConverterWaitMs (ten minutes), or when the folder appears. Each round
    // handles events for up to 100 ms and then sleeps 50 ms.
    while (!m_cancelled && waited.elapsed() < kConverterWaitMs) {
        if (QDir(done).exists()) {
            finished = true;
            break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        QThread::msleep(50);
    }
    ButtonCancelWait->hide();
    if (converter.state() != QProcess::NotRunning) {
        // Done with its folder, it is given a moment to end; else it is stopped.
        if (!finished || !converter.waitForFinished(5000))
            converter.kill();
        // Waits again after a kill, so the stopped process is waited for before converter goes out
        // of scope.
        converter.waitForFinished(5000);
    }
    // A converter that made its folder counts as finished even when it had to be stopped
    // afterwards.
    return finished;
}

void Version1ConversionWindow::convert()
{
    // Nothing is checked or changed before the operator confirms.
    if (!askYesNo(this, QStringLiteral("是否要进行数据转换，转换前请备份数据")))
        return;
    const QString source = withSlash(Editsource->text());
    if (source.isEmpty() || !QDir(source).exists()) {
        showMessage(this, QStringLiteral("源库目录不正确！"), MessageIcon::Information);
        return;
    }
    LabelStatus->setText(QStringLiteral("正在进行图书馆数据转换，请稍候..."));
    ProgressBar1->setValue(0);
    // Removes a marker folder left by an earlier run, so runConverter waits for a new one.
    QDir(source + QStringLiteral("TRELSOFT")).removeRecursively();

    // Empty when the converter did not finish; the operator has already been told.
    const QString tables = oldTablesFolder(source);
    if (tables.isEmpty())
        return;

    // The wait box appears only after the converter step, whose own wait uses the cancel button
    // beside the bar.
    ConversionWait wait(m_state.PubDir);
    maintenance::ConversionSettings settings;
    settings.barcodeLength = m_state.BarcodeLength;
    settings.cardNoLength = m_state.CardNoLength;
    settings.safetyCopy = m_state.DataDir + QStringLiteral("tsg.sqlite.before-conversion");
    // Log lines are not shown on screen. They are gathered for the refused-rows message at the
    // end.
    QStringList refusals;
    settings.log = [&refusals](const QString &text) { refusals << text; };
    settings.notice = [this, &wait](const QString &text) {
        wait.asking([&] { showMessage(this, text, MessageIcon::Information); });
    };
    // Each row advances the bar one step and may let events through.
    settings.tick = [this, &wait] {
        step();
        wait.tick();
    };
    settings.cancelled = [&wait] { return wait.cancelled(); };
    maintenance::Version1Conversion conversion(m_db, settings);
    // Each status text resets the bar to 0 and repaints without taking user input. The text
    // "图书馆数据转换完毕" also shows a message with the wait box hidden.
    conversion.setStatus([this, &wait](const QString &text) {
        LabelStatus->setText(text);
        ProgressBar1->setValue(0);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (text == QStringLiteral("图书馆数据转换完毕"))
            wait.asking([this] {
                showMessage(this, QStringLiteral("图书馆数据转换完毕,开始整理数据！"),
                    MessageIcon::Information);
            });
    });
    // A failure of the library is told by the guard, after the wait box is gone; the
    // unpacked old files go either way.
    bool converted = false;
    {
        // Also runs when run throws, since the guard is destroyed during unwinding; the bar goes
        // back to 0 too.
        const auto cleanUp = qScopeGuard([&] {
            QDir(source + QStringLiteral("TRELSOFT")).removeRecursively();
            ProgressBar1->setValue(0);
        });
        converted = conversion.run(tables);
    }
    // False for a cancelled run or a folder without "zwtsgc.dbf"; for the latter the conversion
    // has already given its notice.
    if (!converted)
        return;
    // The message gives the full count but lists at most ten of the refused rows.
    if (conversion.refusedRows() > 0)
        wait.asking([&] {
            showMessage(this, refusedRowsText(conversion.refusedRows(), refusals),
                MessageIcon::Information);
        });
}

// With the old program's converter the tables come from the work folder; without it,
// from the source folder itself. Empty, the operator told, when the converter did not
// finish.
QString Version1ConversionWindow::oldTablesFolder(const QString &source)
{
    // Without the converter the source folder itself is returned, ending in "/".
    QString tables = source;
    const QString converter = m_state.RootDir + QStringLiteral("BIN/ZHSJ.EXE");
    // Only an executable file in the installation's "BIN" folder is run.
    if (QFileInfo(converter).isExecutable()) {
        if (!runConverter(converter, source)) {
            LabelStatus->setText(QStringLiteral("Fox转化程序没有完成转换"));
            showMessage(this, QStringLiteral("Fox转化程序没有完成转换!"), MessageIcon::Information);
            return {};
        }
        // The converter writes the tables into the work folder, which gets a trailing slash here.
        tables = withSlash(m_state.TempDir);
    }
    const QString second = m_state.RootDir + QStringLiteral("BIN/SJZH.EXE");
    // When a second program is executable, two files and the marker folder are removed from the
    // source, and the program is started detached with the same arguments. It is not waited for,
    // and the folder returned does not depend on it.
    if (QFileInfo(second).isExecutable()) {
        QFile::remove(source + QStringLiteral("lt_cssztem.dbf"));
        QFile::remove(source + QStringLiteral("lt_cssztem1.dbf"));
        QDir(source + QStringLiteral("TRELSOFT")).removeRecursively();
        QProcess::startDetached(second, { QStringLiteral("-t"), source, m_state.TempDir });
    }
    return tables;
}

} // namespace lectora
