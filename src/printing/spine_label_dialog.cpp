/*
 * Lets the user set the page and the spine label size, warns in red about how many labels fit in a
 * row and about text too wide for a label, and previews, prints or closes. The constructor reads
 * the widest label texts of the selection once and restores the page settings from the settings
 * file. It then connects every input that changes a width to one lambda that refreshes both
 * warnings. Preview and print both go through build(), which refuses a label that is too small
 * before it queries the database. Closing writes back only the page settings.
 */
#include "printing/spine_label_dialog.h"

#include "platform/database_error.h"
#include "platform/ini_file.h"
#include "platform/interaction.h"
#include "shell/app_state.h"
#include "shell/guarded_action.h"
#include "shell/print_settings_dialog.h"
#include "shell/settings.h"

#include <QCheckBox>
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

namespace lectora::printing {

namespace {
// The section the page settings are read from when the dialog opens and written to by
// closeAndSave(). It is the same string as the dialog's object name.
const QString kSpineLabelSection = QStringLiteral("Formtsgbqdysz");
}

SpineLabelPrintDialog::SpineLabelPrintDialog(
    const AppState &state, QSqlDatabase db, const BuiltStatement &selection, QWidget *parent)
    : QDialog(parent)
    , m_state(state)
    , m_db(db)
    , m_selection(selection)
{
    setObjectName(QStringLiteral("Formtsgbqdysz"));
    setWindowTitle(QStringLiteral("打印设置"));
    PageBox = new PageSettingsBox(this);
    auto *labels = new QGroupBox(QStringLiteral("书标"), this);
    auto *form = new QFormLayout(labels);
    // Each box takes 0 to 100 mm, so sizes below the minimum label can be entered. The warnings
    // and build() refuse them; the spin box does not.
    auto spin = [&](const char *name, const QString &caption, int value) {
        auto *box = new QSpinBox(labels);
        box->setObjectName(QLatin1String(name));
        box->setRange(0, 100);
        box->setValue(value);
        box->setSuffix(QStringLiteral(" mm"));
        form->addRow(caption, box);
        return box;
    };
    // The defaults of 38 by 22 mm are the same as SpineLabelRequest's defaults.
    SpinWidth = spin("SpinWidth", QStringLiteral("宽度"), 38);
    SpinHeight = spin("SpinHeight", QStringLiteral("高度"), 22);
    CheckBoxCopies = new QCheckBox(QStringLiteral("复本数"), labels);
    CheckBoxCopies->setObjectName(QStringLiteral("CheckBoxCopies"));
    CheckBoxCopies->setToolTip(QStringLiteral("打印复本数"));
    form->addRow(CheckBoxCopies);
    // A row of labels wider than the paper starts a new row rather than cutting labels:
    // say how many fit before printing.
    LabelPerRow = newPrintWarningLabel(QStringLiteral("LabelPerRow"), this);
    // A class number wider than its label runs into the next one and loses both ends.
    LabelTextWarning = newPrintWarningLabel(QStringLiteral("LabelTextWarning"), this);
    // Labels that cannot be read now leave no warning; preview and print say why when
    // asked.
    runLoggingFailure(QStringLiteral("书标文字的宽度没有读出"),
        [&] { m_widest = widestSpineLabelTexts(db, selection); });

    ButtonPreview = new QPushButton(QStringLiteral("预览"), this);
    ButtonPrint = new QPushButton(QStringLiteral("打印"), this);
    ButtonClose = new QPushButton(QStringLiteral("关闭"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // With auto-default off, pressing Enter in a spin box or edit does not set off preview or
    // print.
    for (QPushButton *b : { ButtonPreview, ButtonPrint, ButtonClose }) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    onAction(ButtonPreview, &QPushButton::clicked, this, &SpineLabelPrintDialog::previewLabels);
    onAction(ButtonPrint, &QPushButton::clicked, this, &SpineLabelPrintDialog::printLabels);
    onAction(ButtonClose, &QPushButton::clicked, this, &SpineLabelPrintDialog::closeAndSave);
    auto *columns = new QHBoxLayout;
    columns->addWidget(PageBox);
    columns->addWidget(labels);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(LabelPerRow);
    layout->addWidget(LabelTextWarning);
    layout->addLayout(buttons);
    // The saved page settings are shown before update() first runs, so the first warnings use the
    // saved paper.
    PageBox->showSettings(
        LabelPageSettings::read(IniFile(state.settingsFile()), kSpineLabelSection));

    // One lambda serves every input, because both warnings depend on the page as well as on the
    // label size. m_widest is never reread; only the label width it is compared against changes.
    const auto update = [this] {
        showPrintWarning(LabelPerRow, perRowText());
        showPrintWarning(LabelTextWarning, spineLabelTextWarning(request(), m_widest));
    };
    connect(SpinWidth, &QSpinBox::valueChanged, this, update);
    connect(CheckBoxCopies, &QCheckBox::toggled, this, update);
    connect(SpinHeight, &QSpinBox::valueChanged, this, update);
    // The paper, its custom size, the orientation and the left margin change the printable width,
    // and so the number of labels per row.
    connect(PageBox->MaskEditLeft, &QSpinBox::valueChanged, this, update);
    connect(PageBox->ComboBoxPaper, &QComboBox::currentIndexChanged, this, update);
    connect(PageBox->EditWidth, &QLineEdit::textChanged, this, update);
    connect(PageBox->EditHeight, &QLineEdit::textChanged, this, update);
    connect(PageBox->RadioLandscape, &QRadioButton::toggled, this, update);
    // Runs once so that both warning labels are filled before the dialog is first shown.
    update();
}

// A refused size replaces the count, so the red line says why the size is refused instead of
// giving a number of labels that could not be printed.
QString SpineLabelPrintDialog::perRowText() const
{
    const SpineLabelRequest r = request();
    const QString problem = spineLabelSizeProblem(r);
    if (!problem.isEmpty())
        return problem;
    return QStringLiteral("所选纸张可打印宽度 %1 毫米，每行可放 %2 个书标。")
        .arg(qRound(spineLabelPrintableWidthMm(r)))
        .arg(spineLabelsPerRow(r));
}

// Built from the widgets on each call and never cached, so the warnings, preview and print always
// use the current inputs.
SpineLabelRequest SpineLabelPrintDialog::request() const
{
    SpineLabelRequest request;
    request.labelWidthMm = SpinWidth->value();
    request.labelHeightMm = SpinHeight->value();
    request.copyNumbers = CheckBoxCopies->isChecked();
    request.page = PageBox->settings();
    return request;
}

// When the size is refused, nothing is read and the offending spin box gets focus. The width is
// checked first, matching the order of spineLabelSizeProblem(), so the box focused is the one the
// message names.
bool SpineLabelPrintDialog::build(report::Document *document)
{
    const SpineLabelRequest r = request();
    const QString problem = spineLabelSizeProblem(r);
    if (!problem.isEmpty()) {
        showMessage(this, problem, MessageIcon::Information);
        (r.labelWidthMm < kMinLabelWidthMm ? SpinWidth : SpinHeight)->setFocus();
        return false;
    }
    return runAction(this, [&] { *document = buildSpineLabels(m_db, m_selection, request()); });
}

// An open preview is raised instead of a second document being built.
void SpineLabelPrintDialog::previewLabels()
{
    if (m_preview.raiseIfOpen())
        return;
    report::Document document;
    if (build(&document))
        m_preview.open(this, document);
}

// Builds a new document on each print; nothing is shared with an open preview.
void SpineLabelPrintDialog::printLabels()
{
    report::Document document;
    if (build(&document))
        printReport(this, document);
}

// Only the page settings are saved. Width, height and the copy-number box start again at 38 mm, 22
// mm and unchecked the next time the dialog opens.
void SpineLabelPrintDialog::closeAndSave()
{
    IniChanges changes;
    PageBox->settings().addTo(changes, kSpineLabelSection);
    saveSettings(this, m_state.settingsFile(), changes);
    accept();
}

} // namespace lectora::printing
