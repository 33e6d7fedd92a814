/*
 * Keeps the paper settings of label printing: the margins, the paper choice, a custom size and the
 * orientation, read from and written to one INI section, together with the group box that edits
 * them. showSettings fills the box from stored settings and settings() reads them back. In
 * between, paperChanged keeps the operator's custom width and height aside while a standard paper
 * is chosen and restores them when the custom paper is chosen again. apply turns the stored values
 * into a report page setup.
 */
#include "printing/page_settings_box.h"

#include "platform/ini_file.h"
#include "shell/guarded_action.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>

namespace lectora::printing {

namespace {
const QString kOrientation = QStringLiteral("ORIENTATION");
} // namespace

LabelPageSettings LabelPageSettings::read(const IniFile &ini, const QString &section)
{
    LabelPageSettings s;
    s.page.readPaper(ini, section);
    // A missing key reads as 0, which is portrait.
    s.orientation = ini.readInteger(section, kOrientation, 0);
    return s;
}

void LabelPageSettings::addTo(IniChanges &changes, const QString &section) const
{
    page.addPaperTo(changes, section);
    changes.setInteger(section, kOrientation, orientation);
}

report::Orientation LabelPageSettings::orientationValue() const
{
    // Only 1 means landscape; any other stored value prints portrait.
    return orientation == 1 ? report::Orientation::Landscape : report::Orientation::Portrait;
}

void LabelPageSettings::apply(report::PageSetup &setup) const
{
    report::applyPaperChoice(setup, page.paperIndex, customPaperMm());
    setup.marginsMm.setTop(topMarginValue());
    setup.marginsMm.setLeft(leftMarginValue());
    setup.orientation = orientationValue();
}

PageSettingsBox::PageSettingsBox(QWidget *parent)
    : QGroupBox(QStringLiteral("纸张"), parent)
{
    auto *form = new QFormLayout(this);
    auto spin = [&](const char *name, const QString &label) {
        auto *box = new QSpinBox(this);
        box->setObjectName(QLatin1String(name));
        // Margins run from 1 to 100 mm; setValue clamps a stored value outside that range.
        box->setRange(1, 100);
        box->setSuffix(QStringLiteral(" mm"));
        form->addRow(label, box);
        return box;
    };
    MaskEditTop = spin("MaskEditTop", QStringLiteral("顶距"));
    MaskEditLeft = spin("MaskEditLeft", QStringLiteral("左边距"));
    ComboBoxPaper = new QComboBox(this);
    ComboBoxPaper->setObjectName(QStringLiteral("ComboBoxPaper"));
    ComboBoxPaper->addItems(printPaperCaptions());
    form->addRow(ComboBoxPaper);
    auto size = [&](const char *name, const QString &label) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        // At most four digits and digits only: a size up to 9999, never negative, possibly empty.
        edit->setMaxLength(4);
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        form->addRow(label, edit);
        return edit;
    };
    EditWidth = size("EditWidth", QStringLiteral("宽度:"));
    EditHeight = size("EditHeight", QStringLiteral("高度:"));
    auto *turn = new QGroupBox(QStringLiteral("打印方向"), this);
    auto *turnRow = new QHBoxLayout(turn);
    RadioPortrait = new QRadioButton(QStringLiteral("  纵 向"), turn);
    RadioLandscape = new QRadioButton(QStringLiteral("  横 向"), turn);
    turnRow->addWidget(RadioPortrait);
    turnRow->addWidget(RadioLandscape);
    form->addRow(turn);
    onAction(ComboBoxPaper, &QComboBox::currentIndexChanged, this, &PageSettingsBox::paperChanged);
}

void PageSettingsBox::paperChanged(int index)
{
    const bool custom = isCustomPaper(index);
    // An enabled width box means the custom paper was shown. E.g. with 100 × 150 typed, choosing a
    // standard paper keeps 100 and 150 aside while the boxes show that paper's size, and choosing
    // custom again brings them back.
    if (EditWidth->isEnabled() && !custom) { // leaving the operator's own size: keep it
        m_customWidth = EditWidth->text();
        m_customHeight = EditHeight->text();
    }
    EditWidth->setEnabled(custom);
    EditHeight->setEnabled(custom);
    // The boxes show the size of the paper chosen, never another paper's.
    const QSizeF size = report::paperSizeMm(index);
    // A paper with no known size leaves both boxes blank.
    EditWidth->setText(custom ? m_customWidth
            : size.isEmpty()  ? QString()
                              : QString::number(qRound(size.width())));
    EditHeight->setText(custom ? m_customHeight
            : size.isEmpty()   ? QString()
                               : QString::number(qRound(size.height())));
}

void PageSettingsBox::showSettings(const LabelPageSettings &settings)
{
    MaskEditTop->setValue(settings.topMarginValue());
    MaskEditLeft->setValue(settings.leftMarginValue());
    // The stored custom size becomes the one kept aside.
    m_customWidth = settings.page.paperWidth;
    m_customHeight = settings.page.paperHeight;
    // Disabling first stops paperChanged from taking the boxes' current text as the operator's
    // size.
    EditWidth->setEnabled(false); // what the boxes hold now is no size of the operator's
    // The stored index is clamped into the list, e.g. 12 with 10 papers becomes 9 and -1 becomes
    // 0.
    ComboBoxPaper->setCurrentIndex(
        qBound(0, settings.page.paperIndex, int(ComboBoxPaper->count()) - 1));
    // Called directly because setCurrentIndex emits nothing when the index does not change.
    paperChanged(ComboBoxPaper->currentIndex());
    (settings.orientation == 1 ? RadioLandscape : RadioPortrait)->setChecked(true);
}

LabelPageSettings PageSettingsBox::settings() const
{
    LabelPageSettings s;
    s.page.rowsPerPage = QString::number(MaskEditTop->value());
    s.page.leftMargin = QString::number(MaskEditLeft->value());
    s.page.paperIndex = ComboBoxPaper->currentIndex();
    // The custom size is kept whatever paper is chosen now.
    const bool custom = isCustomPaper(ComboBoxPaper->currentIndex());
    // With a standard paper chosen, the size kept aside is stored, so choosing a paper never
    // overwrites the custom size.
    s.page.paperWidth = custom ? EditWidth->text() : m_customWidth;
    s.page.paperHeight = custom ? EditHeight->text() : m_customHeight;
    s.orientation = RadioLandscape->isChecked() ? 1 : 0;
    return s;
}

} // namespace lectora::printing
