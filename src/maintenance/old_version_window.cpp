#include "maintenance/old_version_window.h"

#include "maintenance/old_version_conversion.h"
#include "platform/engine_guard.h"
#include "platform/interaction.h"
#include "platform/table_password.h"
#include "shell/app_state.h"
#include "shell/tool_panel.h"
#include "shell/wait_box.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

namespace lectora {

namespace {

constexpr int kHelpContext3 = 95014;

QString withSlash(QString folder)
{
    folder = folder.trimmed();
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The tool bar of the conversion windows: "转换", "帮助" and "退出".
void addConversionTools(FeatureWindow *window, QToolButton **convert, QToolButton **help,
    QToolButton **close, const QString &convertName)
{
    ToolPanel *tools = window->toolPanel();
    *convert = tools->addButton(
        QStringLiteral("转换"), QIcon::fromTheme(QStringLiteral("document-import")), convertName);
    *help = tools->addButton(QStringLiteral("帮助"),
        QIcon::fromTheme(QStringLiteral("help-contents")), QStringLiteral("SpeedButtonHelp"));
    *close = tools->addButton(QStringLiteral("退出"),
        QIcon::fromTheme(QStringLiteral("application-exit")), QStringLiteral("SpeedButtonClose"));
    tools->LayoutToolPanel();
}

} // namespace

TFormtsgsjzh30231dlg::TFormtsgsjzh30231dlg(const QString &folder, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Formtsgsjzh30231dlg"));
    setWindowTitle(QStringLiteral("请选择数据源路径"));
    m_model = new QFileSystemModel(this);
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
    connect(BitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(360, 400);
}

QString TFormtsgsjzh30231dlg::folder() const
{
    return withSlash(m_model->filePath(DirectoryListBox1->currentIndex()));
}

TformtsgSJZH30231::TformtsgSJZH30231(AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(
        QStringLiteral("FormtsgSJZH30231"), QStringLiteral("旧系统（V3.0）数据转换"), parent)
    , m_state(state)
    , m_db(std::move(db))
{
    setHelpContext(kHelpContext3);
    addConversionTools(this, &SpeedButtoncnvt, &SpeedButtonHelp, &SpeedButtonClose,
        QStringLiteral("SpeedButtoncnvt"));

    Edittarget = new QLineEdit(m_state.DataDir, this);
    Edittarget->setObjectName(QStringLiteral("Edittarget"));
    Edittarget->setReadOnly(true);
    // An older installation kept its data beside the program; the operator picks it.
    Editsource = new QLineEdit(QDir::homePath() + QLatin1Char('/'), this);
    Editsource->setObjectName(QStringLiteral("Editsource"));
    ButtonBrowse = new QPushButton(QStringLiteral("..."), this);
    ButtonBrowse->setObjectName(QStringLiteral("ButtonBrowse"));
    ButtonBrowse->setFixedWidth(32);
    Animate1 = new WaitAnimation(this);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    Animate1->setBuiltIn(WaitAnimationKind::FindComputer);
    Animate1->setFixedSize(80, 60);
    Animate1->hide();
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("目标库目录"), this), 0, 0);
    grid->addWidget(Edittarget, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("源库目录"), this), 1, 0);
    grid->addWidget(Editsource, 1, 1);
    grid->addWidget(ButtonBrowse, 1, 2);
    grid->addWidget(Animate1, 0, 3, 2, 1);
    body()->addLayout(grid);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    body()->addWidget(Memo1, 1);

    connect(Edittarget, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    connect(SpeedButtoncnvt, &QToolButton::clicked, this, [this] { SpeedButtoncnvtClick(); });
    connect(SpeedButtonHelp, &QToolButton::clicked, this, [this] { showHelp(); });
    connect(SpeedButtonClose, &QToolButton::clicked, this, [this] { close(); });
    connect(ButtonBrowse, &QPushButton::clicked, this, [this] { ButtonBrowseClick(); });
    resize(560, 420);
}

void TformtsgSJZH30231::addLine(const QString &text)
{
    Memo1->appendPlainText(text);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TformtsgSJZH30231::ButtonBrowseClick()
{
    TFormtsgsjzh30231dlg dialog(withSlash(Editsource->text()), this);
    if (Interaction::current().exec(dialog) == QDialog::Accepted)
        Editsource->setText(dialog.folder());
}

void TformtsgSJZH30231::SpeedButtoncnvtClick()
{
    const QString source = withSlash(Editsource->text());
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
    maintenance::ConversionSettings settings;
    settings.barcodeLength = m_state.BarcodeLength;
    settings.cardNoLength = m_state.CardNoLength;
    settings.tablePassword = readTablePassword(m_state.PubDir);
    settings.safetyCopy = m_state.DataDir + QStringLiteral("tsg.sqlite.before-conversion");
    settings.log = [this](const QString &text) { addLine(text); };
    settings.appendToFilled = [this](const QString &caption, qint64 rows) {
        return askYesNo(this,
            QStringLiteral("“%1”已有%2条记录，是否把旧系统的数据追加进去？")
                .arg(caption)
                .arg(rows));
    };
    settings.notice = [this](const QString &text) { showMessage(this, text, MessageIcon::None); };
    settings.tick = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    maintenance::Version3Conversion conversion(m_db, settings);
    const bool done = guardEngine(this, [&] { conversion.run(source); });
    Animate1->hide();
    // The log stays on screen when something went wrong or rows were refused.
    if (done && conversion.refusedRows() == 0)
        close();
}

} // namespace lectora
