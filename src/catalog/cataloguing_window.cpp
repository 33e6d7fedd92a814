#include "cataloguing_window.h"

#include "catalog/accession_number_dialogs.h"
#include "catalog/catalogue_edit_panel.h"
#include "catalog/catalogue_print_dialog.h"
#include "catalog/catalogue_search_dialogs.h"
#include "catalog/cnmarc_template.h"
#include "catalog/copies_dialog.h"
#include "catalog/given_number_browse_dialog.h"
#include "catalog/marc_exchange_commands.h"
#include "catalog/marc_record_view.h"
#include "platform/clock.h"
#include "platform/database.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "shell/app_state.h"
#include "shell/browse_edit_controller.h"
#include "shell/locate_dialog.h"
#include "shell/query_builder_dialog.h"
#include "shell/record_navigator.h"
#include "shell/tool_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <algorithm>

namespace lectora {

namespace {

const QString kSection = QStringLiteral("TSGTSBM");
const QString kLayoutKey = QStringLiteral("LLNAME");
const QString kKey = QStringLiteral("SJHRK");

// The new-book register's fields that its pick shows, as the cataloguing grid has them.
const QStringList kNewBookFields { "ZPYZ", "YSJS", "WXLX", "TS_TXM", "TITLE", "KB", "ISBN", "DYZRZ",
    "CBS", "CBRQ", "CBD", "BBBC", "FLH", "CBM", "FTITLE" };

// The price in the browse grid: grouped, two decimals.
class MoneyDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant &value, const QLocale &) const override
    {
        if (value.isNull() || value.toString().isEmpty())
            return {};
        QLocale grouped(QLocale::English);
        return grouped.toString(value.toDouble(), 'f', 2);
    }
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }
};

QShortcut *commandKey(QWidget *window, const QKeySequence &key)
{
    return new QShortcut(key, window, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
}

} // namespace

TFormtsgtsbm::TFormtsgtsbm(
    const AppState &state, QSqlDatabase db, const Clock &clock, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgtsbm"), QStringLiteral("图书编目"), parent)
    , m_state(state)
    , m_db(db)
    , m_clock(clock)
{
    setHelpContext(91002);
    buildToolBar();
    BuildMarcTemplate(m_marcTags, m_marcSubfields);
    Querytsgc = new QSqlQueryModel(this);
    Tabletsgc = new QSqlQueryModel(this);
    buildPages();
    buildBottom();
    buildPopupMenu();
    reload();
    setupGridColumns();
    LeaveEditState();
    resize(980, 640);
}

void TFormtsgtsbm::buildToolBar()
{
    ToolPanel *tools = toolPanel();
    auto add = [tools](const char *caption, const char *name, const char *hint = nullptr) {
        QToolButton *button = tools->addButton(QString::fromUtf8(caption), {}, QLatin1String(name));
        if (hint)
            button->setToolTip(QString::fromUtf8(hint));
        return button;
    };
    SpeedButtonxz = add("选择新书", "SpeedButtonxz");
    SpeedButtoncc = add("查重", "SpeedButtoncc");
    SpeedButtonadd = add("增加", "SpeedButtonadd", "增加(ALT+A)");
    SpeedButtonedit = add("修改", "SpeedButtonedit");
    SpeedButtondelet = add("删除", "SpeedButtondelet");
    SpeedButtonbmcx = add("查询", "SpeedButtonbmcx");
    SpeedButtonLocate = add("定位", "SpeedButtonLocate", "定位查找");
    SpeedButton2 = add("检测", "SpeedButton2");
    SpeedButtonPrint = add("打印", "SpeedButtonPrint");
    SpeedButtonmarc = add("CMARC", "SpeedButtonmarc", "CMARC 数据接口");
    SpeedButtonHelp = add("帮助", "SpeedButtonHelp");
    SpeedButtonClose = add("退出", "SpeedButtonClose");
    SpeedButtonadd->setShortcut(Qt::ALT | Qt::Key_A);
    tools->LayoutToolPanel(false);
    m_editLocked = { SpeedButtoncc, SpeedButtonadd, SpeedButtonClose, SpeedButtonPrint,
        SpeedButtonedit, SpeedButtondelet, SpeedButtonxz, SpeedButtonbmcx, SpeedButtonLocate };

    connect(SpeedButtonxz, &QToolButton::clicked, this, &TFormtsgtsbm::SpeedButtonxzClick);
    connect(SpeedButtoncc, &QToolButton::clicked, this, &TFormtsgtsbm::SpeedButtonccClick);
    connect(SpeedButtonadd, &QToolButton::clicked, this, &TFormtsgtsbm::SpeedButtonaddClick);
    connect(SpeedButtonedit, &QToolButton::clicked, this, &TFormtsgtsbm::SpeedButtoneditClick);
    connect(SpeedButtondelet, &QToolButton::clicked, this, &TFormtsgtsbm::SpeedButtondeletClick);
    connect(SpeedButtonbmcx, &QToolButton::clicked, this, &TFormtsgtsbm::SpeedButtonbmcxClick);
    connect(SpeedButtonLocate, &QToolButton::clicked, this, &TFormtsgtsbm::SpeedButtonLocateClick);
    connect(SpeedButton2, &QToolButton::clicked, this, &TFormtsgtsbm::SpeedButton2Click);
    connect(SpeedButtonPrint, &QToolButton::clicked, this, &TFormtsgtsbm::SpeedButtonPrintClick);
    connect(SpeedButtonmarc, &QToolButton::clicked, this, [this] {
        popupAt(SpeedButtonmarc->mapToGlobal(QPoint(0, SpeedButtonmarc->height())), true);
    });
    connect(SpeedButtonHelp, &QToolButton::clicked, this, [this] { showHelp(); });
    connect(SpeedButtonClose, &QToolButton::clicked, this, &QWidget::close);
}

void TFormtsgtsbm::buildPages()
{
    PageControl1 = new QTabWidget(this);
    PageControl1->setTabPosition(QTabWidget::South);

    Panel3 = new CatalogueEditPanel(m_state, m_db);
    auto *editPage = new QScrollArea;
    editPage->setWidget(Panel3);
    editPage->setWidgetResizable(true);
    editPage->setFrameShape(QFrame::NoFrame);
    PageControl1->addTab(editPage, QStringLiteral("编辑"));
    connect(Panel3, &CatalogueEditPanel::fieldEntered, this, &TFormtsgtsbm::fieldEntered);
    connect(Panel3, &CatalogueEditPanel::fieldLeft, this, &TFormtsgtsbm::fieldLeft);
    connect(Panel3, &CatalogueEditPanel::shelfNumberBrowseRequested, this,
        &TFormtsgtsbm::showShelfNumberBrowse);

    DBGrid1 = new QTableView;
    DBGrid1->setModel(Tabletsgc);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGrid1->verticalHeader()->setDefaultSectionSize(22);
    installGridEnterRule(DBGrid1);
    PageControl1->addTab(DBGrid1, QStringLiteral(" 浏览"));
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        &TFormtsgtsbm::currentChanged);

    ScrollBoxMarc = new QScrollArea;
    ScrollBoxMarc->setObjectName(QStringLiteral("ScrollBoxMarc"));
    PageControl1->addTab(ScrollBoxMarc, QStringLiteral("机读格式"));

    // The edit page cannot be left while a title is edited.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_editing && index != 0)
            PageControl1->setCurrentIndex(0);
    });
    body()->addWidget(PageControl1, 1);
}

void TFormtsgtsbm::buildBottom()
{
    auto *bottom = new QHBoxLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("复制前条记录"), this);
    bottom->addWidget(CheckBox1);
    bottom->addSpacing(20);

    DBNavigator1 = new RecordNavigator(DBGrid1, this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    bottom->addWidget(DBNavigator1);
    bottom->addStretch();

    ButtonTXM = new QPushButton(QStringLiteral("条  码"), this);
    Buttonyes = new QPushButton(QStringLiteral("确定(&Y)"), this);
    Buttonno = new QPushButton(QStringLiteral("取消"), this);
    for (QPushButton *button : { ButtonTXM, Buttonyes, Buttonno }) {
        button->setAutoDefault(false);
        bottom->addWidget(button);
    }
    // Cancelling does not check the field being left.
    Buttonno->setFocusPolicy(Qt::TabFocus);
    // Esc presses the cancel button while it is enabled.
    connect(commandKey(this, QKeySequence(Qt::Key_Escape)), &QShortcut::activated, this, [this] {
        if (Buttonno->isEnabled())
            Buttonno->click();
    });
    body()->addLayout(bottom);

    const StatusPanels status = makeStatusPanels(this, 3);
    StatusBar1 = status.bar;
    StatusPanel2 = status.panels.at(1);
    body()->addWidget(StatusBar1);

    connect(ButtonTXM, &QPushButton::clicked, this, &TFormtsgtsbm::ButtonTXMClick);
    connect(Buttonyes, &QPushButton::clicked, this, &TFormtsgtsbm::ButtonyesClick);
    connect(Buttonno, &QPushButton::clicked, this, &TFormtsgtsbm::ButtonnoClick);

    // While browsing, Insert, Delete, F12, F2 and F3 run the commands of their buttons.
    const std::pair<int, void (TFormtsgtsbm::*)()> keys[] = {
        { Qt::Key_Insert, &TFormtsgtsbm::SpeedButtonaddClick },
        { Qt::Key_Delete, &TFormtsgtsbm::SpeedButtondeletClick },
        { Qt::Key_F12, &TFormtsgtsbm::SpeedButtoneditClick },
        { Qt::Key_F2, &TFormtsgtsbm::SpeedButtonccClick },
        { Qt::Key_F3, &TFormtsgtsbm::SpeedButtonbmcxClick },
    };
    for (const auto &[key, command] : keys)
        connect(commandKey(this, QKeySequence(key)), &QShortcut::activated, this, command);
}

void TFormtsgtsbm::buildPopupMenu()
{
    PopupMenus = new QMenu(this);
    auto item = [this](const char *caption, void (TFormtsgtsbm::*command)(),
                    const QKeySequence &key = {}) {
        QAction *action = PopupMenus->addAction(QString::fromUtf8(caption), this, command);
        if (!key.isEmpty()) {
            action->setShortcut(key);
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(action);
        }
        return action;
    };
    QAction *xz = item("选择新书", &TFormtsgtsbm::SpeedButtonxzClick);
    QAction *cc = item("编目查重", &TFormtsgtsbm::SpeedButtonccClick);
    PopupMenus->addSeparator();
    QAction *add = item("增加", &TFormtsgtsbm::SpeedButtonaddClick, Qt::SHIFT | Qt::Key_Insert);
    QAction *edit = item("修改", &TFormtsgtsbm::SpeedButtoneditClick, Qt::SHIFT | Qt::Key_F2);
    QAction *del = item("删除", &TFormtsgtsbm::SpeedButtondeletClick, Qt::SHIFT | Qt::Key_Delete);
    PopupMenus->addSeparator();
    QAction *query = item("查询", &TFormtsgtsbm::SpeedButtonbmcxClick);
    QAction *locate
        = item("定位查找", &TFormtsgtsbm::SpeedButtonLocateClick, Qt::SHIFT | Qt::Key_F3);
    PopupMenus->addSeparator();
    QAction *print = item("打印", &TFormtsgtsbm::SpeedButtonPrintClick);
    QMenu *marc = PopupMenus->addMenu(QStringLiteral("CMARC格式"));
    // The item names are swapped against their captions, as the exchange code knows them.
    NExport = marc->addAction(kMarcImportCaption, this, &TFormtsgtsbm::NExportClick);
    NImport = marc->addAction(kMarcExportCaption, this, &TFormtsgtsbm::NImportClick);

    const QList<std::pair<QAction *, QToolButton *>> pairs { { xz, SpeedButtonxz },
        { cc, SpeedButtoncc }, { add, SpeedButtonadd }, { edit, SpeedButtonedit },
        { del, SpeedButtondelet }, { query, SpeedButtonbmcx }, { locate, SpeedButtonLocate },
        { print, SpeedButtonPrint }, { marc->menuAction(), SpeedButtonmarc } };
    connect(PopupMenus, &QMenu::aboutToShow, this, [this, pairs] {
        const bool marcOnly = PopupMenus->property("marcOnly").toBool();
        for (const auto &[action, button] : pairs)
            action->setEnabled(
                button == SpeedButtonmarc ? button->isEnabled() : !marcOnly && button->isEnabled());
    });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &pos) { popupAt(mapToGlobal(pos), false); });
}

void TFormtsgtsbm::popupAt(const QPoint &globalPos, bool marcOnly)
{
    PopupMenus->setProperty("marcOnly", marcOnly);
    PopupMenus->popup(globalPos);
}

void TFormtsgtsbm::setupGridColumns()
{
    // One column per dictionary field of the catalogue, in the dictionary's order.
    QSqlQuery fields = execSql(m_db,
        QStringLiteral("SELECT Ffield, Fcname FROM fsysdata WHERE Ftable = ? ORDER BY KEY"),
        { QStringLiteral("TSG_TSGC") });
    const QStringList hidden { "XSZR", "SJHRK", "BMR", "MEY" };
    m_columns.clear();
    while (fields.next()) {
        const QString field = fields.value(0).toString().trimmed();
        if (!hidden.contains(field.toUpper()))
            m_columns << GridColumn { field, fields.value(1).toString(), 100 };
    }
    applyGridColumns(DBGrid1, m_columns);
    applyCaptionedColumnLayout(
        IniFile(m_state.settingsFile()).readString(kSection, kLayoutKey), DBGrid1);
}

void TFormtsgtsbm::reload(const QString &key)
{
    // A new statement resets the header; the operator's column layout is put back.
    const QList<GridColumn> columns = gridColumns(DBGrid1);
    const QString target = key.isEmpty() ? currentKey() : key;
    const int oldRow = DBGrid1->currentIndex().row();
    try {
        Tabletsgc->setQuery(
            execScrollableSql(m_db, QStringLiteral("SELECT * FROM TSG_TSGC ORDER BY SJHRK")));
        while (Tabletsgc->canFetchMore())
            Tabletsgc->fetchMore();
    } catch (const DbError &error) {
        showMessage(this, error.text(), MessageIcon::Error);
    }
    if (!columns.isEmpty())
        applyGridColumns(DBGrid1, columns);
    const int money = Tabletsgc->record().indexOf(QStringLiteral("HDFS"));
    if (money >= 0 && !DBGrid1->itemDelegateForColumn(money))
        DBGrid1->setItemDelegateForColumn(money, new MoneyDelegate(DBGrid1));
    if (!moveToKey(target) && Tabletsgc->rowCount() > 0)
        DBGrid1->selectRow(std::clamp(oldRow, 0, Tabletsgc->rowCount() - 1));
    currentChanged();
}

QString TFormtsgtsbm::currentKey() const
{
    const int row = DBGrid1->currentIndex().row();
    if (row < 0 || row >= Tabletsgc->rowCount())
        return {};
    return Tabletsgc->record(row).value(kKey).toString();
}

bool TFormtsgtsbm::moveToKey(const QString &key)
{
    if (key.isEmpty())
        return false;
    const int column = Tabletsgc->record().indexOf(kKey);
    for (int row = 0; row < Tabletsgc->rowCount(); ++row) {
        if (Tabletsgc->index(row, column).data().toString() == key) {
            DBGrid1->selectRow(row);
            return true;
        }
    }
    return false;
}

CatalogueRecord TFormtsgtsbm::currentRecord() const
{
    const int row = DBGrid1->currentIndex().row();
    if (row < 0 || row >= Tabletsgc->rowCount())
        return {};
    return catalogRowFrom(Tabletsgc->record(row));
}

void TFormtsgtsbm::currentChanged()
{
    if (m_editing)
        return;
    const CatalogueRecord record = currentRecord();
    Panel3->setRecord(record);
    ShowMarcRecord(record, m_marcTags, m_marcSubfields, ScrollBoxMarc, m_clock.nowLocal());
    UpdateContentButtons();
}

void TFormtsgtsbm::UpdateContentButtons()
{
    if (m_editing)
        return;
    const bool rows = Tabletsgc->rowCount() > 0;
    for (QWidget *control : std::initializer_list<QWidget *> {
             SpeedButtondelet, SpeedButtonPrint, SpeedButtonbmcx, ButtonTXM, CheckBox1 })
        control->setEnabled(rows);
    SpeedButtonedit->setEnabled(rows && SpeedButtonadd->isEnabled());
}

void TFormtsgtsbm::EnterEditState()
{
    m_editing = true;
    for (QToolButton *button : std::as_const(m_editLocked))
        button->setEnabled(false);
    DBNavigator1->setEnabled(false);
    DBGrid1->setEnabled(false);
    Panel3->setEnabled(true);
    Buttonyes->setEnabled(true);
    Buttonno->setEnabled(true);
    // A new title gets its copies before its first save, also in an empty catalogue.
    ButtonTXM->setEnabled(true);
    PageControl1->setCurrentIndex(0);
    Panel3->DBEdit9->setFocus();
}

void TFormtsgtsbm::LeaveEditState()
{
    m_editing = false;
    for (QToolButton *button : std::as_const(m_editLocked))
        button->setEnabled(true);
    DBNavigator1->setEnabled(true);
    DBGrid1->setEnabled(true);
    // The focus leaves the disabled edit page for the grid, where the browse keys work.
    const QWidget *focus = QApplication::focusWidget();
    const bool focusInPanel
        = focus && (Panel3->isAncestorOf(focus) || focus == Buttonyes || focus == Buttonno);
    Panel3->setEnabled(false);
    Buttonyes->setEnabled(false);
    Buttonno->setEnabled(false);
    if (!focus || focusInPanel) {
        if (DBGrid1->isVisible())
            DBGrid1->setFocus();
        else
            PageControl1->setFocus();
    }
    UpdateContentButtons();
}

void TFormtsgtsbm::startEdit(const CatalogueRecord &record, bool isNew)
{
    m_isNew = isNew;
    m_before.reset();
    if (!isNew) {
        const auto text = [&record](const char *field) {
            return record.value(QLatin1String(field)).toString();
        };
        m_before = ShelfRegistration { shelfNumberingKey(
                                           m_state.ShelfNoMode, text("FLH"), text("DYZRZ")),
            shelfNumberPart(text("PJH")) };
    }
    m_rememberedKey.clear();
    PageControl1->setCurrentIndex(0);
    Panel3->setRecord(record);
    EnterEditState();
}

void TFormtsgtsbm::focusField(const QString &field)
{
    if (field == QLatin1String("FBS")) {
        ButtonTXM->setFocus();
        return;
    }
    if (QWidget *editor = Panel3->editorFor(field))
        editor->setFocus();
}

void TFormtsgtsbm::fieldEntered(const QString &field)
{
    if (!m_editing)
        return;
    const QString &mode = m_state.ShelfNoMode;
    if (field == QLatin1String("FLH") && mode == QLatin1String("1"))
        m_rememberedKey = Panel3->text(field).trimmed();
    else if (field == QLatin1String("DYZRZ") && mode == QLatin1String("2"))
        m_rememberedKey = Panel3->text(field).trimmed();
}

void TFormtsgtsbm::fieldLeft(const QString &field)
{
    if (!m_editing)
        return;
    if (field == QLatin1String("BMRQ")) {
        ButtonTXM->setFocus();
        return;
    }
    if (field != QLatin1String("FLH") && field != QLatin1String("DYZRZ"))
        return;
    try {
        const ShelfNumberOnLeave given = shelfNumberOnLeave(m_db, m_state,
            field == QLatin1String("FLH") ? ShelfNumberField::ClassNumber
                                          : ShelfNumberField::FirstAuthor,
            m_rememberedKey, Panel3->text(QStringLiteral("FLH")),
            Panel3->text(QStringLiteral("DYZRZ")), Panel3->text(QStringLiteral("PJH")));
        if (given.changed)
            Panel3->setText(QStringLiteral("PJH"), given.shelfNumber);
    } catch (const DbError &error) {
        showMessage(this, error.text(), MessageIcon::Error);
    }
}

void TFormtsgtsbm::SpeedButtonaddClick()
{
    if (m_editing || !SpeedButtonadd->isEnabled())
        return;
    const bool copyPrevious = CheckBox1->isEnabled() && CheckBox1->isChecked();
    startEdit(newTitleRecord(m_state, currentRecord(), copyPrevious), true);
}

void TFormtsgtsbm::SpeedButtoneditClick()
{
    if (m_editing || !SpeedButtonedit->isEnabled() || currentKey().isEmpty())
        return;
    startEdit(currentRecord(), false);
}

bool TFormtsgtsbm::ButtonyesClick()
{
    if (!m_editing)
        return false;
    CatalogueSaveRequest request;
    request.record = Panel3->record();
    request.before = m_isNew ? std::nullopt : m_before;
    request.markNewBook = m_registerMark;
    request.adding = m_isNew;
    const CatalogueSaveOutcome outcome = saveCatalogueRecord(m_db, m_state, request);
    switch (outcome.status) {
    case CatalogueSaveOutcome::Status::Refused:
        showMessage(this, outcome.message, MessageIcon::Information);
        focusField(outcome.focusField);
        return false;
    case CatalogueSaveOutcome::Status::Failed:
        showMessage(this, outcome.message, MessageIcon::Error);
        return false;
    case CatalogueSaveOutcome::Status::Saved:
        break;
    }
    if (outcome.newBookMarked)
        m_registerMark = false;
    LeaveEditState();
    reload(outcome.record.value(kKey).toString());
    return true;
}

void TFormtsgtsbm::ButtonnoClick()
{
    if (!m_editing)
        return;
    const QString key = Panel3->record().value(kKey).toString();
    LeaveEditState();
    // Copies entered for a title that was never stored go with it.
    if (!key.isEmpty())
        discardUnsavedTitleCopies(m_db, key);
    reload(currentKey());
}

void TFormtsgtsbm::SpeedButtondeletClick()
{
    if (m_editing || !SpeedButtondelet->isEnabled() || currentKey().isEmpty())
        return;
    const QString key = currentKey();
    const QString title = currentRecord().value(QStringLiteral("TITLE")).toString();
    if (!askYesNo(this, deleteTitleQuestion(title)))
        return;
    const DeleteTitleOutcome outcome = deleteCatalogueRecord(m_db, m_state, key);
    if (outcome.status == DeleteTitleOutcome::Status::Lent)
        showMessage(this, outcome.message, MessageIcon::Error);
    else if (outcome.status == DeleteTitleOutcome::Status::Failed)
        showMessage(this, outcome.message, MessageIcon::Information);
    reload(outcome.status == DeleteTitleOutcome::Status::Deleted ? QString() : key);
}

void TFormtsgtsbm::takeSearchResult(bool newBook)
{
    Querytsgc->clear();
    QList<GridColumn> columns = gridColumns(DBGrid1);
    if (newBook) {
        columns.erase(std::remove_if(columns.begin(), columns.end(),
                          [](const GridColumn &column) {
                              return !kNewBookFields.contains(column.field.toUpper());
                          }),
            columns.end());
    }
    CatalogueSearchResult result;
    if (newBook) {
        TFormtsbmxzxs1 dialog(m_db, Querytsgc, columns, this);
        Interaction::current().exec(dialog);
        result = dialog.result();
    } else {
        TFormtsbmfindone dialog(m_db, Querytsgc, columns, this);
        Interaction::current().exec(dialog);
        result = dialog.result();
    }
    if (!result.open)
        return;

    CatalogueRecord record;
    if (result.foundNothing()) {
        record = typedTitleRecord(m_state, result.typed);
    } else if (newBook) {
        record = recordFromNewBook(m_state, *result.current);
        // The register row becomes catalogued with the title's first save.
        m_registerMark = true;
    } else {
        record = recordFromDuplicate(m_state, *result.current);
    }
    if (!newBook)
        record.insert(QStringLiteral("ZD"), QStringLiteral("平装本"));
    startEdit(record, true);
}

void TFormtsgtsbm::SpeedButtonxzClick()
{
    if (m_editing || !SpeedButtonxz->isEnabled())
        return;
    takeSearchResult(true);
}

void TFormtsgtsbm::SpeedButtonccClick()
{
    if (m_editing || !SpeedButtoncc->isEnabled())
        return;
    takeSearchResult(false);
}

void TFormtsgtsbm::SpeedButtonbmcxClick()
{
    if (m_editing || !SpeedButtonbmcx->isEnabled())
        return;
    const QueryRequest request { QStringLiteral("TSG_TSGC"), QStringLiteral("tsg_TSGC"), {},
        QStringLiteral("^SJHRK^XSZR^") };
    if (runQueryBuilder(this, request, Querytsgc) && Querytsgc->rowCount() > 0)
        moveToKey(Querytsgc->record(0).value(kKey).toString());
}

void TFormtsgtsbm::SpeedButtonLocateClick()
{
    if (m_editing || !SpeedButtonLocate->isEnabled())
        return;
    LocateRequest request;
    request.LocateField = QStringLiteral("TITLE");
    request.columnTitle = QStringLiteral("正题名");
    const int column = DBGrid1->currentIndex().column();
    if (PageControl1->currentWidget() == DBGrid1 && column >= 0
        && !DBGrid1->isColumnHidden(column)) {
        request.LocateField = Tabletsgc->record().fieldName(column);
        request.columnTitle = Tabletsgc->headerData(column, Qt::Horizontal).toString();
    }
    request.BarcodeLength = m_state.BarcodeLength;
    const LocateChoice choice = runLocateDialog(request, this);
    if (choice.kind == LocateChoice::Kind::None)
        return;
    QString field = request.LocateField;
    QString value = choice.value;
    LocateMatch match = choice.match;
    if (choice.kind == LocateChoice::Kind::Barcode) {
        const LocateTarget target = locateByBarcode(m_db, m_state, choice.value, field);
        field = target.field;
        value = target.value;
        match = LocateMatch::Exact;
    }
    const int searched = Tabletsgc->record().indexOf(field);
    const int row = findLocateRow(*Tabletsgc, searched, value, match);
    if (row >= 0)
        DBGrid1->selectRow(row);
}

void TFormtsgtsbm::SpeedButton2Click()
{
    TFormtsgtxmjc::run(m_db, m_state, this);
}

void TFormtsgtsbm::SpeedButtonPrintClick()
{
    if (m_editing || !SpeedButtonPrint->isEnabled())
        return;
    TFormtsgtsbmsz::run(m_state, m_db, this);
}

void TFormtsgtsbm::ButtonTXMClick()
{
    if (!ButtonTXM->isEnabled())
        return;
    const CatalogueRecord record = m_editing ? Panel3->record() : currentRecord();
    const QString key = record.value(kKey).toString();
    if (key.isEmpty())
        return;
    const RecordEditState state = !m_editing ? RecordEditState::Browsing
        : m_isNew                            ? RecordEditState::Adding
                                             : RecordEditState::Editing;
    const CopiesDialogResult result
        = TFormtsgtsbmtxm::run(m_db, m_state, CopyStore::catalogue(m_db), key, state,
            record.value(QStringLiteral("CONTFILE")).toString(), this);
    if (result.enterEditState && !m_editing)
        startEdit(record, false);
    if (result.saved)
        Panel3->setText(QStringLiteral("FBS"), QString::number(result.copies));
    if (result.contentFileChosen)
        Panel3->setText(QStringLiteral("CONTFILE"), result.contentFile);
}

void TFormtsgtsbm::showShelfNumberBrowse()
{
    if (!m_editing)
        return;
    TFormtsgtsbmpjh dialog(m_state, m_db, Panel3->text(QStringLiteral("FLH")),
        Panel3->text(QStringLiteral("DYZRZ")), this);
    Interaction::current().exec(dialog);
}

void TFormtsgtsbm::NExportClick()
{
    // The grid does not follow the table while the file is read.
    DBGrid1->setUpdatesEnabled(false);
    runMarcImport(this, m_db, m_state, m_clock, StatusPanel2);
    DBGrid1->setUpdatesEnabled(true);
    reload(currentKey());
}

void TFormtsgtsbm::NImportClick()
{
    QModelIndexList selected = DBGrid1->selectionModel()->selectedRows();
    QStringList keys;
    if (selected.size() >= 2) {
        std::sort(selected.begin(), selected.end(),
            [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
        for (const QModelIndex &index : std::as_const(selected))
            keys << Tabletsgc->record(index.row()).value(kKey).toString();
    }
    const QString current = currentKey();
    if (runMarcExport(this, m_db, keys, m_clock)) {
        if (keys.isEmpty() && Tabletsgc->rowCount() > 0)
            DBGrid1->selectRow(Tabletsgc->rowCount() - 1);
        else
            moveToKey(current);
    }
}

void TFormtsgtsbm::closeEvent(QCloseEvent *event)
{
    if (m_editing) {
        event->ignore();
        return;
    }
    IniFile(m_state.settingsFile())
        .writeString(kSection, kLayoutKey, currentCaptionedColumnLayout(DBGrid1));
    FeatureWindow::closeEvent(event);
}

} // namespace lectora
