/*
 * Builds a condition on catalogued periodical titles from the dialog's typed texts and keeps one
 * condition per dialog variant for the whole run. confirm stores the condition built from texts()
 * into the variant's slot before accepting. run and condition only read that slot, so a cancelled
 * dialog leaves the previous condition in place. Every edit and both mode buttons are watched by
 * eventFilter, which turns Enter into focus movement; keyPressEvent makes Esc do nothing in the
 * holdings copy.
 */
#include "periodical_title_search_dialog.h"

#include "periodical_fields.h"
#include "shell/guarded_action.h"

#include "platform/interaction.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>

namespace lectora {

using periodicals::keepUpperCase;
using periodicals::makeConfirmButtons;
using periodicals::makeSearchModeBox;

namespace {

// One slot per variant, indexed by the enumerator's value, so the array size must match the three
// enumerators. The function-local static starts with three empty conditions.
std::array<TitleSearchCondition, 3> &conditions()
{
    static std::array<TitleSearchCondition, 3> kept;
    return kept;
}

} // namespace

// Placeholders and values are appended in one step, so their order always matches. Example: TITLE
// "中国" and ISSN "1000" in containing mode give "(INSTR(TITLE, ?) > 0) and (INSTR(ISSN, ?) > 0)"
// with values ["中国", "1000"]. With every text empty, `where` stays empty and isEmpty() is true.
TitleSearchCondition periodicalTitleCondition(const TitleSearchTexts &texts)
{
    TitleSearchCondition c;
    auto add = [&c](const QString &part, const QVariant &value) {
        if (!c.where.isEmpty())
            c.where += QStringLiteral(" and ");
        c.where += QLatin1Char('(') + part + QLatin1Char(')');
        c.values << value;
    };
    auto field = [&](const char *name, const QString &typed) {
        if (typed.isEmpty())
            return;
        // INSTR takes the typed text as it stands, so "%" and "_" are no wildcards.
        add(texts.containing ? QStringLiteral("INSTR(%1, ?) > 0").arg(QLatin1String(name))
                             : QStringLiteral("%1 = ?").arg(QLatin1String(name)),
            typed);
    };
    field("TITLE", texts.TITLE);
    field("ZRZ", texts.ZRZ);
    field("ISSN", texts.ISSN);
    field("CN", texts.CN);
    field("YFDH", texts.YFDH);
    // Placed between YFDH and SKH, so its value is bound in that position among the others.
    if (!texts.subjectWord.isEmpty())
        add(QStringLiteral("RKSJH IN (SELECT RKSJH FROM TSG_QKZTC WHERE WZZTC = ?)"),
            texts.subjectWord);
    field("SKH", texts.SKH);
    return c;
}

PeriodicalTitleSearchDialog::PeriodicalTitleSearchDialog(
    TitleSearchVariant variant, QWidget *parent)
    : QDialog(parent)
    , m_variant(variant)
{
    // Indexed by the variant, so this list must follow the enum's order: Holdings, Card,
    // CatalogueList.
    static const char *const names[] = { "Formqkcx1", "FormTSGdyqkkp1", "Formdyqkml1" };
    setObjectName(QLatin1String(names[int(variant)]));
    setWindowTitle(QStringLiteral("查询"));
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    auto *pages = new QTabWidget(this);
    auto *page = new QWidget(pages);
    pages->addTab(page, QStringLiteral("查询条件"));
    auto *form = new QFormLayout(page);
    auto edit = [&](QLineEdit *&e, const char *name, const QString &caption) {
        e = new QLineEdit(page);
        e->setObjectName(QLatin1String(name));
        form->addRow(caption, e);
        // Each edit is filtered so the Enter handling in eventFilter applies to it.
        e->installEventFilter(this);
    };
    edit(EditTITLE, "EditTITLE", QStringLiteral("刊名"));
    edit(EditZRZ, "EditZRZ", QStringLiteral("责任者"));
    edit(EditISSN, "EditISSN", QStringLiteral("ISSN"));
    edit(EditCN, "EditCN", QStringLiteral("统一刊号"));
    edit(EditYFDH, "EditYFDH", QStringLiteral("邮发代号"));
    edit(EditZTC, "EditZTC", QStringLiteral("主题词"));
    edit(EditSKH, "EditSKH", QStringLiteral("索刊号"));
    QWidget *mode = makeSearchModeBox(page, RadioExact, RadioContaining);
    form->addRow(mode);
    for (QRadioButton *r : { RadioExact, RadioContaining })
        r->installEventFilter(this);
    QHBoxLayout *buttons = makeConfirmButtons(this, ButtonOK, ButtonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);
    if (variant != TitleSearchVariant::Card) {
        keepUpperCase(EditISSN);
        keepUpperCase(EditSKH);
    }
    onAction(ButtonOK, &QPushButton::clicked, this, &PeriodicalTitleSearchDialog::confirm);
    // The size is fixed at the layout's hint but at least 320 pixels wide.
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

TitleSearchCondition PeriodicalTitleSearchDialog::condition(TitleSearchVariant variant)
{
    return conditions()[std::size_t(variant)];
}

TitleSearchCondition PeriodicalTitleSearchDialog::run(TitleSearchVariant variant, QWidget *parent)
{
    // Whatever the dialog's outcome, the stored condition is returned: the new one after 确认, and
    // the last confirmed (or empty) one otherwise.
    PeriodicalTitleSearchDialog dialog(variant, parent);
    Interaction::current().exec(dialog);
    return condition(variant);
}

TitleSearchTexts PeriodicalTitleSearchDialog::texts() const
{
    return { EditTITLE->text(), EditZRZ->text(), EditISSN->text(), EditCN->text(), EditYFDH->text(),
        EditZTC->text(), EditSKH->text(), RadioContaining->isChecked() };
}

void PeriodicalTitleSearchDialog::confirm()
{
    // Stored before accept(), so run already sees the new condition when exec returns.
    conditions()[std::size_t(m_variant)] = periodicalTitleCondition(texts());
    accept();
}

bool PeriodicalTitleSearchDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const bool onMode = watched == RadioExact || watched == RadioContaining;
            // The holdings search moves on only from its first three fields; from the
            // others, and everywhere from a mode button, Enter goes to "确认".
            const bool toConfirm = onMode
                || (m_variant == TitleSearchVariant::Holdings && watched != EditTITLE
                    && watched != EditZRZ && watched != EditISSN);
            if (toConfirm)
                ButtonOK->setFocus();
            else
                focusNextChild();
            // Enter is consumed here, so it never reaches the dialog's own Enter handling and
            // cannot close the dialog directly.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PeriodicalTitleSearchDialog::keyPressEvent(QKeyEvent *event)
{
    // Only the holdings variant swallows Esc; the other two keep QDialog's reject on Esc.
    if (event->key() == Qt::Key_Escape && m_variant == TitleSearchVariant::Holdings)
        return; // the holdings search's copy ignores Esc
    QDialog::keyPressEvent(event);
}

} // namespace lectora
