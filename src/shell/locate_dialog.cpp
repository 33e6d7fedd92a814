/*
 * Finds the row a locate request points to, and shows the dialog that asks for it. The dialog has
 * a barcode edit and a column-value edit, and leaving either one with text in it empties the
 * other. choice() then reads whichever edit is filled, checking the barcode first. runLocateDialog
 * shows the dialog modally and returns that choice, which a caller can match with findLocateRow: a
 * paged model is searched in SQL, any other model by walking its rows.
 */
#include "locate_dialog.h"

#include "platform/database_error.h"
#include "platform/interaction.h"
#include "shell/code_field.h"
#include "shell/enter_moves_focus.h"
#include "shell/guarded_action.h"
#include "shell/paged_table_model.h"
#include "shell/text_routines.h"

#include <QAbstractItemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlField>
#include <QVBoxLayout>

namespace lectora {

int findLocateRow(
    const QAbstractItemModel &model, int column, const QString &value, LocateMatch match)
{
    // An empty value never matches, and a column outside the model gives -1 instead of building an
    // invalid index.
    if (value.isEmpty() || column < 0 || column >= model.columnCount())
        return -1;
    if (const auto *paged = qobject_cast<const PagedTableModel *>(&model)) {
        // A paged grid is searched by SQL in its own order, with the same comparison.
        const QSqlField field = paged->record().field(column);
        const QString name = paged->escapedField(field.name());
        // A column that is not a string is compared through its SQL text form, so a number is
        // matched by the characters typed.
        const QString text = field.metaType().id() == QMetaType::QString
            ? name
            : QStringLiteral("CAST(%1 AS TEXT)").arg(name);
        // Without letters, case is moot and the field's index can serve the search. A
        // search that fails is told, never answered "not found".
        if (match == LocateMatch::Exact && value.toUpper() == value.toLower())
            return paged->findFirst(text + QStringLiteral(" = ?"), { value });
        if (match == LocateMatch::Exact)
            return paged->findFirst(text + QStringLiteral(" = ? COLLATE NOCASE"), { value });
        // Prefix compares the first length(value) characters with no collation, so it stays
        // case-sensitive, like the startsWith of the row walk below.
        return paged->findFirst(
            QStringLiteral("substr(%1, 1, length(?)) = ?").arg(text), { value, value });
    }
    // Any other model is walked in its own row order, reading the edit role.
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString text = model.data(model.index(row, column), Qt::EditRole).toString();
        const bool hit = match == LocateMatch::Exact ? text.compare(value, Qt::CaseInsensitive) == 0
                                                     : text.startsWith(value, Qt::CaseSensitive);
        if (hit)
            return row;
    }
    return -1;
}

LocateDialog::LocateDialog(const LocateRequest &request, QWidget *parent)
    : QDialog(parent)
    , m_barcodeLength(request.BarcodeLength)
{
    setObjectName(QStringLiteral("Formtsgtsbmdw"));
    setWindowTitle(QStringLiteral("编目定位查找"));

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("条形码编号"), this));
    EditTxm = new QLineEdit(this);
    EditTxm->setObjectName(QStringLiteral("EditTxm"));
    EditTxm->clear();
    // A disabled barcode edit takes the button colour as its background.
    if (!request.barcodeEnabled) {
        EditTxm->setEnabled(false);
        QPalette palette = EditTxm->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        EditTxm->setPalette(palette);
    }
    top->addWidget(EditTxm);

    GroupBox2 = new QGroupBox(QStringLiteral("选择项: ") + request.columnTitle, this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    EditColumns = new QLineEdit(GroupBox2);
    EditColumns->setObjectName(QStringLiteral("EditColumns"));
    if (request.valueMaxLength > 0)
        EditColumns->setMaxLength(request.valueMaxLength);
    EditColumns->clear();
    RadioGroupmode = new QGroupBox(QStringLiteral("匹配模式"), GroupBox2);
    RadioGroupmode->setObjectName(QStringLiteral("RadioGroupmode"));
    exactButton = new QRadioButton(QStringLiteral("  精 确         "), RadioGroupmode);
    prefixButton = new QRadioButton(QStringLiteral("  模 糊"), RadioGroupmode);
    exactButton->setChecked(true);
    auto *modes = new QHBoxLayout(RadioGroupmode);
    modes->addWidget(exactButton);
    modes->addWidget(prefixButton);
    auto *group = new QVBoxLayout(GroupBox2);
    group->addWidget(EditColumns);
    group->addWidget(RadioGroupmode);

    Button1 = new QPushButton(QStringLiteral("确认"), this);
    Button2 = new QPushButton(QStringLiteral("取消"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(GroupBox2);
    layout->addLayout(buttons);

    auto *enter = new EnterMovesFocus(this);
    for (QWidget *control : { static_cast<QWidget *>(EditTxm), static_cast<QWidget *>(EditColumns),
             static_cast<QWidget *>(exactButton), static_cast<QWidget *>(prefixButton) })
        enter->watch(control);
    setUpCopyCodeField(EditTxm, { m_barcodeLength, request.settingsFile }, CodeChars::Any);

    onAction(EditTxm, &QLineEdit::editingFinished, this, &LocateDialog::EditTxmExit);
    onAction(EditColumns, &QLineEdit::editingFinished, this, &LocateDialog::EditColumnsExit);
    onAction(Button1, &QPushButton::clicked, this, &QDialog::accept);
    onAction(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void LocateDialog::EditTxmExit()
{
    const QString typed = EditTxm->text().trimmed();
    if (typed.isEmpty())
        return;
    // The padded barcode replaces what was typed, and the value edit is emptied so that only one
    // kind of search stays filled.
    EditTxm->setText(PadNumber(typed, m_barcodeLength));
    EditColumns->clear();
}

void LocateDialog::EditColumnsExit()
{
    // Only a non-blank value clears the barcode, so passing through an empty value edit keeps a
    // barcode already entered.
    if (!EditColumns->text().trimmed().isEmpty())
        EditTxm->clear();
}

LocateChoice LocateDialog::choice() const
{
    LocateChoice choice;
    const QString barcode = EditTxm->text().trimmed();
    // A barcode takes precedence over a value, and it is padded again here so the choice is padded
    // even if EditTxmExit never ran.
    if (!barcode.isEmpty()) {
        choice.kind = LocateChoice::Kind::Barcode;
        choice.value = PadNumber(barcode, m_barcodeLength);
        choice.match = LocateMatch::Exact;
        return choice;
    }
    const QString value = EditColumns->text().trimmed();
    // With both edits blank the choice keeps Kind::None.
    if (!value.isEmpty()) {
        choice.kind = LocateChoice::Kind::Value;
        choice.value = value;
        choice.match = prefixButton->isChecked() ? LocateMatch::Prefix : LocateMatch::Exact;
    }
    return choice;
}

LocateChoice runLocateDialog(const LocateRequest &request, QWidget *parent)
{
    LocateDialog dialog(request, parent);
    // Any result other than Accepted, such as the cancel button, gives a default choice of
    // Kind::None.
    if (Interaction::current().exec(dialog) != QDialog::Accepted)
        return {};
    return dialog.choice();
}

} // namespace lectora
