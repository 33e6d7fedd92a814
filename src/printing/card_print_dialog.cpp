/*
 * A dialog that prints or previews the records of a selection as cards. A CardPrintSetup describes
 * one use of it: the settings section, the dictionary table for the work table, the card kinds
 * each with its form and batch layout, and whether a copies field is shown. The constructor
 * fetches the whole selection, creates the work table, builds the controls and restores the saved
 * page settings and spacing. run resolves the range, locks the buttons and drives CardBatchDriver
 * with the chosen kind's layout and m_output. While a run is going, the close button and reject
 * set m_stop instead of closing, and closeClicked saves the settings before accepting.
 */
#include "printing/card_print_dialog.h"

#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/sql_query.h"
#include "printing/page_settings_box.h"
#include "shell/app_state.h"
#include "shell/guarded_action.h"
#include "shell/print_settings_dialog.h"
#include "shell/report_preview.h"
#include "shell/settings.h"

#include <QComboBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QVBoxLayout>

#include <limits>

namespace lectora::printing {

namespace {
// Key for the card spacing, stored in the setup's section next to the page settings.
const QString kSpacingKey = QStringLiteral("JJ");
const QString kClose = QStringLiteral("关闭");
const QString kCancel = QStringLiteral("取消");

// The layout lambda holds its own copy of kind, so each choice keeps laying out its own card kind
// after bookKind returns.
CardKindChoice bookKind(const QString &caption, BookCardKind kind)
{
    return { caption, bookCardForm(kind),
        [kind](const CardBatchTable &table, const CardPageChoice &page) {
            return layoutCards(bookCardForm(kind), page, bookCardTexts(table, kind));
        } };
}
} // namespace

// Three kinds, so the kind group is shown and the first, general, is checked at start.
CardPrintSetup bookCardPrintSetup()
{
    return { QStringLiteral("Formtsgdytsksz"), QStringLiteral("TSG_TSGC"),
        { bookKind(QStringLiteral("通用款目卡片"), BookCardKind::General),
            bookKind(QStringLiteral("书名款目卡片"), BookCardKind::Title),
            bookKind(QStringLiteral("责任者款目卡片"), BookCardKind::Author) } };
}

// A single kind, so the kind group stays hidden; only this setup shows the copies field.
CardPrintSetup periodicalCardPrintSetup()
{
    CardPrintSetup setup { QStringLiteral("tsgdytsk2"), QStringLiteral("TSG_QKBM"),
        { { QStringLiteral("期刊卡片"), periodicalCardForm(),
            [](const CardBatchTable &table, const CardPageChoice &page) {
                return layoutCards(periodicalCardForm(), page, periodicalCardTexts(table));
            } } } };
    setup.copiesField = true;
    return setup;
}

// The selection is fetched in full before the work table is made, so the count label and range
// checks see every record. A DbError from creating the work table leaves the constructor.
CardPrintDialog::CardPrintDialog(const CardPrintSetup &setup, const AppState &state,
    QSqlDatabase db, QSqlQueryModel *selection, QWidget *parent)
    : QDialog(parent)
    , m_setup(setup)
    , m_state(state)
    , m_selection(selection)
{
    setObjectName(QStringLiteral("Formtsgdytsksz"));
    setWindowTitle(QStringLiteral("打印设置"));
    fetchAllRows(*selection);
    m_recordCount = selection->rowCount();
    m_table = std::make_unique<CardBatchTable>(db, selection->record(), setup.dictTable);

    PageBox = new PageSettingsBox(this);
    auto *spacingRow = new QHBoxLayout;
    SpinEditJJ = new QSpinBox(this);
    SpinEditJJ->setObjectName(QStringLiteral("SpinEditJJ"));
    SpinEditJJ->setRange(-200, 200);
    spacingRow->addWidget(new QLabel(QStringLiteral("卡片间距"), this));
    spacingRow->addWidget(SpinEditJJ);

    QGroupBox *kinds = buildKindChoice();
    QGroupBox *range = buildRange();
    buildButtons();
    layOutControls(spacingRow, kinds, range, buildCopies());
    // Must come after the builders: it connects every kind radio and the page controls, and calls
    // updateFitWarning, which reads the chosen kind.
    showSavedSettings();
}

// The kinds of card, shown only when there is a choice.
QGroupBox *CardPrintDialog::buildKindChoice()
{
    auto *kinds = new QGroupBox(QStringLiteral("选择打印卡片"), this);
    auto *kindsLayout = new QVBoxLayout(kinds);
    for (const CardKindChoice &kind : m_setup.kinds) {
        auto *radio = new QRadioButton(kind.caption, kinds);
        kindsLayout->addWidget(radio);
        RadioKinds << radio;
    }
    // The first kind is checked by default, so chosenKind normally has an answer.
    if (!RadioKinds.isEmpty())
        RadioKinds.first()->setChecked(true);
    // With one kind the group is hidden, but its radio stays checked.
    kinds->setVisible(RadioKinds.size() > 1);
    return kinds;
}

// All cards, the current page or a span of pages.
QGroupBox *CardPrintDialog::buildRange()
{
    auto *range = new QGroupBox(QStringLiteral("页面范围"), this);
    auto *rangeLayout = new QGridLayout(range);
    RadioAll = new QRadioButton(QStringLiteral("全部"), range);
    RadioAll->setObjectName(QStringLiteral("RadioAll"));
    RadioCurrent = new QRadioButton(QStringLiteral("当前页"), range);
    RadioCurrent->setObjectName(QStringLiteral("RadioCurrent"));
    RadioSpan = new QRadioButton(QStringLiteral("页码范围"), range);
    RadioSpan->setObjectName(QStringLiteral("RadioSpan"));
    EditCurrent = new QLineEdit(QStringLiteral("1"), range);
    EditCurrent->setObjectName(QStringLiteral("EditCurrent"));
    EditSpan = new QLineEdit(range);
    EditSpan->setObjectName(QStringLiteral("EditSpan"));
    RadioAll->setChecked(true);
    LabelCount = new QLabel(
        QStringLiteral("共 ") + QString::number(m_recordCount) + QStringLiteral(" 条"), range);
    LabelCount->setObjectName(QStringLiteral("LabelCount"));
    rangeLayout->addWidget(RadioAll, 0, 0);
    rangeLayout->addWidget(LabelCount, 0, 1);
    rangeLayout->addWidget(RadioCurrent, 1, 0);
    rangeLayout->addWidget(EditCurrent, 1, 1);
    rangeLayout->addWidget(RadioSpan, 2, 0);
    rangeLayout->addWidget(EditSpan, 2, 1);
    // These only warn when the user leaves a field; run resolves the range again and refuses a bad
    // one.
    onAction(EditCurrent, &QLineEdit::editingFinished, this, &CardPrintDialog::checkCurrent);
    onAction(EditSpan, &QLineEdit::editingFinished, this, &CardPrintDialog::checkSpan);
    // Choosing current page or span moves the focus to its field.
    onAction(
        RadioCurrent, &QRadioButton::clicked, EditCurrent, [this] { EditCurrent->setFocus(); });
    onAction(RadioSpan, &QRadioButton::clicked, EditSpan, [this] { EditSpan->setFocus(); });
    return range;
}

void CardPrintDialog::buildButtons()
{
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ButtonPreview = new QPushButton(QStringLiteral("预览"), this);
    ButtonPreview->setObjectName(QStringLiteral("ButtonPreview"));
    ButtonPrint = new QPushButton(QStringLiteral("打印"), this);
    ButtonPrint->setObjectName(QStringLiteral("ButtonPrint"));
    ButtonClose = new QPushButton(kClose, this);
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    // Keeps Enter in a line edit from pressing a dialog button, since buttons in a QDialog default
    // to autoDefault.
    for (QPushButton *b : { ButtonPreview, ButtonPrint, ButtonClose })
        b->setAutoDefault(false);
    onAction(ButtonPreview, &QPushButton::clicked, this, &CardPrintDialog::preview);
    onAction(ButtonPrint, &QPushButton::clicked, this, &CardPrintDialog::printCards);
    onAction(ButtonClose, &QPushButton::clicked, this, &CardPrintDialog::closeClicked);
}

// The copies of each card, where the cards have a copies field; null otherwise.
QGroupBox *CardPrintDialog::buildCopies()
{
    QGroupBox *copies = nullptr;
    if (m_setup.copiesField) {
        copies = new QGroupBox(QStringLiteral("副本"), this);
        auto *copiesLayout = new QHBoxLayout(copies);
        EditCopies = new QLineEdit(QStringLiteral("1"), copies);
        EditCopies->setObjectName(QStringLiteral("EditCopies"));
        // Allows 0 to 3 digits; empty is allowed while typing and reset to "1" when editing
        // finishes, and copies() turns "0" into 1.
        EditCopies->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,3}")), EditCopies));
        onAction(EditCopies, &QLineEdit::editingFinished, EditCopies, [this] {
            if (EditCopies->text().isEmpty())
                EditCopies->setText(QStringLiteral("1"));
        });
        copiesLayout->addWidget(new QLabel(QStringLiteral("份数"), copies));
        copiesLayout->addWidget(EditCopies);
    }
    return copies;
}

void CardPrintDialog::layOutControls(
    QHBoxLayout *spacingRow, QGroupBox *kinds, QGroupBox *range, QGroupBox *copies)
{
    auto *left = new QVBoxLayout;
    left->addWidget(PageBox);
    left->addLayout(spacingRow);
    auto *right = new QVBoxLayout;
    right->addWidget(kinds);
    right->addWidget(range);
    if (copies)
        right->addWidget(copies);
    auto *progressRow = new QHBoxLayout;
    progressRow->addWidget(new QLabel(QStringLiteral("进度"), this));
    progressRow->addWidget(ProgressBar1, 1);
    right->addLayout(progressRow);
    right->addStretch();
    auto *columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonPreview);
    buttons->addWidget(ButtonPrint);
    buttons->addWidget(ButtonClose);
    // A card cut by the paper's edge loses text without a word: say so while choosing.
    LabelFitWarning = newPrintWarningLabel(QStringLiteral("LabelFitWarning"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(LabelFitWarning);
    layout->addLayout(buttons);
}

// The settings saved last time; the fit warning follows every change of them.
void CardPrintDialog::showSavedSettings()
{
    const IniFile ini(m_state.settingsFile());
    PageBox->showSettings(LabelPageSettings::read(ini, m_setup.section));
    // Missing spacing gives "0"; text that is not a number also gives 0 through toInt.
    SpinEditJJ->setValue(ini.readString(m_setup.section, kSpacingKey, QStringLiteral("0")).toInt());
    // run sends each batch through m_output, which is set here to the preview or print path.
    m_output = [this](const report::Document &document, bool preview) {
        return defaultOutput(document, preview);
    };
    // Any change of margins, paper, size, orientation or kind recomputes the fit warning.
    const auto update = [this] { updateFitWarning(); };
    connect(PageBox->MaskEditTop, &QSpinBox::valueChanged, this, update);
    connect(PageBox->MaskEditLeft, &QSpinBox::valueChanged, this, update);
    connect(PageBox->ComboBoxPaper, &QComboBox::currentIndexChanged, this, update);
    connect(PageBox->EditWidth, &QLineEdit::textChanged, this, update);
    connect(PageBox->EditHeight, &QLineEdit::textChanged, this, update);
    connect(PageBox->RadioLandscape, &QRadioButton::toggled, this, update);
    for (QRadioButton *radio : RadioKinds)
        connect(radio, &QRadioButton::toggled, this, update);
    updateFitWarning();
}

int CardPrintDialog::chosenKind() const
{
    // Gives 0 when no radio is checked.
    for (int i = 0; i < RadioKinds.size(); ++i)
        if (RadioKinds.at(i)->isChecked())
            return i;
    return 0;
}

void CardPrintDialog::updateFitWarning()
{
    // With no kinds there is nothing to fit, so the warning is cleared.
    showPrintWarning(LabelFitWarning,
        m_setup.kinds.isEmpty()
            ? QString()
            : cardFitWarning(m_setup.kinds.at(chosenKind()).form, pageChoice()));
}

CardPrintDialog::~CardPrintDialog() = default;

// Combines the page box's settings with the spacing; run reads this once, before the first batch.
CardPageChoice CardPrintDialog::pageChoice() const
{
    const LabelPageSettings settings = PageBox->settings();
    CardPageChoice page;
    page.paperIndex = settings.page.paperIndex;
    page.customMm = settings.customPaperMm();
    page.topMarginMm = settings.topMarginValue();
    page.leftMarginMm = settings.leftMarginValue();
    page.orientation = settings.orientationValue();
    page.spacing = SpinEditJJ->value();
    return page;
}

// Warns only while current page is chosen; a number below 1 is not flagged, because
// resolveCardRange raises it to 1.
void CardPrintDialog::checkCurrent()
{
    if (!RadioCurrent->isChecked())
        return;
    bool ok = false;
    const int n = EditCurrent->text().trimmed().toInt(&ok);
    if (!ok)
        showMessage(this, kRangeNotNumberMessage, MessageIcon::Information);
    else if (n > m_recordCount)
        showMessage(this, kRangeBeyondMessage, MessageIcon::Information);
}

void CardPrintDialog::checkSpan()
{
    if (!RadioSpan->isChecked() || EditSpan->text().trimmed().isEmpty())
        return;
    // Resolved against the largest int so the end is not cut, then compared with the real count.
    // For example, "3-900" with 500 records warns, although run would still print 3..500.
    const CardRangeOutcome range = resolveCardRange(
        CardRangeKind::Span, {}, EditSpan->text(), std::numeric_limits<int>::max());
    if (range.ok && range.end > m_recordCount)
        showMessage(this, kSpanBeyondMessage, MessageIcon::Information);
}

void CardPrintDialog::preview()
{
    run(true);
}

void CardPrintDialog::printCards()
{
    run(false);
}

int CardPrintDialog::run(bool preview)
{
    // processEvents during a run can deliver clicks, so a second run is refused here as well as by
    // the disabled buttons.
    if (m_running)
        return 0;
    // Falls back to All when neither of the other radios is checked.
    const CardRangeKind kind = RadioCurrent->isChecked() ? CardRangeKind::Current
        : RadioSpan->isChecked()                         ? CardRangeKind::Span
                                                         : CardRangeKind::All;
    const CardRangeOutcome range
        = resolveCardRange(kind, EditCurrent->text(), EditSpan->text(), m_recordCount);
    if (!range.ok) {
        // With All on an empty selection the range is 1..0, so the beyond message shows and the
        // focus goes to EditCurrent.
        showMessage(this, range.message, MessageIcon::Information);
        (kind == CardRangeKind::Span ? EditSpan : EditCurrent)->setFocus();
        return 0;
    }
    const CardKindChoice &cardKind = m_setup.kinds.at(chosenKind());
    const CardPageChoice page = pageChoice();

    ProgressBar1->setValue(0);
    m_stop = false;
    m_running = true;
    ButtonClose->setText(kCancel);
    ButtonPreview->setEnabled(false);
    ButtonPrint->setEnabled(false);
    CardBatchDriver driver;
    driver.selection = m_selection;
    driver.table = m_table.get();
    // These lambdas refer to locals of this call, which stay valid because driver.run finishes
    // before run returns.
    driver.layoutBatch = [&](const CardBatchTable &table) { return cardKind.layout(table, page); };
    driver.output = [&](const report::Document &document) { return m_output(document, preview); };
    driver.progress = [this](int percent) { ProgressBar1->setValue(percent); };
    driver.stopRequested = [this] { return m_stop; };
    int batches = 0;
    // Whatever runAction returns, the buttons and captions below are restored.
    runAction(this, [&] { batches = driver.run(range.start, range.end); });
    m_running = false;
    ButtonClose->setText(kClose);
    ButtonPreview->setEnabled(true);
    ButtonPrint->setEnabled(true);
    return batches;
}

int CardPrintDialog::copies() const
{
    // No copies field means one copy; "0" or empty also gives 1.
    return EditCopies ? qMax(1, EditCopies->text().toInt()) : 1;
}

bool CardPrintDialog::defaultOutput(const report::Document &document, bool preview)
{
    // Printing returns printReport's answer, so a false here ends the run.
    if (!preview)
        return printReport(this, document, copies());
    PreviewHandle handle;
    // QPointer lets a window that is already gone skip the wait.
    QPointer<ReportPreviewWindow> window = handle.open(this, document);
    if (window) {
        // The next batch waits until this one's preview is closed.
        QEventLoop wait;
        connect(window, &QObject::destroyed, &wait, &QEventLoop::quit);
        // A nested loop keeps the events going; a cancel made meanwhile only takes effect after
        // this preview closes, when the driver next asks stopRequested.
        wait.exec();
    }
    return true;
}

// Escape and the window's close button come here.
void CardPrintDialog::reject()
{
    // While printing, closing the dialog stops the run as "取消" does.
    if (m_running) {
        m_stop = true;
        return;
    }
    QDialog::reject();
}

// While running it acts as cancel and puts back the caption. Otherwise it saves the page settings
// and spacing before accepting; only this path saves them, not Escape or closing the window.
void CardPrintDialog::closeClicked()
{
    if (m_running) {
        m_stop = true;
        ButtonClose->setText(kClose);
        return;
    }
    IniChanges changes;
    PageBox->settings().addTo(changes, m_setup.section);
    changes.setString(m_setup.section, kSpacingKey, QString::number(SpinEditJJ->value()));
    saveSettings(this, m_state.settingsFile(), changes);
    accept();
}

} // namespace lectora::printing
