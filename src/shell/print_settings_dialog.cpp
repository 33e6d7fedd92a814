/*
 * Runs the print settings dialog of a list. The tick list of offered columns drives a header-only
 * grid whose section order and widths are the printed columns. Any change to that grid, the paper,
 * margin, orientation or size recomputes the too-wide warning. PaperSizeEdits keeps the size edits
 * in step with the paper choice. m_filling stops ticks set in code from rebuilding the columns.
 * The free functions measure the values of offered columns for their widths, either from a model's
 * held rows or from a forward query, and export the printed rows through a grid that is never
 * shown.
 */
#include "shell/print_settings_dialog.h"

#include "platform/database_error.h"
#include "platform/interaction.h"
#include "platform/work_progress.h"
#include "shell/enter_moves_focus.h"
#include "shell/grid_columns.h"
#include "shell/grid_export.h"
#include "shell/guarded_action.h"
#include "shell/money_delegate.h"

#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lectora {

namespace {

// This is also the width gridWidth falls back on before the layout gives the grid its real width.
constexpr int kGridMinimumWidth = 560;

} // namespace

// Gives the column's MoneyDelegate picture. It is empty for no grid, a negative column, or any
// other delegate.
QString gridPicture(const QTableView *grid, int column)
{
    if (!grid || column < 0)
        return {};
    const auto *numbers = dynamic_cast<const MoneyDelegate *>(grid->itemDelegateForColumn(column));
    return numbers ? numbers->picture() : QString();
}

namespace {

// One offered column's values as they are read, row by row: only the longest texts are
// kept (widestValueWidth measures no others) and, under a number, the sum and the largest
// magnitude.
struct ValueMeasure
{
    // Points into the offered list that valueMeasures was given, so that list must not be resized
    // while the measures live; finish writes through this pointer.
    OfferedColumn *column = nullptr;
    int index = -1; // in the rows' record
    ListColumnType type = ListColumnType::Text;
    QString format;
    LongestTexts widest;
    double sum = 0;
    // The largest absolute value seen, used for the estimated sum when only some of the rows were
    // read.
    double largest = 0;

    void add(const QVariant &value)
    {
        widest.add(report::displayText(value, format));
        const double number = value.toDouble();
        sum += number;
        largest = std::max(largest, std::abs(number));
    }

    // `sampled`: whether every row was measured; else the sum printed under the column is
    // taken as wide as `rows` rows of the largest value measured would make it.
    void finish(bool sampled, qint64 rows)
    {
        // For example, with a largest value of 1234.5 over 1000 rows, the estimated total is
        // 1234500, which a decimal column prints as "1,234,500.00". Zero rows count as one.
        const double total = sampled ? sum : largest * double(std::max<qint64>(rows, 1));
        // The sum a report prints under the column: its thousands and its fen.
        QStringList texts = widest.texts();
        if (isDecimalType(type))
            texts << report::formatNumeric(QStringLiteral("#,##0.00"), total);
        else if (isIntegerType(type))
            texts << report::formatNumeric(QStringLiteral("#,##0"), qint64(total));
        column->valueWidth = widestValueWidth(texts);
    }
};

// Offered fields missing from the record get no measure and keep their valueWidth. The others get
// their text flag here. Their format is the grid's picture, or the money picture for a currency
// column that has none.
QList<ValueMeasure> valueMeasures(QList<OfferedColumn> &offered, const QSqlRecord &record,
    const QTableView *grid, const ListFieldTypes &types)
{
    QList<ValueMeasure> measures;
    for (OfferedColumn &o : offered) {
        const int index = record.indexOf(o.field);
        if (index < 0)
            continue;
        const ListColumnType type = types.typeOf(o.field, record);
        o.text = type == ListColumnType::Text || type == ListColumnType::Other;
        QString format = gridPicture(grid, index);
        if (format.isEmpty() && type == ListColumnType::Currency)
            format = kMoneyPicture;
        // The measure starts with no texts, a sum of 0 and a largest of 0.
        measures << ValueMeasure { &o, index, type, format, {}, 0 };
    }
    return measures;
}

} // namespace

QList<int> measuredRowNumbers(const QSqlQueryModel &rows, const QTableView *grid)
{
    // The rows the model holds already, never more: a long list holds a few pages, and
    // reading it to its end for a width would stall the window for minutes.
    QList<int> numbers;
    const int held = rows.rowCount();
    // The first min(held, kMeasuredRows) rows are always measured.
    for (int r = 0; r < std::min(held, kMeasuredRows); ++r)
        numbers << r;
    if (grid && grid->model() == &rows && grid->isVisible()) {
        // rowAt gives -1 above the first row, which is read as row 0. Below the last row it also
        // gives -1, which is read as the last held row.
        const int first = std::max(grid->rowAt(0), 0);
        int last = grid->rowAt(grid->viewport()->height() - 1);
        if (last < 0)
            last = held - 1;
        // Starting no lower than kMeasuredRows keeps rows already listed from being measured
        // twice. For example, with first visible row 500, rows 500 to min(last, 500 +
        // kMeasuredRows) are added.
        for (int r = std::max(first, kMeasuredRows); r <= std::min(last, first + kMeasuredRows);
             ++r)
            numbers << r;
    }
    return numbers;
}

void measureOfferedValues(QList<OfferedColumn> &offered, QSqlQueryModel &rows,
    const QTableView *grid, const ListFieldTypes &types)
{
    QList<ValueMeasure> measures = valueMeasures(offered, rows.record(), grid, types);
    const QList<int> numbers = measuredRowNumbers(rows, grid);
    // Row by row, so that a keyed list reads each of its pages once.
    for (int r : numbers)
        for (ValueMeasure &m : measures)
            m.add(rows.data(rows.index(r, m.index), Qt::EditRole));
    // The sum is exact only when the model can fetch nothing more and each held row was measured.
    // Otherwise finish estimates it from the largest value and the held row count.
    const bool everyRow = !rows.canFetchMore() && numbers.size() >= rows.rowCount();
    for (ValueMeasure &m : measures)
        m.finish(everyRow, rows.rowCount());
}

QList<OfferedColumn> measuredOver(QList<OfferedColumn> offered,
    const std::function<QSqlQuery()> &read, const ListFieldTypes &types,
    const std::function<void()> &done)
{
    // The rows are read once, forward, as the statement gives them: a print reads every
    // row its range can give, which a model would hold all at once.
    try {
        // Only the record and forward next() are used, so the query is read once from before its
        // first row. Without a grid there are no pictures, so only currency columns get a format.
        QSqlQuery rows = read();
        QList<ValueMeasure> measures = valueMeasures(offered, rows.record(), nullptr, types);
        // A whole catalogue is read in a second or more: the wait box shows it moving.
        WorkProgress work(kReadingRows);
        qint64 read = 0;
        while (rows.next()) {
            for (ValueMeasure &m : measures)
                m.add(rows.value(m.index));
            // The counter of rows read so far drives the wait box.
            work.step(++read);
        }
        for (ValueMeasure &m : measures)
            m.finish(true, 0);
    } catch (const DbError &error) {
        // The columns stay as offered: the preview or print that follows reads the rows
        // again and tells why they fail. The log keeps this first reason.
        qWarning().noquote() << QStringLiteral("lectora: 列宽没有按数据量出：") << error.text();
    }
    // done runs whether the reading succeeded or failed. A failure before finish leaves those
    // columns' widths as offered.
    if (done) {
        try {
            done();
        } catch (const DbError &error) {
            // What the reading made (a work table) is dropped with the work database at the
            // next start; measuring is no reason to stop the operator.
            qWarning().noquote() << QStringLiteral("lectora: 量列宽所建的临时数据没有删除：")
                                 << error.text();
        }
    }
    return offered;
}

OfferedColumn measuredColumn(const OfferedColumn &column, const QList<OfferedColumn> &measured)
{
    // Matches by field, letter case ignored. A column absent from the measured list comes back as
    // given.
    for (const OfferedColumn &o : measured)
        if (o.field.compare(column.field, Qt::CaseInsensitive) == 0)
            return o;
    return column;
}

// The combo box owns this object, so it is deleted with the combo. m_width and m_height remember
// the custom size, taken at first from the edits' texts.
PaperSizeEdits::PaperSizeEdits(
    QComboBox *paper, QLineEdit *width, QLineEdit *height, QSizeF ownPaperMm)
    : QObject(paper)
    , m_paper(paper)
    , m_widthEdit(width)
    , m_heightEdit(height)
    , m_own(ownPaperMm)
    , m_width(width->text())
    , m_height(height->text())
{
    connect(paper, &QComboBox::currentIndexChanged, this, &PaperSizeEdits::follow);
    // While follow is showing a standard paper's size, m_showing keeps that size from overwriting
    // the remembered custom one.
    connect(width, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!m_showing)
            m_width = text;
    });
    connect(height, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!m_showing)
            m_height = text;
    });
    follow();
}

void PaperSizeEdits::setCustomSize(const QString &width, const QString &height)
{
    // The size is stored first, so follow shows it if the current paper is the custom one.
    m_width = width;
    m_height = height;
    follow();
}

void PaperSizeEdits::follow()
{
    const bool custom = isCustomPaper(m_paper->currentIndex());
    QSizeF shown = report::paperSizeMm(m_paper->currentIndex());
    // An index with no size of its own, such as the report's own paper, shows m_own instead.
    if (shown.isEmpty())
        shown = m_own;
    m_showing = !custom;
    // For the custom paper the remembered text is set back into the edit, so the textChanged
    // handler stores the same value again.
    m_widthEdit->setText(custom ? m_width : QString::number(qRound(shown.width())));
    m_heightEdit->setText(custom ? m_height : QString::number(qRound(shown.height())));
    m_showing = false;
    // Only the custom paper's size can be typed; standard sizes are shown disabled.
    m_widthEdit->setEnabled(custom);
    m_heightEdit->setEnabled(custom);
}

QLabel *newPrintWarningLabel(const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #b00000;"));
    // Room for two lines is reserved from the start, so a note of up to two lines does not move
    // the controls.
    label->setMinimumHeight(2 * label->fontMetrics().lineSpacing() + 4);
    return label;
}

void showPrintWarning(QLabel *note, const QString &text)
{
    // Identical text returns at once, so the frequent calls made while a section is dragged cost
    // nothing.
    if (note->text() == text)
        return;
    note->setText(text);
    // A shown window keeps its height: the layout would give the wrapped note its lines
    // by squeezing the controls above it.
    QWidget *window = note->window();
    if (!window->isVisible() || !window->layout())
        return;
    // Activating first makes heightForWidth count the new text. The window only ever grows here;
    // it is never shrunk.
    window->layout()->activate();
    const int wanted
        = qMax(window->heightForWidth(window->width()), window->minimumSizeHint().height());
    if (wanted > window->height())
        window->resize(window->width(), wanted);
}

bool exportPrintedRows(ExportTarget target, QSqlQueryModel &rows, const QList<PrintColumn> &columns,
    const QString &tempDir, const ListFieldTypes *types)
{
    // The export reads a grid: lay the printed columns out on one that is never shown.
    QTableView grid;
    grid.setModel(&rows);
    QList<GridColumn> gridColumns;
    ExportKinds kinds;
    const QSqlRecord record = rows.record();
    for (const PrintColumn &c : columns) {
        gridColumns << GridColumn { .field = c.field, .title = c.title, .width = c.width };
        // Without types, every column is Text and gets no export kind. Kinds are keyed by the
        // field in upper case.
        const ListColumnType type = types ? types->typeOf(c.field, record) : ListColumnType::Text;
        if (isIntegerType(type))
            kinds.insert(c.field.toUpper(), ExportKind::Integer);
        else if (isDecimalType(type))
            kinds.insert(c.field.toUpper(), ExportKind::Decimal);
    }
    applyGridColumns(&grid, gridColumns);
    // Gives the export's own result.
    return target == ExportTarget::Excel ? ExportGridToExcel(&grid, tempDir, kinds)
                                         : ExportGridToWord(&grid, tempDir, kinds);
}

PrintSettingsDialog::PrintSettingsDialog(bool withTitleEdit, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("打印设置"));
    buildControls(withTitleEdit);
    // The signals are wired before the defaults are shown, so showing them also runs
    // updateWidthWarning with no columns yet.
    wireCommands();
    showSettings(PrintPageSettings());
}

void PrintSettingsDialog::buildControls(bool withTitleEdit)
{
    auto *top = new QHBoxLayout;
    top->addWidget(buildFieldChoice(), 1);
    top->addLayout(buildPageChoice(withTitleEdit));

    // The grid has no rows. Its header sections are the printed columns, in print order, and their
    // sizes are the print widths in pixels.
    DBGriddysz = new QTableWidget(0, 0, this);
    tabLeavesGrid(DBGriddysz);
    DBGriddysz->setObjectName(QStringLiteral("DBGriddysz"));
    DBGriddysz->setMinimumWidth(kGridMinimumWidth);
    DBGriddysz->setFixedHeight(64);
    DBGriddysz->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGriddysz->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    DBGriddysz->verticalHeader()->hide();

    // Columns past the page's edge would be cut without a word: say so while choosing.
    LabelWidthWarning = newPrintWarningLabel(QStringLiteral("LabelWidthWarning"), this);

    // Left empty here; it sits between the warning and the buttons.
    m_extraRow = new QHBoxLayout;

    auto *buttons = new QHBoxLayout;
    ButtonPreview = new QPushButton(QStringLiteral("预览"), this);
    ButtonPreview->setObjectName(QStringLiteral("ButtonPreview"));
    ButtonPrint = new QPushButton(QStringLiteral("打印"), this);
    ButtonPrint->setObjectName(QStringLiteral("ButtonPrint"));
    ButtonClose = new QPushButton(QStringLiteral("关闭"), this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    ButtonExport = new QPushButton(QStringLiteral("导出"), this);
    ButtonExport->setObjectName(QStringLiteral("ButtonExport"));
    buttons->addStretch(1);
    for (QPushButton *b : { ButtonPreview, ButtonPrint, ButtonClose, ButtonExport }) {
        // With autoDefault off, none of these buttons takes Enter when it gets focus.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(DBGriddysz);
    layout->addWidget(LabelWidthWarning);
    layout->addLayout(m_extraRow);
    layout->addLayout(buttons);
}

QWidget *PrintSettingsDialog::buildFieldChoice()
{
    auto *fields = new QGroupBox(QStringLiteral("打印字段"), this);
    auto *fieldsLayout = new QVBoxLayout(fields);
    CheckListBoxzd = new QListWidget(fields);
    CheckListBoxzd->setObjectName(QStringLiteral("CheckListBoxzd"));
    fieldsLayout->addWidget(CheckListBoxzd);
    auto *fieldButtons = new QHBoxLayout;
    ButtonAll = new QPushButton(QStringLiteral("全选"), fields);
    ButtonAll->setObjectName(QStringLiteral("ButtonAll"));
    ButtonAll->setFlat(true);
    ButtonClear = new QPushButton(QStringLiteral("清除"), fields);
    ButtonClear->setObjectName(QStringLiteral("ButtonClear"));
    ButtonClear->setFlat(true);
    fieldButtons->addWidget(ButtonAll);
    fieldButtons->addWidget(ButtonClear);
    fieldsLayout->addLayout(fieldButtons);
    return fields;
}

QLayout *PrintSettingsDialog::buildPageChoice(bool withTitleEdit)
{
    auto *right = new QVBoxLayout;
    auto *page = new QGridLayout;
    MaskEdiths = new QSpinBox(this);
    MaskEdiths->setObjectName(QStringLiteral("MaskEdiths"));
    // This is the same 1 to 100 range that rowsPerPageValue and leftMarginValue clamp to.
    MaskEdiths->setRange(1, 100);
    MaskEditzbj = new QSpinBox(this);
    MaskEditzbj->setObjectName(QStringLiteral("MaskEditzbj"));
    MaskEditzbj->setRange(1, 100);
    page->addWidget(new QLabel(QStringLiteral("每页行数"), this), 0, 0);
    page->addWidget(MaskEdiths, 0, 1);
    page->addWidget(new QLabel(QStringLiteral("左边距"), this), 1, 0);
    page->addWidget(MaskEditzbj, 1, 1);
    if (withTitleEdit) {
        Edittitle = new QLineEdit(this);
        Edittitle->setObjectName(QStringLiteral("Edittitle"));
        page->addWidget(new QLabel(QStringLiteral("报表标题"), this), 2, 0);
        page->addWidget(Edittitle, 2, 1);
    }
    right->addLayout(page);

    auto *paper = new QGroupBox(QStringLiteral("纸张"), this);
    auto *paperLayout = new QGridLayout(paper);
    ComboBoxzz = new QComboBox(paper);
    ComboBoxzz->setObjectName(QStringLiteral("ComboBoxzz"));
    ComboBoxzz->addItems(printPaperCaptions());
    paperLayout->addWidget(ComboBoxzz, 0, 0, 1, 3);
    // A single validator of up to four digits serves both size edits, together with their maximum
    // length of 4.
    const auto *digits = new QRegularExpressionValidator(QRegularExpression("[0-9]{0,4}"), this);
    MaskEditkd = new QLineEdit(paper);
    MaskEditkd->setObjectName(QStringLiteral("MaskEditkd"));
    MaskEditkd->setMaxLength(4);
    MaskEditkd->setValidator(digits);
    MaskEditgd = new QLineEdit(paper);
    MaskEditgd->setObjectName(QStringLiteral("MaskEditgd"));
    MaskEditgd->setMaxLength(4);
    MaskEditgd->setValidator(digits);
    // Created after both edits, which it needs, and before the combo is wired.
    m_paperSize = new PaperSizeEdits(ComboBoxzz, MaskEditkd, MaskEditgd);
    paperLayout->addWidget(new QLabel(QStringLiteral("宽度:"), paper), 1, 0);
    paperLayout->addWidget(MaskEditkd, 1, 1);
    paperLayout->addWidget(new QLabel(QStringLiteral("毫米"), paper), 1, 2);
    paperLayout->addWidget(new QLabel(QStringLiteral("高度:"), paper), 2, 0);
    paperLayout->addWidget(MaskEditgd, 2, 1);
    paperLayout->addWidget(new QLabel(QStringLiteral("毫米"), paper), 2, 2);
    // The two radios share this parent, so checking one unchecks the other.
    RadioGroupdyfx = new QGroupBox(QStringLiteral("打印方向"), paper);
    RadioGroupdyfx->setObjectName(QStringLiteral("RadioGroupdyfx"));
    auto *turn = new QHBoxLayout(RadioGroupdyfx);
    RadioPortrait = new QRadioButton(QStringLiteral("  纵 向"), RadioGroupdyfx);
    RadioLandscape = new QRadioButton(QStringLiteral("  横 向"), RadioGroupdyfx);
    turn->addWidget(RadioPortrait);
    turn->addWidget(RadioLandscape);
    paperLayout->addWidget(RadioGroupdyfx, 3, 0, 1, 3);
    right->addWidget(paper);
    right->addStretch(1);
    return right;
}

void PrintSettingsDialog::wireCommands()
{
    // Ticks set while m_filling is true leave the printed columns alone.
    onAction(CheckListBoxzd, &QListWidget::itemChanged, this, [this] {
        if (!m_filling)
            syncColumnsWithTicks();
    });
    // Section sizes are the print widths, so resizing a section can bring up or clear the warning.
    connect(DBGriddysz->horizontalHeader(), &QHeaderView::sectionResized, this,
        &PrintSettingsDialog::updateWidthWarning);
    onAction(ComboBoxzz, &QComboBox::currentIndexChanged, this,
        &PrintSettingsDialog::updateWidthWarning);
    onAction(
        RadioLandscape, &QRadioButton::toggled, this, &PrintSettingsDialog::updateWidthWarning);
    onAction(MaskEditzbj, &QSpinBox::valueChanged, this, &PrintSettingsDialog::updateWidthWarning);
    for (QLineEdit *size : { MaskEditkd, MaskEditgd })
        connect(size, &QLineEdit::textChanged, this, &PrintSettingsDialog::updateWidthWarning);
    onAction(ButtonAll, &QPushButton::clicked, this, [this] { selectAll(); });
    onAction(ButtonClear, &QPushButton::clicked, this, [this] { clearAll(); });
    onAction(ButtonPreview, &QPushButton::clicked, this, [this] { preview(); });
    onAction(ButtonPrint, &QPushButton::clicked, this, [this] { print(); });
    onAction(ButtonClose, &QPushButton::clicked, this, [this] { closeAndSave(); });
    onAction(ButtonExport, &QPushButton::clicked, this, [this] { exportRows(); });
}

void PrintSettingsDialog::setOffered(const QList<OfferedColumn> &offered)
{
    m_offered = offered;
    // Every item starts unticked, and the grid is not touched here. tickPrintedColumns ticks those
    // already printed.
    m_filling = true;
    CheckListBoxzd->clear();
    for (const OfferedColumn &o : offered) {
        auto *item = new QListWidgetItem(o.title, CheckListBoxzd);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    m_filling = false;
}

QList<bool> PrintSettingsDialog::ticks() const
{
    QList<bool> result;
    // There is one tick per item, in the list's order, which is also the order of m_offered.
    for (int i = 0; i < CheckListBoxzd->count(); ++i)
        result << (CheckListBoxzd->item(i)->checkState() == Qt::Checked);
    return result;
}

void PrintSettingsDialog::setTick(int index, bool ticked)
{
    if (QListWidgetItem *item = CheckListBoxzd->item(index))
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

QList<PrintColumn> PrintSettingsDialog::printColumns() const
{
    QList<PrintColumn> columns;
    const QHeaderView *header = DBGriddysz->horizontalHeader();
    // Sections are walked in visual order, so a moved section prints where it is shown. The field
    // comes back from UserRole, where setPrintColumns stored it.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const QTableWidgetItem *item = DBGriddysz->horizontalHeaderItem(logical);
        if (!item)
            continue;
        columns << PrintColumn { item->data(Qt::UserRole).toString(), item->text(),
            header->sectionSize(logical) };
    }
    return columns;
}

void PrintSettingsDialog::setPrintColumns(const QList<PrintColumn> &columns)
{
    // Dropping to zero columns first discards the old header items before the new ones are set.
    DBGriddysz->setColumnCount(0);
    DBGriddysz->setColumnCount(int(columns.size()));
    for (int i = 0; i < columns.size(); ++i) {
        auto *item = new QTableWidgetItem(columns.at(i).title);
        item->setData(Qt::UserRole, columns.at(i).field);
        item->setTextAlignment(Qt::AlignCenter);
        DBGriddysz->setHorizontalHeaderItem(i, item);
        DBGriddysz->setColumnWidth(i, columns.at(i).width);
    }
    // The warning is recomputed here, since the columns changed without a section resize.
    updateWidthWarning();
}

PrintPageSettings PrintSettingsDialog::settingsFromControls() const
{
    PrintPageSettings s;
    s.rowsPerPage = MaskEdiths->text();
    s.leftMargin = MaskEditzbj->text();
    s.paperIndex = ComboBoxzz->currentIndex();
    // These are the remembered custom values, not a standard paper's size shown in the edits.
    s.paperWidth = m_paperSize->customWidth();
    s.paperHeight = m_paperSize->customHeight();
    // Without a title edit the title is empty; a caller saving with addTo can leave RPTTITLE out.
    s.title = Edittitle ? Edittitle->text() : QString();
    s.orientation = RadioLandscape->isChecked() ? 1 : 0;
    s.fieldName = printColumnsLayout(printColumns());
    return s;
}

void PrintSettingsDialog::showSettings(const PrintPageSettings &settings)
{
    // The spin boxes get the clamped values, so "abc" shows as 1. FIELDNAME is not applied here;
    // the columns are set apart from it.
    MaskEdiths->setValue(settings.rowsPerPageValue());
    MaskEditzbj->setValue(settings.leftMarginValue());
    // An index past the list picks its last entry, and a negative index picks the first.
    ComboBoxzz->setCurrentIndex(std::clamp(settings.paperIndex, 0, ComboBoxzz->count() - 1));
    // The custom size is set after the index, so follow shows it only when the custom paper is
    // chosen.
    m_paperSize->setCustomSize(settings.paperWidth, settings.paperHeight);
    if (Edittitle)
        Edittitle->setText(settings.title);
    (settings.orientation == 1 ? RadioLandscape : RadioPortrait)->setChecked(true);
}

int PrintSettingsDialog::gridWidth() const
{
    // Before the grid is laid out its width can be below the minimum; the minimum is used then.
    return qMax(DBGriddysz->width(), DBGriddysz->minimumWidth());
}

void PrintSettingsDialog::tickAll(bool ticked)
{
    // Blocking the list's signals stops a sync for each item; one sync runs once every tick is
    // set.
    const QSignalBlocker blocker(CheckListBoxzd);
    for (int i = 0; i < CheckListBoxzd->count(); ++i)
        setTick(i, ticked);
    syncColumnsWithTicks();
}

QString PrintSettingsDialog::widthWarning() const
{
    return printWidthWarning(settingsFromControls(), printColumns(), extraTableWidth());
}

void PrintSettingsDialog::updateWidthWarning()
{
    showPrintWarning(LabelWidthWarning, widthWarning());
}

void PrintSettingsDialog::tickPrintedColumns()
{
    const QList<PrintColumn> columns = printColumns();
    // This only adds ticks, never removes them, and m_filling keeps each tick from starting a
    // sync.
    m_filling = true;
    for (int i = 0; i < m_offered.size(); ++i) {
        const bool printed = std::any_of(columns.cbegin(), columns.cend(),
            [&](const PrintColumn &c) { return c.title == m_offered.at(i).title; });
        if (printed)
            setTick(i, true);
    }
    m_filling = false;
}

void PrintSettingsDialog::syncColumnsWithTicks()
{
    // Kept columns keep their widths. A newly ticked column is sized by newColumnWidth, and the
    // grid is rebuilt from the result.
    setPrintColumns(syncPrintColumns(printColumns(), m_offered, ticks(),
        [this](const OfferedColumn &c) { return newColumnWidth(c); }));
}

} // namespace lectora
