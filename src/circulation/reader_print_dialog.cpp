/*
 * Builds the reader printing dialog: a choice of readers by department or by card number, then two
 * tabs, one for a column list of readers and one for library cards. The list tab's ticked fields
 * become the columns of the grid DBGriddysz. Each header keeps its field in Qt::UserRole and each
 * column width is its print width. printColumns reads them back, and listSettings, the width
 * warning, the saved layout and the list report all go through it. Saved settings are read once
 * when the dialog is built and written back by the destructor. Preview and print build a report
 * document from the current tab and the readers chosen at that moment.
 */
#include "circulation/reader_print_dialog.h"

#include "circulation/departments.h"
#include "circulation/readers.h"
#include "platform/ini_file.h"
#include "platform/sql_query.h"
#include "platform/table_schema.h"
#include "shell/app_state.h"
#include "shell/enter_moves_focus.h"
#include "shell/guarded_action.h"
#include "shell/print_settings_dialog.h"
#include "shell/report_preview.h"
#include "shell/settings.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lectora {

namespace {

// Makes a spin box for low..high showing value; QSpinBox clamps a saved value outside the range,
// so a stored rows-per-page of 0 shows as 1.
QSpinBox *spin(int low, int high, int value)
{
    auto *box = new QSpinBox;
    box->setRange(low, high);
    box->setValue(value);
    return box;
}

} // namespace

// Builds the reader choice, both tabs and the buttons in that order. showSavedColumns runs last
// because it ticks items in CheckListBoxzd and connects to widgets that only exist once the list
// page is built.
ReaderPrintDialog::ReaderPrintDialog(const AppState &state, QSqlDatabase db, QWidget *parent)
    : QDialog(parent)
    , m_state(state)
    , m_db(db)
{
    setObjectName(QStringLiteral("Formtsgdzdjsz"));
    setWindowTitle(QStringLiteral("打印设置"));
    // The same settings file is written by the destructor, so the dialog opens with what was shown
    // when it last closed.
    const IniFile ini(state.settingsFile());
    // Kept in a local because both the list page and showSavedColumns need it.
    const PrintPageSettings list = readReaderListSettings(ini);
    auto *main = new QVBoxLayout(this);
    main->addWidget(buildReaderChoice());
    PageControl1 = new QTabWidget(this);
    main->addWidget(PageControl1, 1);
    // The list is tab index 0; preview and print test currentIndex() == 0 to choose between the
    // list and the card document.
    PageControl1->addTab(buildListPage(list), QStringLiteral("打印读者名单"));
    PageControl1->addTab(buildCardPage(CardPrintSettings::read(ini)), QStringLiteral("图书借阅证"));
    main->addLayout(buildButtons());
    showSavedColumns(list);
}

// Which readers: those of a department or the one with a card number.
QGroupBox *ReaderPrintDialog::buildReaderChoice()
{
    auto *pick = new QGroupBox(QStringLiteral("打印数据"), this);
    auto *pickLayout = new QFormLayout(pick);
    ByDepartment = new QRadioButton(QStringLiteral("读者部门"));
    ByCard = new QRadioButton(QStringLiteral("借阅证号"));
    ComboBox1 = new QComboBox;
    ComboBox2 = new QComboBox;
    // An empty first item; while it is current, selection() hands on an empty text for that list.
    ComboBox1->addItem(QString());
    for (const Department &d : readDepartments(m_db))
        ComboBox1->addItem(d.BMMC);
    ComboBox2->addItem(QString());
    ComboBox2->addItems(readerCardNumbers(m_db));
    // Both lists start disabled with neither radio button checked, so both texts stay empty until
    // one is chosen.
    ComboBox1->setEnabled(false);
    ComboBox2->setEnabled(false);
    pickLayout->addRow(ByDepartment, ComboBox1);
    pickLayout->addRow(ByCard, ComboBox2);
    // Only ByDepartment's toggle is watched. The two radios share a parent, so turning ByCard on
    // turns ByDepartment off and still reaches this slot. The list not in use goes back to its
    // empty item, so the two texts cannot both be non-empty after a choice.
    onAction(ByDepartment, &QRadioButton::toggled, this, [this](bool on) {
        ComboBox1->setEnabled(on);
        ComboBox2->setEnabled(!on);
        (on ? ComboBox2 : ComboBox1)->setCurrentIndex(0);
    });

    return pick;
}

// The list of readers: the columns to print, the page and the paper.
QWidget *ReaderPrintDialog::buildListPage(const PrintPageSettings &list)
{
    auto *listPage = new QWidget;
    auto *listLayout = new QGridLayout(listPage);
    CheckListBoxzd = new QListWidget;
    // m_offered keeps the list's order: item i of CheckListBoxzd stands for m_offered[i].
    // showSavedColumns and syncColumns rely on that pairing.
    m_offered = printableReaderFields(m_db);
    for (const OfferedColumn &c : m_offered) {
        auto *item = new QListWidgetItem(c.title, CheckListBoxzd);
        // Every field starts unticked; showSavedColumns ticks the saved ones once the list is
        // built.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    auto *all = new QPushButton(QStringLiteral("全选"));
    auto *none = new QPushButton(QStringLiteral("清除"));
    auto *fieldsBox = new QGroupBox(QStringLiteral("打印字段设置"));
    auto *fieldsLayout = new QVBoxLayout(fieldsBox);
    fieldsLayout->addWidget(CheckListBoxzd);
    fieldsLayout->addWidget(all);
    fieldsLayout->addWidget(none);
    listLayout->addWidget(fieldsBox, 0, 0, 2, 1);
    auto *pageBox = new QGroupBox(QStringLiteral("页面设置"));
    auto *pageLayout = new QFormLayout(pageBox);
    // Rows per page and left margin are both held to 1..100.
    UpDownhs = spin(1, 100, list.rowsPerPageValue());
    updownzbj = spin(1, 100, list.leftMarginValue());
    pageLayout->addRow(QStringLiteral("每页行数"), UpDownhs);
    pageLayout->addRow(QStringLiteral("左边距"), updownzbj);
    listLayout->addWidget(pageBox, 0, 1);
    auto *paperBox = new QGroupBox(QStringLiteral("纸张"));
    auto *paperLayout = new QFormLayout(paperBox);
    ComboBoxzz = new QComboBox;
    ComboBoxzz->addItems(printPaperCaptions());
    ComboBoxzz->setCurrentIndex(list.paperIndex);
    MaskEditkd = new QLineEdit(list.paperWidth);
    MaskEditgd = new QLineEdit(list.paperHeight);
    // At most four characters for the custom width and height.
    MaskEditkd->setMaxLength(4);
    MaskEditgd->setMaxLength(4);
    ListPortrait = new QRadioButton(QStringLiteral("  纵 向"));
    ListLandscape = new QRadioButton(QStringLiteral("  横 向"));
    (list.orientation == 1 ? ListLandscape : ListPortrait)->setChecked(true);
    auto *listTurn = new QButtonGroup(this);
    listTurn->addButton(ListPortrait);
    listTurn->addButton(ListLandscape);
    paperLayout->addRow(ComboBoxzz);
    paperLayout->addRow(QStringLiteral("宽度:"), MaskEditkd);
    paperLayout->addRow(QStringLiteral("高度:"), MaskEditgd);
    paperLayout->addRow(QStringLiteral("打印方向"), ListPortrait);
    paperLayout->addRow(QString(), ListLandscape);
    listLayout->addWidget(paperBox, 1, 1);
    // No rows at all: the grid shows only the chosen columns as headers, and the user sizes a
    // column by dragging its header.
    DBGriddysz = new QTableWidget(0, 0);
    tabLeavesGrid(DBGriddysz);
    listLayout->addWidget(DBGriddysz, 2, 0, 1, 2);
    // Columns past the page's edge are left off: say so while choosing.
    LabelWidthWarning = newPrintWarningLabel(QStringLiteral("LabelWidthWarning"));
    listLayout->addWidget(LabelWidthWarning, 3, 0, 1, 2);
    // listSettings takes the custom width and height through m_listPaperSize, not from the two
    // edits directly.
    m_listPaperSize = new PaperSizeEdits(ComboBoxzz, MaskEditkd, MaskEditgd);

    // Each item whose state changes emits itemChanged, and syncColumns is connected to it. Ticking
    // all items therefore runs syncColumns once for each item that was unticked.
    onAction(all, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < CheckListBoxzd->count(); ++i)
            CheckListBoxzd->item(i)->setCheckState(Qt::Checked);
    });
    onAction(none, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < CheckListBoxzd->count(); ++i)
            CheckListBoxzd->item(i)->setCheckState(Qt::Unchecked);
    });
    return listPage;
}

// The reader cards: the side, the notice printed on the back, the paper.
QWidget *ReaderPrintDialog::buildCardPage(const CardPrintSettings &card)
{
    auto *cardPage = new QWidget;
    auto *cardLayout = new QGridLayout(cardPage);
    CardFront = new QRadioButton(QStringLiteral("图书借阅证正面"));
    CardBack = new QRadioButton(QStringLiteral("图书借阅证背面"));
    // The side is not part of CardPrintSettings, so the dialog always opens on the front.
    CardFront->setChecked(true);
    auto *sides = new QGroupBox;
    auto *sidesLayout = new QVBoxLayout(sides);
    sidesLayout->addWidget(CardFront);
    sidesLayout->addWidget(CardBack);
    cardLayout->addWidget(sides, 0, 0);
    auto *noticeBox = new QGroupBox(QStringLiteral("读者须知"));
    auto *noticeLayout = new QFormLayout(noticeBox);
    // Read-only at first. It is saved on close by the destructor whichever side was chosen.
    Memo1 = new QPlainTextEdit(readReaderNotice(m_state));
    Memo1->setReadOnly(true);
    // Notice height and width are held to 0..500.
    UpDownMemoHt = spin(0, 500, card.noticeHeight);
    UpDownMemoWd = spin(0, 500, card.noticeWidth);
    noticeLayout->addRow(Memo1);
    noticeLayout->addRow(QStringLiteral("高度："), UpDownMemoHt);
    noticeLayout->addRow(QStringLiteral("宽度："), UpDownMemoWd);
    cardLayout->addWidget(noticeBox, 1, 0);
    auto *cardPaper = new QGroupBox(QStringLiteral("纸张"));
    auto *cardPaperLayout = new QFormLayout(cardPaper);
    ComboBox3 = new QComboBox;
    ComboBox3->addItems(printPaperCaptions());
    ComboBox3->setCurrentIndex(card.paperIndex);
    MaskEditwdt = new QLineEdit(card.paperWidth);
    MaskEditHgt = new QLineEdit(card.paperHeight);
    // Left margin, top margin and card spacing are each held to 0..100.
    UpDownzjMl = spin(0, 100, card.leftMarginMm);
    UpDownMTop = spin(0, 100, card.topMarginMm);
    UpDownZjjj = spin(0, 100, card.spacing);
    CardPortrait = new QRadioButton(QStringLiteral("  纵 向"));
    CardLandscape = new QRadioButton(QStringLiteral("  横 向"));
    (card.orientation == 1 ? CardLandscape : CardPortrait)->setChecked(true);
    auto *cardTurn = new QButtonGroup(this);
    cardTurn->addButton(CardPortrait);
    cardTurn->addButton(CardLandscape);
    cardPaperLayout->addRow(ComboBox3);
    cardPaperLayout->addRow(QStringLiteral("宽度:"), MaskEditwdt);
    cardPaperLayout->addRow(QStringLiteral("高度:"), MaskEditHgt);
    cardPaperLayout->addRow(QStringLiteral("左边距"), UpDownzjMl);
    cardPaperLayout->addRow(QStringLiteral("上边距"), UpDownMTop);
    cardPaperLayout->addRow(QStringLiteral("证件间距"), UpDownZjjj);
    cardPaperLayout->addRow(QStringLiteral("打印方向"), CardPortrait);
    cardPaperLayout->addRow(QString(), CardLandscape);
    cardLayout->addWidget(cardPaper, 0, 1, 2, 1);
    // Width and height can be typed only while the chosen paper is the custom one. It is called
    // once straight away so that the saved paper sets the edits' state.
    auto customCard = [this] {
        const bool custom = isCustomPaper(ComboBox3->currentIndex());
        MaskEditwdt->setEnabled(custom);
        MaskEditHgt->setEnabled(custom);
    };
    onAction(ComboBox3, &QComboBox::currentIndexChanged, this, customCard);
    customCard();
    // Choosing the back makes the notice editable and enables its height and width; choosing the
    // front makes the notice read-only and disables both.
    onAction(CardBack, &QRadioButton::toggled, this, [this](bool back) {
        Memo1->setReadOnly(!back);
        UpDownMemoHt->setEnabled(back);
        UpDownMemoWd->setEnabled(back);
    });

    return cardPage;
}

// Close only accepts the dialog. Saving is left to the destructor, so settings are kept however
// the dialog ends.
QHBoxLayout *ReaderPrintDialog::buildButtons()
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *previewButton = new QPushButton(QStringLiteral("预览"));
    auto *printButton = new QPushButton(QStringLiteral("打印"));
    auto *closeButton = new QPushButton(QStringLiteral("关闭"));
    buttons->addWidget(previewButton);
    buttons->addWidget(printButton);
    buttons->addWidget(closeButton);
    onAction(previewButton, &QPushButton::clicked, this, &ReaderPrintDialog::preview);
    onAction(printButton, &QPushButton::clicked, this, &ReaderPrintDialog::print);
    onAction(closeButton, &QPushButton::clicked, this, &QDialog::accept);

    return buttons;
}

// The saved columns, then the ticks follow them; the warning follows every change of
// the columns or the page.
void ReaderPrintDialog::showSavedColumns(const PrintPageSettings &list)
{
    // Turns the saved field layout into columns, matched against m_offered. Each offered field
    // that a saved column names is ticked, comparing names without regard to case. The itemChanged
    // connection is made only afterwards, so these ticks do not run syncColumns over the saved
    // widths.
    const QList<PrintColumn> saved = printColumnsFromLayout(list.fieldName, m_offered);
    for (int i = 0; i < m_offered.size(); ++i)
        for (const PrintColumn &c : saved)
            if (c.field.compare(m_offered.at(i).field, Qt::CaseInsensitive) == 0)
                CheckListBoxzd->item(i)->setCheckState(Qt::Checked);
    // LabelWidthWarning already exists here, so this also shows the warning for the saved columns.
    showColumns(saved);
    onAction(CheckListBoxzd, &QListWidget::itemChanged, this, &ReaderPrintDialog::syncColumns);
    const auto update = [this] { updateWidthWarning(); };
    // The warning is computed again when a column is resized or when the left margin, paper,
    // custom size or orientation changes.
    connect(DBGriddysz->horizontalHeader(), &QHeaderView::sectionResized, this, update);
    connect(updownzbj, &QSpinBox::valueChanged, this, update);
    connect(ComboBoxzz, &QComboBox::currentIndexChanged, this, update);
    connect(MaskEditkd, &QLineEdit::textChanged, this, update);
    connect(MaskEditgd, &QLineEdit::textChanged, this, update);
    // ListPortrait needs no connection of its own: in the button group, a change of orientation
    // toggles both radios, and ListLandscape's toggle reports it.
    connect(ListLandscape, &QRadioButton::toggled, this, update);
    updateWidthWarning();
}

// Reads every setting from the widgets, which are still alive here because QObject deletes its
// children only after this body returns.
ReaderPrintDialog::~ReaderPrintDialog()
{
    IniChanges changes;
    listSettings().addTo(changes, kReaderPrintSection, false);
    cardSettings().addTo(changes);
    // Told over no window: this one is going.
    saveSettings(nullptr, m_state.settingsFile(), changes);
    runAction(nullptr, [&] { writeReaderNotice(m_state, Memo1->toPlainText()); });
}

// Replaces the grid's headers with the given columns. The field goes into Qt::UserRole for
// printColumns to read back, and the width becomes the print width. The null check on the label
// lets this run before the list page has made the label.
void ReaderPrintDialog::showColumns(const QList<PrintColumn> &columns)
{
    DBGriddysz->setColumnCount(int(columns.size()));
    for (int i = 0; i < columns.size(); ++i) {
        auto *header = new QTableWidgetItem(columns.at(i).title);
        header->setData(Qt::UserRole, columns.at(i).field);
        DBGriddysz->setHorizontalHeaderItem(i, header);
        DBGriddysz->setColumnWidth(i, columns.at(i).width);
    }
    if (LabelWidthWarning)
        updateWidthWarning();
}

void ReaderPrintDialog::updateWidthWarning()
{
    showPrintWarning(LabelWidthWarning, printWidthWarning(listSettings(), printColumns()));
}

// Reads the columns left to right from the header items. showColumns gives every column a header
// item, so h is set for each index.
QList<PrintColumn> ReaderPrintDialog::printColumns() const
{
    QList<PrintColumn> columns;
    for (int i = 0; i < DBGriddysz->columnCount(); ++i) {
        const QTableWidgetItem *h = DBGriddysz->horizontalHeaderItem(i);
        columns << PrintColumn { h->data(Qt::UserRole).toString(), h->text(),
            DBGriddysz->columnWidth(i) };
    }
    return columns;
}

// Builds one ticked flag per list item in m_offered's order, and syncPrintColumns merges the flags
// with the current columns. A column given a new width gets it from newPrintColumnWidth with 80
// and the grid viewport's width.
void ReaderPrintDialog::syncColumns()
{
    QList<bool> ticked;
    for (int i = 0; i < CheckListBoxzd->count(); ++i)
        ticked << (CheckListBoxzd->item(i)->checkState() == Qt::Checked);
    const int gridWidth = DBGriddysz->viewport()->width();
    const QList<PrintColumn> before = printColumns();
    QList<PrintColumn> columns = syncPrintColumns(before, m_offered, ticked,
        [gridWidth](const OfferedColumn &c) { return newPrintColumnWidth(c, 80, gridWidth); });
    // A field starts as wide as the field may be. Where the list would then be wider than
    // the paper, the columns just chosen start as wide as the readers' values instead, so
    // that the card number and the name still print whole beside a long department.
    if (!printWidthWarning(listSettings(), columns).isEmpty()) {
        // Filled at most once per dialog, by one query over every reader row. Only the offered
        // fields that the TSG_READER table really has are selected. If it has none of them, the
        // offered columns are used unmeasured.
        if (!m_measured) {
            const TableColumns table(m_db, QStringLiteral("TSG_READER"));
            QStringList fields;
            for (const OfferedColumn &c : m_offered)
                if (table.contains(c.field))
                    fields << table.quoted(c.field);
            m_measured = fields.isEmpty() ? m_offered
                                          : measuredOver(
                                              m_offered,
                                              [&] {
                                                  return execSql(m_db,
                                                      QStringLiteral("SELECT %1 FROM TSG_READER")
                                                          .arg(fields.join(QLatin1Char(','))));
                                              },
                                              ListFieldTypes::load(m_db, "TSG_READER"));
        }
        // Only columns not found in before are changed, and only ever narrowed. std::min keeps the
        // width when the measured width is larger: a new column sized 150 whose measured width
        // comes to 60 becomes 60, while one measured at 200 stays 150.
        for (PrintColumn &column : columns)
            if (!before.contains(column))
                for (const OfferedColumn &c : m_offered)
                    if (c.field.compare(column.field, Qt::CaseInsensitive) == 0)
                        column.width = std::min(column.width,
                            newPrintColumnWidth(measuredColumn(c, *m_measured), 80, gridWidth));
    }
    // Also updates the width warning, since the label exists by now.
    showColumns(columns);
}

// A department text and a card text; after either radio is chosen, the one not in use is empty.
ReaderSelection ReaderPrintDialog::selection() const
{
    return { ComboBox1->currentText(), ComboBox2->currentText() };
}

// Built from the widgets on each call. Rows and margin are kept as text, and fieldName is the
// layout of the grid's current columns, so their order and widths are saved too.
PrintPageSettings ReaderPrintDialog::listSettings() const
{
    PrintPageSettings s;
    s.rowsPerPage = QString::number(UpDownhs->value());
    s.leftMargin = QString::number(updownzbj->value());
    s.paperIndex = ComboBoxzz->currentIndex();
    s.paperWidth = m_listPaperSize->customWidth();
    s.paperHeight = m_listPaperSize->customHeight();
    s.orientation = ListLandscape->isChecked() ? 1 : 0;
    s.fieldName = printColumnsLayout(printColumns());
    return s;
}

CardPrintSettings ReaderPrintDialog::cardSettings() const
{
    CardPrintSettings s;
    s.paperIndex = ComboBox3->currentIndex();
    s.paperWidth = MaskEditwdt->text();
    s.paperHeight = MaskEditHgt->text();
    s.orientation = CardLandscape->isChecked() ? 1 : 0;
    s.spacing = UpDownZjjj->value();
    s.noticeHeight = UpDownMemoHt->value();
    s.noticeWidth = UpDownMemoWd->value();
    s.leftMarginMm = UpDownzjMl->value();
    s.topMarginMm = UpDownMTop->value();
    return s;
}

// Readers are queried again on each call, so preview and print show the selection as it stands at
// that moment.
report::Document ReaderPrintDialog::listDocument() const
{
    return report::layout(buildReaderListReport(listSettings(), printColumns()),
        selectReadersForPrint(m_db, selection()));
}

// The settings file is read again here for the value printed on the front. The back prints the
// notice as it is typed now, before it is saved.
report::Document ReaderPrintDialog::cardDocument() const
{
    const IniFile ini(m_state.settingsFile());
    const report::Report card = CardBack->isChecked()
        ? buildCardBackReport(cardSettings(), Memo1->toPlainText())
        : buildCardFrontReport(
            cardSettings(), ini.readString(QStringLiteral("TSGCS"), QStringLiteral("TSGMC")));
    return report::layout(card, selectReadersForPrint(m_db, selection()));
}

void ReaderPrintDialog::preview()
{
    // One preview at a time, showing what is chosen now; owned by the dialog so it takes
    // clicks while the dialog is open.
    if (m_preview.window())
        m_preview.window()->close();
    // Any tab other than index 0 previews cards.
    m_preview.open(this, PageControl1->currentIndex() == 0 ? listDocument() : cardDocument());
}

void ReaderPrintDialog::print()
{
    // Only the list goes straight to the printer; on the card tab, Print opens the same preview
    // that the preview button opens.
    if (PageControl1->currentIndex() == 0)
        printReport(this, listDocument());
    else
        preview();
}

} // namespace lectora
