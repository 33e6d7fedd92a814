/*
 * Builds the sheet print dialog: spin boxes and a paper list for the layout, a direction group,
 * and a condition group that chooses which pool codes print, then preview, print and close
 * buttons. The constructor fills every control from the saved layout and the pool's batches before
 * any signal is wired, then makes one explicit warning update. request() joins the controls with
 * the making window's BarcodeSheetSource into one BarcodeSheetRequest, which the warning, the
 * preview and the print all pass to the sheet report functions. buildSheet is the shared path for
 * preview and print: it normalizes a typed range, builds the sheet, and declares the label kind in
 * the settings file before handing the document back.
 */
#include "barcode_sheet_dialog.h"

#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "shell/code_field.h"
#include "shell/enter_moves_focus.h"
#include "shell/guarded_action.h"
#include "shell/print_settings_dialog.h"
#include "shell/settings.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lectora {

BarcodeSheetDialog::BarcodeSheetDialog(
    QSqlDatabase db, const QString &pubDir, const BarcodeSheetSource &source, QWidget *parent)
    : QDialog(parent)
    , m_db(db)
    , m_pubDir(pubDir)
    , m_source(source)
{
    setObjectName(QStringLiteral("Formtsgtmglr"));
    setWindowTitle(QStringLiteral("打印"));

    // Each range matches the one parse clamps that field to (labels per row 1-20, column gap 1-50,
    // and so on), so a saved layout always fits its box.
    auto spin = [this](int min, int max) {
        auto *box = new QSpinBox(this);
        box->setRange(min, max);
        return box;
    };
    MaskEdittmhgs = spin(1, 20);
    MaskEdittmljj = spin(1, 50);
    MaskEdithjj = spin(1, 99);
    MaskEdittop = spin(0, 99);
    MaskEditLeft = spin(0, 99);
    ComboBoxpage = new QComboBox(this);
    ComboBoxpage->addItems(sheetPaperCaptions());

    // These create the two button groups and the batch, code and range fields, which the
    // enter-watch list, showSavedLayout and the connections below all dereference, so they must
    // run first.
    QGroupBox *direction = buildDirectionBox();
    QGroupBox *condition = buildConditionBox();

    // Labels past the page's edge would be cut without a word: say so while choosing.
    LabelFitWarning = newPrintWarningLabel(QStringLiteral("LabelFitWarning"), this);

    BitBtnPreview = new QPushButton(QStringLiteral("预览"), this);
    BitBtnPrint = new QPushButton(QStringLiteral("打印"), this);
    BitBtnClose = new QPushButton(QStringLiteral("关闭"), this);
    // Without auto-default, Enter in a field does not press a button; EnterMovesFocus uses it to
    // step between the fields instead.
    for (QPushButton *b : { BitBtnPreview, BitBtnPrint, BitBtnClose })
        b->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("每行条码个数"), MaskEdittmhgs);
    form->addRow(QStringLiteral("条码列间距"), MaskEdittmljj);
    form->addRow(QStringLiteral("条码行间距"), MaskEdithjj);
    form->addRow(QStringLiteral("顶  距"), MaskEdittop);
    form->addRow(QStringLiteral("左 边 距"), MaskEditLeft);
    form->addRow(QStringLiteral("纸张:"), ComboBoxpage);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnPreview);
    buttons->addWidget(BitBtnPrint);
    buttons->addWidget(BitBtnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(direction);
    layout->addWidget(condition);
    layout->addWidget(LabelFitWarning);
    layout->addLayout(buttons);

    auto *enter = new EnterMovesFocus(this);
    for (QWidget *w : std::initializer_list<QWidget *> { MaskEdittmhgs, MaskEdittmljj, MaskEdithjj,
             MaskEdittop, MaskEditLeft, ComboBoxpage, Edittmscl })
        enter->watch(w);

    // Filling the controls before the connections below exist keeps each setValue from running
    // updateFitWarning; the single call at the end shows the warning once.
    showSavedLayout();

    onAction(RadioGroupdytj, &QButtonGroup::idClicked, this, &BarcodeSheetDialog::conditionChanged);
    onAction(Edittmscl, &QLineEdit::editingFinished, this, &BarcodeSheetDialog::EdittmsclExit);
    onAction(BitBtnPreview, &QPushButton::clicked, this, &BarcodeSheetDialog::showPreview);
    onAction(BitBtnPrint, &QPushButton::clicked, this, &BarcodeSheetDialog::print);
    onAction(BitBtnClose, &QPushButton::clicked, this, &QDialog::accept);

    for (QSpinBox *box : { MaskEdittmhgs, MaskEdittmljj, MaskEdithjj, MaskEdittop, MaskEditLeft })
        connect(box, &QSpinBox::valueChanged, this, &BarcodeSheetDialog::updateFitWarning);
    connect(
        ComboBoxpage, &QComboBox::currentIndexChanged, this, &BarcodeSheetDialog::updateFitWarning);
    // idToggled fires for the button unchecked and for the one checked, so each switch updates the
    // warning twice.
    connect(RadioGroupfx, &QButtonGroup::idToggled, this, &BarcodeSheetDialog::updateFitWarning);
    connect(RadioGroupdytj, &QButtonGroup::idToggled, this, &BarcodeSheetDialog::updateFitWarning);
    connect(
        ComboBoxph, &QComboBox::currentTextChanged, this, &BarcodeSheetDialog::updateFitWarning);
    connect(Edittmscl, &QLineEdit::editingFinished, this, &BarcodeSheetDialog::updateFitWarning);
    updateFitWarning();
}

void BarcodeSheetDialog::updateFitWarning()
{
    // The fit warning comes from the layout alone; the symbol warning reads the selected codes
    // from the database, so it runs inside runAction, which reports a failure over this dialog.
    QStringList notes { sheetFitWarning(request()) };
    // Codes that would print as labels no scanner reads are named before anything prints.
    runAction(this, [&] { notes << sheetSymbolWarning(request(), sheetCodes(m_db, request())); });
    // Drops the warnings that came back empty, so a sheet that fits but has unreadable codes shows
    // just the one line.
    notes.removeAll(QString());
    showPrintWarning(LabelFitWarning, notes.join(QLatin1Char('\n')));
}

QGroupBox *BarcodeSheetDialog::buildDirectionBox()
{
    auto *direction = new QGroupBox(QStringLiteral("打印方向"), this);
    auto *directionLayout = new QVBoxLayout(direction);
    RadioGroupfx = new QButtonGroup(this);
    const QStringList orientations = sheetOrientationCaptions();
    // Button ids are the caption positions, so id 1 is landscape, as sheetLayout and
    // showSavedLayout read it.
    for (int i = 0; i < orientations.size(); ++i) {
        auto *button = new QRadioButton(orientations.at(i), direction);
        RadioGroupfx->addButton(button, i);
        directionLayout->addWidget(button);
    }
    return direction;
}

// Which codes: the chosen batch, the current code, or a range typed.
QGroupBox *BarcodeSheetDialog::buildConditionBox()
{
    auto *condition = new QGroupBox(QStringLiteral("打印条件"), this);
    auto *conditionLayout = new QFormLayout(condition);
    RadioGroupdytj = new QButtonGroup(this);
    ComboBoxph = new QComboBox(condition);
    Edittmh = new QLineEdit(condition);
    Edittmh->setReadOnly(true);
    Edittmscl = new QLineEdit(condition);
    setUpCodeField(Edittmscl, 0, CodeChars::DigitsAndDash);
    // Ids 0, 1 and 2 are the SheetCondition values that conditionChanged and request() compare
    // against.
    const char *conditions[] = { "选中批号", "当前条码", "指定范围" };
    QWidget *fields[] = { ComboBoxph, Edittmh, Edittmscl };
    for (int i = 0; i < 3; ++i) {
        auto *button = new QRadioButton(QString::fromUtf8(conditions[i]), condition);
        RadioGroupdytj->addButton(button, i);
        conditionLayout->addRow(button, fields[i]);
    }
    return condition;
}

void BarcodeSheetDialog::showSavedLayout()
{
    // The layout kept from the last time.
    const BarcodeSheetLayout sheet = readSheetLayout(m_pubDir);
    MaskEdittmhgs->setValue(sheet.perRow);
    MaskEdittmljj->setValue(sheet.columnGapMm);
    MaskEdithjj->setValue(sheet.rowGapMm);
    MaskEdittop->setValue(sheet.topMm);
    MaskEditLeft->setValue(sheet.leftMm);
    ComboBoxpage->setCurrentIndex(sheet.paper);
    RadioGroupfx->button(sheet.landscape ? 1 : 0)->setChecked(true);

    // The batches of the pool, the current one chosen.
    QSqlQuery q = execSql(m_db, QStringLiteral("select distinct ph from TSGTMGL order by ph"));
    while (q.next())
        ComboBoxph->addItem(q.value(QStringLiteral("ph")).toString());
    // A current batch missing from the list makes findText return -1, which leaves no batch chosen
    // and an empty currentText.
    ComboBoxph->setCurrentIndex(ComboBoxph->findText(m_source.currentBatch));
    Edittmh->setText(m_source.currentCode);
    Edittmscl->clear();
    // A programmatic setChecked does not emit idClicked, so conditionChanged is called directly to
    // set the fields' enabled state.
    RadioGroupdytj->button(0)->setChecked(true);
    conditionChanged();
}

void BarcodeSheetDialog::conditionChanged()
{
    // For example, id 2 (range) enables both the batch list and the range field, while id 1
    // (current code) disables both; Edittmh stays read-only in every case.
    const int id = RadioGroupdytj->checkedId();
    ComboBoxph->setEnabled(id != int(SheetCondition::Current));
    Edittmscl->setEnabled(id == int(SheetCondition::Range));
}

BarcodeSheetLayout BarcodeSheetDialog::sheetLayout() const
{
    BarcodeSheetLayout sheet;
    sheet.perRow = MaskEdittmhgs->value();
    sheet.columnGapMm = MaskEdittmljj->value();
    sheet.rowGapMm = MaskEdithjj->value();
    sheet.topMm = MaskEdittop->value();
    sheet.leftMm = MaskEditLeft->value();
    // An empty paper list reports index -1, which is stored as position 0.
    sheet.paper = std::max(ComboBoxpage->currentIndex(), 0);
    sheet.landscape = RadioGroupfx->checkedId() == 1;
    return sheet;
}

BarcodeSheetRequest BarcodeSheetDialog::request() const
{
    BarcodeSheetRequest r;
    r.layout = sheetLayout();
    // With no condition button checked, checkedId is -1, which becomes the batch condition.
    r.condition = SheetCondition(std::max(RadioGroupdytj->checkedId(), 0));
    r.batch = ComboBoxph->currentText();
    r.currentCode = Edittmh->text();
    r.range = Edittmscl->text();
    r.type = m_source.type;
    r.heightMm = m_source.heightMm;
    r.widthMm = m_source.widthMm;
    r.printCode = m_source.printCode;
    r.barcodeLength = m_source.barcodeLength;
    r.codeLength = m_source.codeLength;
    return r;
}

void BarcodeSheetDialog::saveLayout()
{
    // Told over the window that opened the dialog: the dialog itself has closed.
    runAction(parentWidget(), [&] { writeSheetLayout(m_pubDir, sheetLayout()); });
}

void BarcodeSheetDialog::EdittmsclExit()
{
    // Replaces the typed range with normalizeSheetRange's form for the source's code length.
    Edittmscl->setText(normalizeSheetRange(Edittmscl->text(), m_source.codeLength));
}

bool BarcodeSheetDialog::buildSheet(report::Document *document)
{
    // The range is normalized here too, so the request carries the normalized form even when
    // editingFinished has not fired.
    if (RadioGroupdytj->checkedId() == int(SheetCondition::Range))
        EdittmsclExit();
    const SheetOutcome outcome = buildBarcodeSheet(m_db, request());
    // Run after the build so the warning reflects the range as it was normalized above.
    updateFitWarning();
    if (!outcome.ok) {
        showMessage(this, outcome.error, MessageIcon::Error);
        return false;
    }
    // The labels about to be printed are of this kind: the fields that take a copy's code
    // read labels back in its form from now on.
    if (!m_source.settingsFile.isEmpty()) {
        const IniFile ini(m_source.settingsFile);
        // The file is written only when the stored kind or length differs, so repeated sheets of
        // the same kind leave it untouched; a failed save stops the build, and nothing is
        // previewed or printed.
        if (ini.readInteger(kLabelKindSection, kLabelKindKey, kDefaultLabelKind)
                != int(m_source.type)
            || ini.readInteger(kLabelKindSection, kLabelLengthKey, kDefaultLabelLength)
                != m_source.codeLength) {
            IniChanges changes;
            changes.setInteger(kLabelKindSection, kLabelKindKey, int(m_source.type))
                .setInteger(kLabelKindSection, kLabelLengthKey, m_source.codeLength);
            if (!saveSettings(this, m_source.settingsFile, changes))
                return false;
        }
    }
    *document = outcome.document;
    return true;
}

void BarcodeSheetDialog::showPreview()
{
    // When raiseIfOpen reports an open preview, no second sheet is built.
    if (m_preview.raiseIfOpen())
        return;
    report::Document document;
    if (buildSheet(&document))
        m_preview.open(this, document);
}

void BarcodeSheetDialog::print()
{
    report::Document document;
    // A failed build has already told the operator inside buildSheet, so nothing more is done
    // here.
    if (buildSheet(&document))
        printReport(this, document);
}

} // namespace lectora
