#include "circulation/fines_window.h"

#include "shell/settings.h"
#include "shell/typed_values.h"

#include "circulation/circulation_records.h"
#include "circulation/reader_photos.h"
#include "circulation/returning.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/money_dates.h"
#include "shell/app_state.h"
#include "shell/browse_edit_controller.h"
#include "shell/date_range_print_dialog.h"
#include "shell/field_validators.h"
#include "shell/guarded_action.h"
#include "shell/money_delegate.h"
#include "shell/paged_table_model.h"
#include "shell/query_builder_dialog.h"
#include "shell/query_row_source.h"
#include "shell/read_only_grid.h"
#include "shell/record_navigator.h"
#include "shell/scan_gate.h"
#include "shell/shown_record.h"
#include "shell/tool_panel.h"

#include <algorithm>

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora {

namespace {
constexpr int kFinesHelpContext = 94007;

} // namespace

OverdueLoanPickerDialog::OverdueLoanPickerDialog(const QList<FinePick> &loans, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Formtsgdzfkxzts"));
    setWindowTitle(QStringLiteral("选择超期图书"));
    auto *model = new QStandardItemModel(int(loans.size()), 8, this);
    model->setHorizontalHeaderLabels({ QStringLiteral("条形码"), QStringLiteral("借书证号"),
        QStringLiteral("姓名"), QStringLiteral("正题名"), QStringLiteral("索书号"),
        QStringLiteral("读者类型"), QStringLiteral("借书日期"), QStringLiteral("应还日期") });
    for (int r = 0; r < loans.size(); ++r) {
        const FinePick &p = loans.at(r);
        const QStringList cells { p.TXMBH, p.ZJNO, p.READNAME, p.TITLE, p.SSH, p.READLX,
            dateText(p.JSDATE), dateText(p.YHDATE) };
        for (int c = 0; c < cells.size(); ++c)
            model->setItem(r, c, new QStandardItem(cells.at(c)));
    }
    DBGrid1 = readOnlyGrid(this, {}, QAbstractItemView::ExtendedSelection);
    DBGrid1->setModel(model);
    if (!loans.isEmpty())
        DBGrid1->setCurrentIndex(model->index(0, 0));
    BitBtnOK = new QPushButton(QStringLiteral("确认"), this);
    BitBtnNO = new QPushButton(QStringLiteral("取消"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnNO);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1);
    layout->addLayout(buttons);
    onAction(BitBtnOK, &QPushButton::clicked, this, &QDialog::accept);
    onAction(BitBtnNO, &QPushButton::clicked, this, &QDialog::reject);
    resize(700, 380);
}

int OverdueLoanPickerDialog::chosenRow() const
{
    return DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : -1;
}

FinesWindow::FinesWindow(const AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgdzfk"), QStringLiteral("读者罚款登记"), parent)
    , m_state(state)
    , m_db(db)
    , m_service(db, state, fineRateOrThrow(state, QStringLiteral("CQFK")))
    , m_scanGate(new ScanGate(this,
          { // A copy or a card scanned on a button, or into the name, the title, the days
            // or the amount, goes to its own field with its look-up; any other scan typed
            // on a button is refused with a beep.
              .judges = [this] { return editing(); },
              .take = [this](const QString &scan) { takeScan(scan); },
              .route = [this](QLineEdit *typedInto,
                           const QString &scan) { return routeScan(typedInto, scan); } }))
{
    setHelpContext(kFinesHelpContext);
    buildControls();
    wireCommands();
    // 确定 saves the fine of the card and the copy on screen only.
    m_shown = new ShownRecordGuard(Buttonyes, { DBEditZJNO, DBEditTXMBH });
    showRows();
}

void FinesWindow::buildControls()
{
    buildTools();

    PageControl1 = new QTabWidget(this);
    PageControl1->setTabPosition(QTabWidget::South);
    buildEditPage();

    DBGrid1 = readOnlyGrid(PageControl1);
    m_model = new PagedTableModel(m_db, this);
    DBGrid1->setModel(m_model);
    PageControl1->addTab(DBGrid1, QStringLiteral("浏览"));
    body()->addWidget(PageControl1, 1);

    DBNavigator1 = new RecordNavigator(DBGrid1, this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    body()->addWidget(DBNavigator1);
    const StatusPanels status = makeStatusPanels(this, 3, QStringLiteral("StatusBarMsg"), 0, 120);
    std::copy(status.panels.begin(), status.panels.end(), statusPanels);
    layout()->addWidget(status.bar);
}

void FinesWindow::buildTools()
{
    ToolPanel *tools = toolPanel();
    tools->letTabReachButtons(m_scanGate);
    auto add = [&](const QString &caption, const char *icon, const char *name, auto slot) {
        return tools->addCommand(caption, QString::fromLatin1(name), this, slot,
            QIcon::fromTheme(QString::fromLatin1(icon)));
    };
    SpeedButtonadd
        = add(QStringLiteral("增加"), "list-add", "SpeedButtonadd", &FinesWindow::addRow);
    SpeedButtonedit
        = add(QStringLiteral("修改"), "document-edit", "SpeedButtonedit", &FinesWindow::editRow);
    SpeedButtondelet
        = add(QStringLiteral("删除"), "list-remove", "SpeedButtondelet", &FinesWindow::deleteRow);
    SpeedButtoncx = add(QStringLiteral("查询"), "edit-find", "SpeedButtoncx", &FinesWindow::query);
    SpeedButtonPrint
        = add(QStringLiteral("打印"), "document-print", "SpeedButtonPrint", &FinesWindow::print);
    const HelpAndClose helpAndClose = addHelpAndCloseCommands();
    SpeedButtonHelp = helpAndClose.help;
    SpeedButtonClose = helpAndClose.close;
    addCommandKey(this, Qt::Key_F3, SpeedButtoncx);
}

void FinesWindow::buildEditPage()
{
    m_editPage = new QWidget(PageControl1);
    QWidget *edit = m_editPage;
    auto *editLayout = new QVBoxLayout(edit);
    Panel2 = new QWidget(edit);
    auto *grid = new QGridLayout(Panel2);
    auto field = [&](const QString &caption, const char *name, int row, int col, bool readOnly) {
        auto *e = new QLineEdit(Panel2);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(readOnly);
        if (readOnly)
            e->setFocusPolicy(Qt::NoFocus);
        grid->addWidget(new QLabel(caption, Panel2), row, col * 2);
        grid->addWidget(e, row, col * 2 + 1);
        return e;
    };
    DBEditZJNO = field(QStringLiteral("借书证号"), "DBEditZJNO", 0, 0, false);
    DBEditDZXM = field(QStringLiteral("读者姓名"), "DBEditDZXM", 0, 1, false);
    DBEditTXMBH = field(QStringLiteral("登记号"), "DBEditTXMBH", 1, 0, false);
    DBEditBMNAME = field(QStringLiteral("读者部门"), "DBEditBMNAME", 1, 1, true);
    DBEditTITLE = field(QStringLiteral("书  名"), "DBEditTITLE", 2, 0, false);
    DBEditDYZRZ = field(QStringLiteral("编  者"), "DBEditDYZRZ", 2, 1, true);
    DBEditHDFS = field(QStringLiteral("价    格"), "DBEditHDFS", 3, 0, true);
    DBEditJSRQ = field(QStringLiteral("借书日期"), "DBEditJSRQ", 3, 1, true);
    DBEditCBZ = field(QStringLiteral("出版社"), "DBEditCBZ", 4, 0, true);
    DBEditYHRQ = field(QStringLiteral("应还日期"), "DBEditYHRQ", 4, 1, true);
    DBEditCQTS = field(QStringLiteral("超期时间(天)"), "DBEditCQTS", 5, 0, false);
    DBEditFKJE = field(QStringLiteral("超期金额"), "DBEditFKJE", 5, 1, false);
    // Letters in the days or the amount would be saved as a different value.
    DBEditCQTS->setValidator(newDigitsValidator(DBEditCQTS));
    DBEditFKJE->setValidator(newMoneyValidator(DBEditFKJE));
    DBEditFKRQ = field(QStringLiteral("记载日期"), "DBEditFKRQ", 6, 0, true);
    DBEditFKYY = field(QStringLiteral("备    注"), "DBEditFKYY", 6, 1, false);
    Image1 = new QLabel(Panel2);
    Image1->setFixedSize(80, 100);
    Image1->setFrameShape(QFrame::Box);
    grid->addWidget(Image1, 0, 4, 4, 1);
    editLayout->addWidget(Panel2);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("总金额："), edit));
    PanelMoney = new QLabel(edit);
    PanelMoney->setObjectName(QStringLiteral("PanelMoney"));
    PanelMoney->setFrameShape(QFrame::Panel);
    PanelMoney->setMinimumWidth(100);
    bottom->addWidget(PanelMoney);
    bottom->addStretch();
    Buttonyes = new QPushButton(QStringLiteral("确定(&Y)"), edit);
    Buttonyes->setObjectName(QStringLiteral("Buttonyes"));
    Buttonyes->setAutoDefault(true);
    Buttonno = new QPushButton(QStringLiteral("取消"), edit);
    Buttonno->setObjectName(QStringLiteral("Buttonno"));
    bottom->addWidget(Buttonyes);
    bottom->addWidget(Buttonno);
    editLayout->addLayout(bottom);
    editLayout->addStretch();
    PageControl1->addTab(edit, QStringLiteral("编辑"));
}

void FinesWindow::wireCommands()
{
    QueryRowSetup rows {
        .keyField = QStringLiteral("SJHFK"),
        .homeTable = QStringLiteral("TSG_DZFK"),
        .read = [this] { readRows(); },
        .show = [this](int row) { loadRow(row); },
        .remove =
            [this](const QVariant &key) {
                m_service.deleteRow(key.toString());
                return true;
            },
    };
    m_controller = new BrowseEditController(
        std::make_unique<PagedQueryRowSource>(m_db, m_model, std::move(rows)), this,
        { // A failed save is told by the engine's text after the third panel's own.
            .messages = { .failed = QStringLiteral("登记失败，请检查！") },
            // A paid fine is settled: it may be deleted but no longer changed.
            .editAllowed
            = [this] { return !m_row.SJHFK.isEmpty() && m_row.PAYED != QLatin1String("1"); },
            .postAllowed = [this] { return m_fineReady; },
            .writerKey = QStringLiteral("SJHFK"),
            .writer = [this] { return writeFine(); } });
    m_controller->attachGrid(DBGrid1);
    connect(m_controller, &BrowseEditController::statusText, statusPanels[2], &QLabel::setText);
    m_controller->attachTabs(PageControl1, m_editPage);
    m_controller->attachCommands(
        SpeedButtonadd, SpeedButtonedit, SpeedButtondelet, Buttonyes, Buttonno);
    m_controller->enableWhileEditing(Panel2);
    m_controller->enableWhileBrowsing(SpeedButtonClose);
    m_controller->enableWhileBrowsing(SpeedButtoncx, true);
    m_controller->enableWhileBrowsing(SpeedButtonPrint, true);
    m_controller->enableWhileBrowsing(DBNavigator1);
    m_controller->setEditKeys(true, true);

    onAction(Buttonyes, &QPushButton::clicked, this, &FinesWindow::save);
    onAction(Buttonno, &QPushButton::clicked, this, &FinesWindow::cancel);
    // Each field is looked up by its Enter alone, never by the focus leaving it: a click
    // that takes the focus from it must not fill a fine that 确定 then saves.
    // The card's Enter goes on to the copy once the card names a reader: his name is
    // filled from the reader table, and a copy scanned next must not be typed into it.
    onAction(DBEditZJNO, &QLineEdit::returnPressed, this, [this] {
        if (checkCard() == CardCheck::Asked)
            return; // the answer put the focus where it belongs
        if (m_readerFound)
            correct(DBEditTXMBH);
        else
            focusNextChild();
    });
    // On to the next field, then the look-up, which puts the focus back where a refusal or
    // a question calls for it.
    const auto thenNext = [this](void (FinesWindow::*check)()) {
        return [this, check] {
            focusNextChild();
            (this->*check)();
        };
    };
    onAction(DBEditTXMBH, &QLineEdit::returnPressed, this, thenNext(&FinesWindow::leaveBarcode));
    onAction(DBEditDZXM, &QLineEdit::returnPressed, this, thenNext(&FinesWindow::leaveName));
    onAction(DBEditTITLE, &QLineEdit::returnPressed, this, thenNext(&FinesWindow::leaveTitle));
    // Enter moves on to the next field instead of being typed.
    for (QLineEdit *e : Panel2->findChildren<QLineEdit *>())
        if (e != DBEditZJNO && e != DBEditTXMBH && e != DBEditDZXM && e != DBEditTITLE)
            onAction(e, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
}

BrowseEditController::WriteOutcome FinesWindow::writeFine()
{
    // The days are stored as a whole number in the fine and in the loan alike; more
    // digits than that holds would be stored as another number.
    const QString days = DBEditCQTS->text().trimmed();
    bool fits = true;
    if (!days.isEmpty())
        days.toInt(&fits);
    if (!fits) {
        refuseTyped(DBEditCQTS, invalidNumberMessage(QStringLiteral("超期时间"), days));
        return {};
    }
    readEdits();
    const QString status = m_service.save(m_row);
    PanelMoney->setText(QLocale::system().toCurrencyString(
        double(FineTotal::current().total) / 100.0, QString(), 2));
    return BrowseEditController::WriteOutcome { true, m_row.SJHFK, status };
}

void FinesWindow::showRows()
{
    ToolPanel *tools = toolPanel();
    m_controller->select();
    tools->LayoutToolPanel(false);
    resize(760, 480);
    // The grid is not laid out before the window shows; size it as the window will so the
    // layout's width rules see the real width.
    DBGrid1->resize(width() - 20, DBGrid1->height());
    // Wide enough for a whole card number, title and date; the rest as narrow as their
    // values are.
    const QList<GridColumn> design {
        { .field = QStringLiteral("BMNM"), .title = QStringLiteral("部门"), .width = 80 },
        { .field = QStringLiteral("ZJNO"), .title = QStringLiteral("借书证号"), .width = 120 },
        { .field = QStringLiteral("DZXM"), .title = QStringLiteral("读者姓名"), .width = 80 },
        { .field = QStringLiteral("CQTS"), .title = QStringLiteral("天数"), .width = 50 },
        { .field = QStringLiteral("FKJE"), .title = QStringLiteral("缴费金额"), .width = 80 },
        { .field = QStringLiteral("TITLE"), .title = QStringLiteral("书名"), .width = 180 },
        { .field = QStringLiteral("DYZRZ"), .title = QStringLiteral("第一责任者"), .width = 110 },
        { .field = QStringLiteral("HDFS"), .title = QStringLiteral("价格"), .width = 70 },
        { .field = QStringLiteral("CBZ"), .title = QStringLiteral("出版社"), .width = 120 },
        { .field = QStringLiteral("JSRQ"), .title = QStringLiteral("借书日期"), .width = 90 },
        { .field = QStringLiteral("YHRQ"), .title = QStringLiteral("应还日期"), .width = 90 },
        { .field = QStringLiteral("FKRQ"), .title = QStringLiteral("缴费日期"), .width = 90 },
    };
    applyGridColumns(DBGrid1, design);
    const QString layout
        = IniFile(m_state.settingsFile()).readString(objectName(), QStringLiteral("LLNAME"));
    SetupGridColumns(layout, DBGrid1, GridDictionary::load(m_db, QStringLiteral("TSG_DZFK")));
    // Without a saved layout the dictionary's width is too narrow for a whole card number,
    // and numbers that differ only at the end all read "0000000…".
    const int card = m_model->record().indexOf(QStringLiteral("ZJNO"));
    const int cardWidth = DBGrid1->fontMetrics().horizontalAdvance(
                              QString(std::max<int>(m_state.CardNoLength, 10), QLatin1Char('0')))
        + 16;
    if (layout.isEmpty() && card >= 0 && DBGrid1->columnWidth(card) < cardWidth)
        DBGrid1->setColumnWidth(card, cardWidth);
    m_columns = gridColumns(DBGrid1);
    m_columnsSet = true;
    // Once more, so the current row sits on a shown column.
    m_controller->select();
}

void FinesWindow::closeEvent(QCloseEvent *event)
{
    saveSettings(this, m_state.settingsFile(),
        IniChanges().setString(
            objectName(), QStringLiteral("LLNAME"), currentColumnLayout(DBGrid1)));
    FeatureWindow::closeEvent(event);
}

void FinesWindow::keyPressEvent(QKeyEvent *event)
{
    // A character no control took (the focus on 确定, 取消 or a tool button): a scan, which
    // goes to its field with its look-up, or is refused with a beep, and its Enter with it, so
    // that it never saves the fine on screen. Any other key the window has no use for now
    // (Esc with no edit open, Backspace on a button) beeps.
    if (m_scanGate->untaken(event))
        return;
    FeatureWindow::keyPressEvent(event);
}

bool FinesWindow::editing() const
{
    return m_controller->isEditing();
}

void FinesWindow::readRows()
{
    // Every field, so a saved layout may show any of them.
    if (m_columnsSet)
        m_columns = gridColumns(DBGrid1);
    const QString table = QStringLiteral("TSG_DZFK");
    m_model->setSource(
        { table, m_db.record(table), {}, {}, {}, QStringLiteral("SJHFK"), Qt::AscendingOrder });
    m_model->refresh();
    // Amounts read as money, with their two decimals.
    for (const QLatin1String money : { QLatin1String("FKJE"), QLatin1String("HDFS") }) {
        const int column = m_model->record().indexOf(money);
        if (column >= 0 && !DBGrid1->itemDelegateForColumn(column))
            DBGrid1->setItemDelegateForColumn(column, new MoneyDelegate(DBGrid1));
    }
    if (m_columnsSet)
        applyGridColumns(DBGrid1, m_columns);
}

void FinesWindow::loadRow(int row)
{
    m_row = row >= 0
        ? m_service.loadRow(m_model->record(row).value(QStringLiteral("SJHFK")).toString())
        : FineRow();
    showRow();
}

void FinesWindow::showRow()
{
    DBEditZJNO->setText(m_row.ZJNO);
    DBEditDZXM->setText(m_row.DZXM);
    DBEditTXMBH->setText(m_row.TXMBH);
    DBEditTITLE->setText(m_row.TITLE);
    DBEditDYZRZ->setText(m_row.DYZRZ);
    DBEditHDFS->setText(m_row.hasPrice ? moneyText(m_row.HDFS) : QString());
    DBEditJSRQ->setText(dateText(m_row.JSRQ));
    DBEditCBZ->setText(m_row.CBZ);
    DBEditYHRQ->setText(dateText(m_row.YHRQ));
    DBEditCQTS->setText(
        m_row.CQTS || !m_row.SJHFK.isEmpty() ? QString::number(m_row.CQTS) : QString());
    DBEditFKJE->setText(moneyText(m_row.FKJE));
    DBEditFKRQ->setText(dateText(m_row.FKRQ));
    DBEditFKYY->setText(m_row.FKYY);
    const ReaderRecord reader
        = m_row.ZJNO.isEmpty() ? ReaderRecord() : findReader(m_db, m_row.ZJNO);
    showReaderFound(reader.found);
    DBEditBMNAME->setText(reader.BMNAME);
    showPhoto(Image1, reader.ZP);
}

void FinesWindow::readEdits()
{
    m_row.DZXM = DBEditDZXM->text();
    m_row.TITLE = DBEditTITLE->text();
    m_row.CQTS = DBEditCQTS->text().toInt();
    // The fields take only digits (and the amount one point), so an empty one is 0.
    m_row.FKJE = parseMoneyFen(DBEditFKJE->text()).value_or(0);
    m_row.FKYY = DBEditFKYY->text();
}

void FinesWindow::addRow()
{
    if (editing())
        return;
    m_row = m_service.newRow();
    m_fineReady = false;
    showRow();
    m_controller->add();
    DBEditZJNO->setFocus();
}

void FinesWindow::editRow()
{
    m_fineReady = true;
    if (m_controller->edit())
        DBEditZJNO->setFocus();
}

void FinesWindow::deleteRow()
{
    if (editing() || m_row.SJHFK.isEmpty())
        return;
    if (!askYesNo(
            this, QStringLiteral("  确认删除这条记录吗记录吗?  "), MessageIcon::Question, false))
        return;
    m_controller->remove();
}

FinesWindow::CardCheck FinesWindow::checkCard()
{
    const QString typed = DBEditZJNO->text().trimmed();
    if (!editing() || typed.isEmpty())
        return CardCheck::Unchanged;
    const auto fill = m_service.fillReader(m_row, typed);
    if (!fill.refusal.isEmpty()) {
        showReaderFound(false);
        refuseCode(DBEditZJNO, fill.refusal);
        return CardCheck::Asked;
    }
    DBEditZJNO->setText(fill.card);
    m_shown->shown();
    showReaderFound(fill.found);
    if (fill.found) {
        DBEditDZXM->setText(m_row.DZXM);
        DBEditBMNAME->setText(fill.reader.BMNAME);
        showPhoto(Image1, fill.reader.ZP);
        return CardCheck::Found;
    }
    if (askYesNo(this,
            QStringLiteral("没有编号为") + fill.card + QStringLiteral("的读者，继续进行吗？ "),
            MessageIcon::Question, false))
        correct(DBEditZJNO);
    else
        Buttonno->setFocus();
    return CardCheck::Asked;
}

ScanGate::Route FinesWindow::routeScan(QLineEdit *typedInto, const QString &scan) const
{
    if (typedInto == DBEditZJNO || typedInto == DBEditTXMBH)
        return {};
    switch (scanKind(m_state, scan)) {
    case ScanKind::None:
        return {};
    case ScanKind::Copy:
        return { true, editing() ? DBEditTXMBH : nullptr };
    case ScanKind::Card:
        return { true, editing() ? DBEditZJNO : nullptr };
    }
    return {};
}

void FinesWindow::takeScan(const QString &scan)
{
    // Of no form the library's: the copy's field reads it, and refuses it naming it.
    const ScanGate::Route route = routeScan(nullptr, scan);
    ScanGate::deliver(route.scan ? route.field : DBEditTXMBH, scan);
}

void FinesWindow::showReaderFound(bool found)
{
    // The name of a reader the card names is his, from the reader table: not typed over.
    m_readerFound = found;
    DBEditDZXM->setReadOnly(found);
}

void FinesWindow::leaveBarcode()
{
    const QString typed = DBEditTXMBH->text().trimmed();
    if (!editing() || typed.isEmpty())
        return;
    m_row.DZXM = DBEditDZXM->text();
    const auto fill = m_service.fillCopy(m_row, typed);
    if (!fill.refusal.isEmpty()) {
        refuseCode(DBEditTXMBH, fill.refusal);
        return;
    }
    showRow();
    if (!fill.loanFound) {
        if (askYesNo(this, fill.question, MessageIcon::Information, false))
            correct(DBEditTXMBH);
        else
            Buttonno->setFocus();
        return;
    }
    computeFine();
}

void FinesWindow::correct(QLineEdit *field)
{
    // Back in the field to put it right: what is typed or scanned next replaces it whole.
    field->setFocus();
    field->selectAll();
}

void FinesWindow::refuseCode(QLineEdit *field, const QString &refusal)
{
    showMessage(this, refusal, MessageIcon::Information);
    field->clear();
    field->setFocus();
}

void FinesWindow::computeFine()
{
    statusPanels[2]->setText(QStringLiteral("正在计算费用，请稍候......"));
    m_fineReady = false;
    m_controller->refreshCommands();
    QString message;
    const bool overdue = m_service.computeFine(m_row, &message);
    statusPanels[2]->clear();
    showRow();
    m_fineReady = overdue;
    m_controller->refreshCommands();
    m_shown->shown();
    if (!overdue)
        showMessage(this, message, MessageIcon::Information);
}

void FinesWindow::pick(const QString &title, const QString &name)
{
    OverdueLoanPickerDialog dialog(m_service.openLoans(title, name), this);
    if (Interaction::current().exec(dialog) != QDialog::Accepted || dialog.chosenRow() < 0)
        return;
    const QList<FinePick> loans = m_service.openLoans(title, name);
    if (dialog.chosenRow() >= loans.size())
        return;
    m_row.DZXM = DBEditDZXM->text();
    m_service.applyPick(m_row, loans.at(dialog.chosenRow()));
    computeFine();
}

void FinesWindow::leaveName()
{
    const QString name = DBEditDZXM->text().trimmed();
    if (editing() && !name.isEmpty() && DBEditZJNO->text().trimmed().isEmpty())
        pick({}, name);
}

void FinesWindow::leaveTitle()
{
    // Only while no copy is named yet, as the name field asks for an empty card number.
    const QString title = DBEditTITLE->text().trimmed();
    if (editing() && !title.isEmpty() && DBEditTXMBH->text().trimmed().isEmpty())
        pick(title, {});
}

void FinesWindow::save()
{
    m_controller->post();
}

void FinesWindow::cancel()
{
    m_controller->cancel();
}

void FinesWindow::query()
{
    QSqlQueryModel result; // the found rows live for the query alone
    runQueryBuilder(this, m_state, m_db,
        QueryRequest { QStringLiteral("TSG_DZFK"), QStringLiteral("TSG_DZFK"), {}, {} }, &result);
    if (result.rowCount() > 0) {
        const QString key = result.record(0).value(QStringLiteral("SJHFK")).toString();
        if (!key.isEmpty())
            m_controller->reselect(QStringLiteral("SJHFK"), key);
    }
}

void FinesWindow::print()
{
    DateRangePrintDialog dialog(RangePrintParams { objectName(), QStringLiteral("TSG_DZFK"),
                                    QStringLiteral("FKRQ"), QStringLiteral("FKRQ") },
        m_state, m_db, this);
    dialog.setRange(m_state.WorkDate, m_state.WorkDate);
    Interaction::current().exec(dialog);
}

FinesWindow::~FinesWindow() = default;

} // namespace lectora
