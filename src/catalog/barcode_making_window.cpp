/*
 * Shows the barcode pool table TSGTMGL in a read-only grid and lets the operator add series,
 * import codes, delete codes and open the sheet print dialog. A QDataWidgetMapper follows the
 * grid's current row and feeds the TXM field to the barcode control and the text label under it.
 * The setting controls are loaded from the ini file when the window is built, pushed to the
 * control by applySettings, and written back only on close. Each command ends in refresh, which
 * re-reads the pool and puts the current row back. showBarcodeProblem runs again whenever the row,
 * the symbology or a size changes.
 */
#include "barcode_making_window.h"

#include "catalog/barcode_control.h"
#include "catalog/barcode_making_dialogs.h"
#include "catalog/barcode_sheet_dialog.h"
#include "platform/database_error.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/code_field.h"
#include "shell/enter_moves_focus.h"
#include "shell/guarded_action.h"
#include "shell/read_only_grid.h"
#include "shell/settings.h"
#include "shell/text_routines.h"
#include "shell/tool_panel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlRecord>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora {

namespace {

constexpr double kInchesPerMm = 0.03937;

// Built once on first use; buildControls joins the entries with line breaks exactly as they are
// split here.
const QStringList &tipLines()
{
    static const QStringList lines {
        QStringLiteral("提示：1.对可调高度和宽度的各种条码标准（"),
        QStringLiteral("Code39,Interleaved2Of5,ITF14）,用“条码高度”和“条码宽度"),
        QStringLiteral("”调整条码打印尺寸，对固定尺寸的条码标准（"),
        QStringLiteral("Code128,EAN,EAN128,EAN13,EAN8,FIMA,FIMB,FIMC,Postnet,Postn"),
        QStringLiteral("et11,Postnetzip,PostnetZipPlus4），用缩放比例调整条码打印"),
        QStringLiteral("尺寸，比例范围为20-200"),
        QStringLiteral("      2.增加条码时，输入条码前缀和编码范围系统自动生成序列"),
        QStringLiteral("条码"),
        QStringLiteral("      3.删除可删除一批或一个输入错误的条码"),
        QStringLiteral("      4.导入文件可读入文本文件从编码表，系统要求导入文件为"),
        QStringLiteral("TXT格式，文件中一行一个编码"),
        QStringLiteral("      5.条码总长不能超过20位."),
        QStringLiteral(" "),
        QStringLiteral(" "),
        QStringLiteral(" "),
    };
    return lines;
}

} // namespace

BarcodePoolModel::BarcodePoolModel(QSqlDatabase db, QObject *parent)
    : QSqlTableModel(parent, db)
{
    // The window never submits through this model: rows change through the pool functions on m_db,
    // and refresh re-reads the model with select.
    setEditStrategy(QSqlTableModel::OnManualSubmit);
}

QString BarcodePoolModel::orderByClause() const
{
    // PH is the first sort key and TXM the second, so each batch's codes stay together in the
    // grid; Mey settles ties between equal batch and code.
    return QStringLiteral("ORDER BY PH, TXM, Mey");
}

BarcodeMakingWindow::BarcodeMakingWindow(AppState &state, QSqlDatabase db, QWidget *parent)
    : FeatureWindow(QStringLiteral("formtsgtmgl"), QStringLiteral("制作条码"), parent)
    , m_state(state)
    , m_db(db)
{
    setHelpContext(95013);
    Tabletmgl = new BarcodePoolModel(db, this);
    Tabletmgl->setTable(QStringLiteral("TSGTMGL"));
    // closeEvent checks this flag and saves settings only when the select succeeded.
    m_opened = Tabletmgl->select();
    // The controls are built before the open check, so every member pointer is set even when the
    // window closes at once.
    buildControls();
    if (!m_opened) {
        // The pool could not be opened: the window goes away without a word.
        QTimer::singleShot(0, this, &FeatureWindow::closeWindow);
        return;
    }
    fetchAllRows(*Tabletmgl);
    // setSettings changes the combo index, which already runs showChosenSymbology; applySettings
    // then pushes the sizes as well.
    setSettings(BarcodeMakingSettings::read(IniFile(state.settingsFile())));
    applySettings();
    // Row 0 of a non-empty pool becomes current; an empty pool clears the control instead (see
    // setCurrentRow).
    setCurrentRow(0);
}

void BarcodeMakingWindow::buildControls()
{
    buildTools();
    buildGrid();
    QGroupBox *current = buildCurrentBarcode();
    QGroupBox *params = buildSettingsBox();
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setPlainText(tipLines().join(QLatin1Char('\n')));

    auto *right = new QVBoxLayout;
    right->addWidget(current);
    right->addWidget(params);
    right->addWidget(Memo1);
    auto *row = new QHBoxLayout;
    row->addWidget(DBGridtm, 1);
    row->addLayout(right);
    body()->addLayout(row);

    // The grid's current row drives the mapper. The mapper's own currentIndexChanged then runs
    // showBarcodeProblem.
    onAction(DBGridtm->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex &index) { DataSourcetmgl->setCurrentIndex(index.row()); });
}

void BarcodeMakingWindow::buildTools()
{
    ToolPanel *panel = toolPanel();
    panel->letTabReachButtons();
    SpeedButtondr = panel->addCommand(QStringLiteral("导入文件"), QStringLiteral("SpeedButtondr"),
        this, &BarcodeMakingWindow::importFile);
    SpeedButtondr->setToolTip(QStringLiteral("导入条码编码文本文件"));
    btnew = panel->addCommand(
        QStringLiteral("增加"), QStringLiteral("btnew"), this, &BarcodeMakingWindow::addSeries);
    btdele = panel->addCommand(QStringLiteral("删除"), QStringLiteral("btdele"), this,
        &BarcodeMakingWindow::openDeleteMenu);
    SpeedButtonPrint = panel->addCommand(QStringLiteral("打印"), QStringLiteral("SpeedButtonPrint"),
        this, &BarcodeMakingWindow::print);
    SpeedButtonHelp = panel->addCommand(
        QStringLiteral("帮助"), QStringLiteral("SpeedButtonHelp"), this, [this] { showHelp(); });
    SpeedButtonClose = panel->addCommand(QStringLiteral("退出"), QStringLiteral("SpeedButtonClose"),
        this, &FeatureWindow::closeWindow);
    panel->LayoutToolPanel();

    // openDeleteMenu shows this menu under the 删除 button. One entry removes the whole current
    // batch, the other removes the current code.
    PopupMenudele = new QMenu(this);
    QAction *ph = PopupMenudele->addAction(QStringLiteral("当前批号所有记录"));
    ph->setObjectName(QStringLiteral("Ndeleph"));
    QAction *jl = PopupMenudele->addAction(QStringLiteral("当前选中条码记录"));
    jl->setObjectName(QStringLiteral("Ndelejl"));
    onAction(ph, &QAction::triggered, this, &BarcodeMakingWindow::deleteCurrentBatch);
    onAction(jl, &QAction::triggered, this, &BarcodeMakingWindow::deleteSelectedCodes);
}

// The grid: batch, code and date of each row, and the mapper that follows its current row.
void BarcodeMakingWindow::buildGrid()
{
    // All columns are hidden first. Only PH, TXM and BMRQ are then shown, each with a caption and
    // a width; a field the table lacks is skipped because indexOf returns -1.
    DBGridtm = readOnlyGrid(this, {});
    DBGridtm->setModel(Tabletmgl);
    DBGridtm->verticalHeader()->hide();
    DBGridtm->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    const QSqlRecord record = Tabletmgl->record();
    for (int c = 0; c < record.count(); ++c)
        DBGridtm->setColumnHidden(c, true);
    const struct
    {
        const char *field;
        const char *caption;
        int width;
    } columns[]
        = { { "PH", "批号", 71 }, { "TXM", "条形码编号", 116 }, { "BMRQ", "编码日期", 72 } };
    for (const auto &column : columns) {
        const int c = record.indexOf(QString::fromLatin1(column.field));
        if (c < 0)
            continue;
        DBGridtm->setColumnHidden(c, false);
        // The captions are UTF-8 source text, so they use fromUtf8, while the ASCII field names
        // use fromLatin1.
        Tabletmgl->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(column.caption));
        DBGridtm->setColumnWidth(c, column.width);
    }

    // One mapper serves both the barcode control (data field TXM) and the DBTexttxm label, so both
    // always show the same row.
    DataSourcetmgl = new QDataWidgetMapper(this);
    DataSourcetmgl->setModel(Tabletmgl);
}

// The current code, drawn and as text.
QGroupBox *BarcodeMakingWindow::buildCurrentBarcode()
{
    auto *current = new QGroupBox(QStringLiteral("当前条码"), this);
    auto *white = new QWidget(current);
    white->setAutoFillBackground(true);
    QPalette pal = white->palette();
    pal.setColor(QPalette::Window, Qt::white);
    white->setPalette(pal);
    white->setMinimumSize(260, 150);
    // The control sits at (10, 10) in the white panel. applySettings later places the text label
    // under it and enlarges the panel to fit both.
    PrintBarcode = new TPrintBarcode(white);
    PrintBarcode->move(10, 10);
    PrintBarcode->setDataField(QStringLiteral("TXM"));
    PrintBarcode->setDataSource(DataSourcetmgl);
    DBTexttxm = new QLabel(white);
    DBTexttxm->setAlignment(Qt::AlignCenter);
    QFont font = DBTexttxm->font();
    font.setPixelSize(16);
    DBTexttxm->setFont(font);
    // The label is mapped only when the table has a TXM column; otherwise it stays empty.
    const int txm = Tabletmgl->record().indexOf(QStringLiteral("TXM"));
    if (txm >= 0)
        DataSourcetmgl->addMapping(DBTexttxm, txm, "text");
    auto *currentLayout = new QVBoxLayout(current);
    currentLayout->addWidget(white);
    LabelBarcodeProblem = new QLabel(current);
    LabelBarcodeProblem->setObjectName(QStringLiteral("LabelBarcodeProblem"));
    LabelBarcodeProblem->setWordWrap(true);
    LabelBarcodeProblem->setStyleSheet(QStringLiteral("color: #b00000;"));
    LabelBarcodeProblem->setMaximumWidth(260);
    // Hidden until showBarcodeProblem has something to say.
    LabelBarcodeProblem->hide();
    currentLayout->addWidget(LabelBarcodeProblem);
    onAction(DataSourcetmgl, &QDataWidgetMapper::currentIndexChanged, this,
        &BarcodeMakingWindow::showBarcodeProblem);
    return current;
}

QGroupBox *BarcodeMakingWindow::buildSettingsBox()
{
    auto *params = new QGroupBox(QStringLiteral("条码参数"), this);
    ComboBoxbz = new QComboBox(params);
    // List position i is symbology barCodeTypeFromInt(i), so the combo index is what settings()
    // stores as the type.
    for (int i = 0; i < kBarCodeTypeCount; ++i)
        ComboBoxbz->addItem(barCodeTypeName(barCodeTypeFromInt(i)));
    auto spin = [params](int min, int max) {
        auto *box = new QSpinBox(params);
        box->setRange(min, max);
        return box;
    };
    // Height and width run 1 to 999 mm, the same upper bound the label check searches up to.
    // Magnification runs 20 to 200 percent, and code length runs 3 to 20 digits.
    MaskEditgd = spin(1, 999);
    MaskEditkd = spin(1, 999);
    MaskEditbl = spin(20, 200);
    MaskEditcd = spin(3, 20);
    CheckBoxdybm = new QCheckBox(QStringLiteral("打印编码"), params);
    BitBtnok = new QPushButton(QStringLiteral("保存"), params);
    auto *form = new QFormLayout(params);
    form->addRow(QStringLiteral("条码标准:"), ComboBoxbz);
    form->addRow(QStringLiteral("条码高度:"), MaskEditgd);
    form->addRow(QStringLiteral("条码宽度:"), MaskEditkd);
    form->addRow(QStringLiteral("缩放比例:"), MaskEditbl);
    form->addRow(QStringLiteral("条码长度:"), MaskEditcd);
    form->addRow(CheckBoxdybm);
    form->addRow(BitBtnok);
    // 保存 only applies the values to the control; the ini file is written in closeEvent.
    onAction(BitBtnok, &QPushButton::clicked, this, &BarcodeMakingWindow::applySettings);
    // A new symbology takes effect at once, without 保存. Size changes only re-run the check, and
    // the control keeps its old size until 保存 is pressed.
    onAction(ComboBoxbz, &QComboBox::currentIndexChanged, this,
        &BarcodeMakingWindow::showChosenSymbology);
    // The sheet prints the label these say, saved or not.
    for (QSpinBox *size : { MaskEditgd, MaskEditkd })
        onAction(size, &QSpinBox::valueChanged, this, &BarcodeMakingWindow::showBarcodeProblem);
    auto *enter = new EnterMovesFocus(this);
    for (QWidget *w : std::initializer_list<QWidget *> {
             ComboBoxbz, MaskEditgd, MaskEditkd, MaskEditbl, MaskEditcd, CheckBoxdybm })
        enter->watch(w);
    return params;
}

BarcodeMakingSettings BarcodeMakingWindow::settings() const
{
    BarcodeMakingSettings s;
    // Read from the controls as they stand now, saved or not; print and the label check both rely
    // on this.
    s.type = ComboBoxbz->currentIndex();
    s.heightMm = MaskEditgd->value();
    s.widthMm = MaskEditkd->value();
    s.magnification = MaskEditbl->value();
    s.codeLength = MaskEditcd->value();
    s.printCode = CheckBoxdybm->isChecked();
    return s;
}

void BarcodeMakingWindow::setSettings(const BarcodeMakingSettings &s)
{
    ComboBoxbz->setCurrentIndex(s.type);
    MaskEditgd->setValue(s.heightMm);
    MaskEditkd->setValue(s.widthMm);
    MaskEditbl->setValue(s.magnification);
    MaskEditcd->setValue(s.codeLength);
    CheckBoxdybm->setChecked(s.printCode);
}

void BarcodeMakingWindow::takeChosenSymbology()
{
    // QDataWidgetMapper::revert copies the model value back into the mapped widgets, so the
    // control reads TXM again under the new symbology. With no current row there is nothing to
    // read.
    PrintBarcode->setBarCodeType(settings().barCodeType());
    // The field's text is made up for the symbology (EAN and ITF-14 take leading zeros):
    // read it again for the new one.
    if (DataSourcetmgl->currentIndex() >= 0)
        DataSourcetmgl->revert();
}

void BarcodeMakingWindow::showChosenSymbology()
{
    takeChosenSymbology();
    showBarcodeProblem();
}

void BarcodeMakingWindow::applySettings()
{
    const BarcodeMakingSettings s = settings();
    takeChosenSymbology();
    PrintBarcode->setHeightInInches(s.heightMm * kInchesPerMm);
    PrintBarcode->setWidthInInches(s.widthMm * kInchesPerMm);
    // Percent to factor: 150 becomes 1.5.
    PrintBarcode->setMagnification(s.magnification / 100.0);
    PrintBarcode->update();
    DBTexttxm->setVisible(s.printCode);
    // The text goes two pixels below the bar's last row, because bottom() + 1 is the first pixel
    // under the control. It takes the control's width and its own preferred height.
    if (s.printCode)
        DBTexttxm->setGeometry(PrintBarcode->x(), PrintBarcode->geometry().bottom() + 1 + 2,
            PrintBarcode->width(), DBTexttxm->sizeHint().height());
    // The panel's minimum size leaves a 10-pixel margin to the right of the control and below
    // whichever of the bar or the text ends lower.
    if (QWidget *panel = PrintBarcode->parentWidget())
        panel->setMinimumSize(PrintBarcode->geometry().right() + 10,
            (s.printCode ? DBTexttxm->geometry().bottom() : PrintBarcode->geometry().bottom())
                + 10);
    showBarcodeProblem();
}

void BarcodeMakingWindow::showBarcodeProblem()
{
    // The box asks what the sheet asks, of the label the settings make: an empty label
    // would leave the operator guessing.
    const BarcodeMakingSettings s = settings();
    // Empty when no row is current. The label check passes an empty code, and scannedFormNote
    // returns nothing for an empty label text, so the box stays hidden.
    const QString code = currentValue(QStringLiteral("TXM"));
    const LabelBarcodeCheck check
        = checkLabelBarcode(s.barCodeType(), code, QSizeF(s.widthMm, s.heightMm));
    if (!check.ok()) {
        LabelBarcodeProblem->setText(
            QStringLiteral("“%1”%2。%3").arg(code, check.reason, check.advice));
        LabelBarcodeProblem->setVisible(true);
        return;
    }
    // Runs only once the code passes the check; the note is about what a scanner reads from the
    // control's current text.
    const QString note = scannedFormNote(PrintBarcode->text());
    LabelBarcodeProblem->setText(note);
    LabelBarcodeProblem->setVisible(!note.isEmpty());
}

QString BarcodeMakingWindow::scannedFormNote(const QString &code) const
{
    // The kinds that put a leading "0" or a check digit into the symbol: the label scans
    // as more than the code, and the counters read that back only to a code of their
    // length.
    const QString own = DBTexttxm->text();
    // The text the symbol itself carries, which can differ from the field text.
    const QString scanned = encodeBarcode(PrintBarcode->barCodeType(), code).encodedText;
    // No note when the label shows nothing, or when the symbol carries exactly the label's text.
    if (own.isEmpty() || scanned == own)
        return {};
    const int length = m_state.BarcodeLength;
    // The scanned form is read back as a code of the configured barcode length. The note tells the
    // operator whether, after padding, that reading equals the label's own code.
    const CodeReading back = readCode(scanned, length, CodeChars::Digits, {},
        labelFormOf(int(PrintBarcode->barCodeType()), MaskEditcd->value()));
    if (back.ok() && PadNumber(back.code, length) == PadNumber(own, length))
        return QStringLiteral("“%1”的标签扫描读出“%2”（“%3”加上的前导0或校验位）；"
                              "借书、还书、续借和罚款登记把它读回“%1”。")
            .arg(own, scanned, ComboBoxbz->currentText());
    return QStringLiteral("“%1”的标签扫描读出“%2”，借书、还书、续借和罚款登记不能把它读回“%1”"
                          "（条码号为%3位）。请换一种条码标准（如 Code 39 或 Code 128）。")
        .arg(own, scanned, QString::number(length));
}

int BarcodeMakingWindow::currentRow() const
{
    // -1 when the grid has no current index, which every caller treats as "no row".
    return DBGridtm->currentIndex().isValid() ? DBGridtm->currentIndex().row() : -1;
}

void BarcodeMakingWindow::setCurrentRow(int row)
{
    // An empty pool leaves nothing to map. The mapper, the control and the label are cleared, and
    // the check runs again so the problem box hides.
    if (Tabletmgl->rowCount() == 0) {
        DataSourcetmgl->setCurrentIndex(-1);
        PrintBarcode->setFieldText(QString());
        DBTexttxm->clear();
        showBarcodeProblem();
        return;
    }
    // Clamped into the pool: with 5 rows, row 7 becomes 4 and row -1 becomes 0.
    row = std::clamp(row, 0, Tabletmgl->rowCount() - 1);
    const int column = Tabletmgl->fieldIndex(QStringLiteral("TXM"));
    // Setting the grid's index emits currentRowChanged, which moves the mapper. The next line
    // moves it anyway, for the case where the row number did not change and no signal was sent.
    DBGridtm->setCurrentIndex(Tabletmgl->index(row, column));
    DataSourcetmgl->setCurrentIndex(row);
}

QString BarcodeMakingWindow::currentValue(const QString &field) const
{
    const int row = currentRow();
    if (row < 0)
        return {};
    return Tabletmgl->record(row).value(field).toString();
}

void BarcodeMakingWindow::refresh(int row, const QString &code)
{
    // select drops the old rows, so a row number saved before the call is a position, not a
    // record.
    Tabletmgl->select();
    fetchAllRows(*Tabletmgl);
    if (!code.isEmpty()) {
        const int column = Tabletmgl->fieldIndex(QStringLiteral("TXM"));
        // The search runs from the last row up, so when several rows hold the same code, the
        // lowest one in the grid becomes current.
        for (int r = Tabletmgl->rowCount() - 1; r >= 0; --r) {
            if (Tabletmgl->index(r, column).data().toString() == code) {
                row = r;
                break;
            }
        }
    }
    setCurrentRow(row);
}

void BarcodeMakingWindow::addSeries()
{
    // The series uses the code length currently in the spin box, saved or not.
    const int codeLength = MaskEditcd->value();
    const SeriesProposal proposal = proposeSeries(m_db, codeLength);
    NewBarcodeSeriesDialog dialog(codeLength, this);
    dialog.Editph->setText(proposal.batch);
    dialog.Editqz->setText(proposal.prefix);
    // Both ends of the range start at the proposed number, so accepting unchanged makes a single
    // code.
    dialog.Editb->setText(proposal.number);
    dialog.Edite->setText(proposal.number);
    if (Interaction::current().exec(dialog) != QDialog::Accepted)
        return;
    // The position is taken before the pool changes, and refresh clamps it into the new row count.
    const int row = currentRow();
    const SeriesOutcome outcome = makeSeries(m_db,
        { dialog.Editph->text(), dialog.Editqz->text(), dialog.Editb->text(),
            dialog.Edite->text() },
        codeLength, m_state.WorkDate, this);
    refresh(row);
    // Codes makeSeries skipped are reported after the list shows the result.
    if (outcome.skipped > 0)
        showMessage(this, skippedCodesNotice(outcome.skipped), MessageIcon::Information);
}

void BarcodeMakingWindow::importFile()
{
    BarcodeImportDialog dialog(this);
    // A batch number that cannot be read is not guessed: "0001" may be taken already.
    dialog.Editph->setText(nextBatchNumber(m_db));
    if (Interaction::current().exec(dialog) != QDialog::Accepted)
        return;
    ImportOutcome outcome;
    // importCodes may fail with a database error partway through the file.
    try {
        outcome = importCodes(
            m_db, dialog.Editwj->text(), dialog.Editph->text(), m_state.WorkDate, this);
    } catch (const DbError &) {
        // The rows posted before the failure stay: the list shows them with it.
        refresh(currentRow());
        throw;
    }
    // The last imported code becomes current, so the operator lands on the end of the import.
    refresh(currentRow(), outcome.lastCode);
    // A format failure shows one message and suppresses the detailed notices that follow.
    if (!outcome.ok) {
        showMessage(this, QStringLiteral("导入文件格式错！"), MessageIcon::None);
        return;
    }
    // The remaining notices each show only when they have content, in this order: refused file,
    // unreadable lines, blanked lines, over-long lines.
    if (!outcome.refusedFile.isEmpty())
        showMessage(this, outcome.refusedFile, MessageIcon::Warning);
    if (!outcome.unreadableLines.isEmpty())
        showMessage(this,
            unreadableLinesNotice(dialog.Editwj->text(), outcome.unreadableLines, outcome.utf8),
            MessageIcon::Warning);
    if (!outcome.blankedLines.isEmpty())
        showMessage(this, blankedLinesNotice(dialog.Editwj->text(), outcome.blankedLines),
            MessageIcon::Warning);
    if (!outcome.overLongLines.isEmpty())
        showMessage(this, overLongLinesNotice(outcome.overLongLines), MessageIcon::Warning);
}

void BarcodeMakingWindow::openDeleteMenu()
{
    // An empty pool has nothing to delete, so the menu does not open.
    if (Tabletmgl->rowCount() == 0)
        return;
    // The menu pops up just below the 删除 button.
    PopupMenudele->popup(btdele->mapToGlobal(QPoint(0, btdele->height())));
}

void BarcodeMakingWindow::deleteCurrentBatch()
{
    // Both delete commands need a current row and a Yes answer before anything is removed.
    if (currentRow() < 0)
        return;
    const QString batch = currentValue(QStringLiteral("PH"));
    if (!askYesNo(this, deleteBatchQuestion(batch), MessageIcon::Warning))
        return;
    // After the delete, refresh clamps this position, so the row that moved into it, or the new
    // last row, becomes current.
    const int row = currentRow();
    deleteBatch(m_db, batch);
    refresh(row);
}

void BarcodeMakingWindow::deleteSelectedCodes()
{
    if (currentRow() < 0)
        return;
    if (!askYesNo(
            this, deleteCodeQuestion(currentValue(QStringLiteral("TXM"))), MessageIcon::Warning))
        return;
    const int row = currentRow();
    // The question names the code by TXM, while the deletion is keyed on the row's SJH value.
    deleteCode(m_db, currentValue(QStringLiteral("SJH")));
    refresh(row);
}

void BarcodeMakingWindow::print()
{
    // The sheet gets the unsaved control values plus the current batch and code. Empty strings are
    // passed when no row is current.
    BarcodeSheetSource source;
    const BarcodeMakingSettings s = settings();
    source.type = s.barCodeType();
    source.heightMm = s.heightMm;
    source.widthMm = s.widthMm;
    source.printCode = s.printCode;
    source.codeLength = s.codeLength;
    source.barcodeLength = m_state.BarcodeLength;
    source.settingsFile = m_state.settingsFile();
    source.currentBatch = currentValue(QStringLiteral("PH"));
    source.currentCode = currentValue(QStringLiteral("TXM"));
    const int row = currentRow();
    BarcodeSheetDialog dialog(m_db, m_state.PubDir, source, this);
    Interaction::current().exec(dialog);
    // The dialog's layout is saved whether the dialog was accepted or not; the pool is then
    // re-read, keeping the row position.
    dialog.saveLayout();
    refresh(row);
}

void BarcodeMakingWindow::closeEvent(QCloseEvent *event)
{
    // A window whose pool never opened skips the save, so the controls' unloaded default values
    // never overwrite the ini file.
    if (m_opened) {
        IniChanges changes;
        settings().addTo(changes);
        saveSettings(this, m_state.settingsFile(), changes);
    }
    FeatureWindow::closeEvent(event);
}

} // namespace lectora
