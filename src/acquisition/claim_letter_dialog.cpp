/*
 * Implements the claim letter print dialog, which turns either the claims window's listed orders
 * or its current order into letters through ClaimLetterForm. Page settings are loaded from their
 * own settings section when the dialog opens. They are written back by closeAndSave, which both 关闭
 * and Esc reach. Printing the current order goes through a work table made in TSGTMP; each table's
 * name is kept in m_tables and dropped when the dialog finishes and again on destruction.
 */
#include "acquisition/claim_letter_dialog.h"

#include "acquisition/claims_window.h"
#include "acquisition/list_controls.h"
#include "admin/initial_parameters.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "platform/report/paper_sizes.h"
#include "platform/report/row_source.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/guarded_action.h"
#include "shell/print_page_settings.h"
#include "shell/settings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace lectora {

namespace {

// The letter keeps its page settings apart from every list.
const QString kClaimLetterSection = QStringLiteral("Formtsgwdcssz");

// Rows per page and left margin both take whole numbers from 1 to 100.
QSpinBox *pageSpin(QWidget *parent, const QString &name)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(1, 100);
    return spin;
}

} // namespace

ClaimLetterDialog::ClaimLetterDialog(
    const ClaimsWindow &claims, const AppState &state, QSqlDatabase db, QWidget *parent)
    : QDialog(parent)
    , m_claims(claims)
    , m_state(state)
    , m_db(db)
{
    setObjectName(QStringLiteral("Formtsgwdcssz"));
    setWindowTitle(QStringLiteral("未到催书打印设置"));

    auto *choice = new QGroupBox(QStringLiteral("打印选择"), this);
    choice->setObjectName(QStringLiteral("RadioGroup1"));
    RadioCurrent = new QRadioButton(QStringLiteral("当前定单"), choice);
    RadioAll = new QRadioButton(QStringLiteral("全部定单"), choice);
    // Current order is the starting choice each time the dialog opens, since this choice is not
    // saved.
    RadioCurrent->setChecked(true);
    auto *choiceRow = new QHBoxLayout(choice);
    choiceRow->addWidget(RadioCurrent);
    choiceRow->addWidget(RadioAll);

    QGroupBox *pageBox = buildPageBox();
    QGroupBox *paper = buildPaperBox();
    auto *direction = new QGroupBox(QStringLiteral("打印方向"), this);
    direction->setObjectName(QStringLiteral("RadioGroupdyfx"));
    RadioPortrait = new QRadioButton(QStringLiteral("  纵 向"), direction);
    RadioLandscape = new QRadioButton(QStringLiteral("  横 向"), direction);
    RadioPortrait->setChecked(true); // every time: the orientation is not kept
    auto *directionRow = new QVBoxLayout(direction);
    directionRow->addWidget(RadioPortrait);
    directionRow->addWidget(RadioLandscape);

    Button1 = new QPushButton(QStringLiteral("预览"), this);
    Button2 = new QPushButton(QStringLiteral("打印"), this);
    Button3 = new QPushButton(QStringLiteral("关闭"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // No button is auto-default, so pressing Enter in a field does not trigger preview, print or
    // close.
    for (QPushButton *b : { Button1, Button2, Button3 }) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }

    auto *middle = new QHBoxLayout;
    middle->addWidget(pageBox);
    middle->addWidget(paper);
    middle->addWidget(direction);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(choice);
    layout->addLayout(middle);
    layout->addLayout(buttons);

    // Saved settings are shown before the buttons are connected. showSavedSettings also wires the
    // paper rule.
    showSavedSettings();
    onAction(Button1, &QPushButton::clicked, this, &ClaimLetterDialog::preview);
    onAction(Button2, &QPushButton::clicked, this, &ClaimLetterDialog::print);
    onAction(Button3, &QPushButton::clicked, this, &ClaimLetterDialog::closeAndSave);
}

QGroupBox *ClaimLetterDialog::buildPageBox()
{
    auto *pageBox = new QGroupBox(this);
    auto *pageGrid = new QGridLayout(pageBox);
    MaskEdiths = pageSpin(pageBox, QStringLiteral("MaskEdiths"));
    MaskEditzbj = pageSpin(pageBox, QStringLiteral("MaskEditzbj"));
    pageGrid->addWidget(new QLabel(QStringLiteral("每页行数"), pageBox), 0, 0);
    pageGrid->addWidget(MaskEdiths, 0, 1);
    pageGrid->addWidget(new QLabel(QStringLiteral("左边距"), pageBox), 1, 0);
    pageGrid->addWidget(MaskEditzbj, 1, 1);
    return pageBox;
}

// The paper, with its size typed when it is a size of the operator's own.
QGroupBox *ClaimLetterDialog::buildPaperBox()
{
    auto *paper = new QGroupBox(QStringLiteral("纸张"), this);
    auto *paperGrid = new QGridLayout(paper);
    ComboBoxzz = new QComboBox(paper);
    ComboBoxzz->setObjectName(QStringLiteral("ComboBoxzz"));
    // The papers up to "Custom 用户自定义尺寸": no blank entry that prints on another paper.
    ComboBoxzz->addItems(report::paperCaptions(report::Paper::Custom + 1));
    MaskEditkd = new QLineEdit(paper);
    MaskEditkd->setObjectName(QStringLiteral("MaskEditkd"));
    MaskEditgd = new QLineEdit(paper);
    MaskEditgd->setObjectName(QStringLiteral("MaskEditgd"));
    for (QLineEdit *edit : { MaskEditkd, MaskEditgd }) {
        // Width and height each take at most four characters. They are kept as text and turned
        // into millimetres by PrintPageSettings::customPaperMm.
        edit->setMaxLength(4);
        edit->setMaximumWidth(60);
    }
    paperGrid->addWidget(ComboBoxzz, 0, 0, 1, 3);
    paperGrid->addWidget(new QLabel(QStringLiteral("宽度:"), paper), 1, 0);
    paperGrid->addWidget(MaskEditkd, 1, 1);
    paperGrid->addWidget(new QLabel(QStringLiteral("毫米"), paper), 1, 2);
    paperGrid->addWidget(new QLabel(QStringLiteral("高度:"), paper), 2, 0);
    paperGrid->addWidget(MaskEditgd, 2, 1);
    paperGrid->addWidget(new QLabel(QStringLiteral("毫米"), paper), 2, 2);
    return paper;
}

void ClaimLetterDialog::showSavedSettings()
{
    const PrintPageSettings settings
        = PrintPageSettings::read(IniFile(m_state.settingsFile()), kClaimLetterSection, QString());
    // The spin boxes clamp whatever the settings hold to the range 1 to 100.
    MaskEdiths->setValue(settings.rowsPerPageValue());
    MaskEditzbj->setValue(settings.leftMarginValue());
    // A blank paper kept from before printed on the letter's own: it reads as that.
    ComboBoxzz->setCurrentIndex(settings.paperIndex > report::Paper::Custom
            ? report::Paper::Default
            : qMax(0, settings.paperIndex));
    MaskEditkd->setText(settings.paperWidth);
    MaskEditgd->setText(settings.paperHeight);
    // Width and height are editable only for the custom paper. The rule runs once now and again on
    // each change of paper.
    auto paperRule = [this] {
        const bool custom = isCustomPaper(ComboBoxzz->currentIndex());
        MaskEditkd->setEnabled(custom);
        MaskEditgd->setEnabled(custom);
    };
    paperRule();
    onAction(ComboBoxzz, &QComboBox::currentIndexChanged, this, paperRule);
}

ClaimLetterDialog::~ClaimLetterDialog()
{
    dropTables();
}

ClaimLetterRequest ClaimLetterDialog::letterRequest() const
{
    // The library name and telephone are read from the settings file on every call, so each build
    // uses what is stored at that moment.
    const InitialParameters parameters = readInitialParameters(m_state.settingsFile());
    ClaimLetterRequest request;
    request.workDate = m_state.WorkDate;
    request.libraryName = parameters.libraryName;
    request.telephone = parameters.phone;
    request.lettersPerPage = MaskEdiths->value();
    request.leftMarginMm = MaskEditzbj->value();
    request.paperIndex = ComboBoxzz->currentIndex();
    // A scratch PrintPageSettings converts the typed width and height. Only those two members are
    // set on it.
    PrintPageSettings paper;
    paper.paperWidth = MaskEditkd->text();
    paper.paperHeight = MaskEditgd->text();
    request.customPaperMm = paper.customPaperMm();
    request.orientation = RadioLandscape->isChecked() ? report::Orientation::Landscape
                                                      : report::Orientation::Portrait;
    return request;
}

report::Document ClaimLetterDialog::buildDocument()
{
    // A null model counts the same as an empty list.
    QSqlQueryModel *claims = m_claims.claims();
    if (!claims || claims->rowCount() == 0)
        return {};
    if (RadioAll->isChecked()) {
        // All orders print straight from the claims model's rows, with no work table.
        const report::QueryModelRows rows(*claims);
        return ClaimLetterForm::letters(letterRequest(), rows);
    }
    // A paper that cannot hold the letter is refused before a claim table is made.
    const QSqlRecord order = m_claims.currentOrder();
    // The current order is copied into a one-row TableRows only to run the paper check, which
    // reads its YDRQ and FXDW columns.
    QStringList columns;
    QVariantList values;
    for (int i = 0; i < order.count(); ++i) {
        columns << order.fieldName(i);
        values << order.value(i);
    }
    const report::TableRows current(columns, { values });
    if (const QString refusal = ClaimLetterForm::paperRefusal(letterRequest(), current);
        !refusal.isEmpty())
        throw report::ReportError(refusal);
    // The work table holds just the letter's columns. Its name is recorded at once so that
    // dropTables removes it later.
    const QString table = makeClaimListTable(m_db, { m_claims.currentOrder() });
    m_tables << table;
    QSqlQuery q = execSql(m_db, QStringLiteral("SELECT * FROM TSGTMP.") + table);
    const report::TableRows rows = report::TableRows::fromQuery(q);
    return ClaimLetterForm::letters(letterRequest(), rows);
}

void ClaimLetterDialog::preview()
{
    if (m_claims.claims()->rowCount() == 0)
        return;
    // A preview that is already open is brought forward instead of building the letters again.
    if (m_preview.raiseIfOpen())
        return;
    runAction(this, [this] { m_preview.open(this, buildDocument()); });
}

void ClaimLetterDialog::print()
{
    if (m_claims.claims()->rowCount() == 0)
        return;
    report::Document document;
    // The document is printed only when runAction returns true for the build.
    if (runAction(this, [&] { document = buildDocument(); }))
        printReport(this, document);
}

void ClaimLetterDialog::closeAndSave()
{
    // Only rows per page, left margin and paper index are written. The typed width and height and
    // the orientation are not saved here.
    saveSettings(this, m_state.settingsFile(),
        IniChanges()
            .setString(kClaimLetterSection, QStringLiteral("PAGENUMBER"), MaskEdiths->text())
            .setString(kClaimLetterSection, QStringLiteral("PAGELEFT"), MaskEditzbj->text())
            .setInteger(
                kClaimLetterSection, QStringLiteral("PAGEINDEX"), ComboBoxzz->currentIndex()));
    // accept reaches done, which drops the work tables.
    accept();
}

void ClaimLetterDialog::reject()
{
    // Esc presses "关闭".
    closeAndSave();
}

void ClaimLetterDialog::done(int result)
{
    // Both accept and the overridden reject end here, so the tables are dropped on every close
    // path.
    dropTables();
    QDialog::done(result);
}

void ClaimLetterDialog::dropTables()
{
    dropWorkTables(m_db, m_tables);
    // Clearing the list leaves the destructor's call with no names to drop again.
    m_tables.clear();
}

} // namespace lectora
