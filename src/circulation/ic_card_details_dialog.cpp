/*
 * Builds a dialog that shows whose IC card was read, as five read-only line edits filled from the
 * reader record, and a close button that accepts it. The size is fixed to the layout's size hint
 * once every row has been added.
 */
#include "circulation/ic_card_details_dialog.h"

#include "shell/guarded_action.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lectora {

IcCardDetailsDialog::IcCardDetailsDialog(
    const QString &cardNumber, const ReaderRecord &reader, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Formtsgickgldlg2"));
    setWindowTitle(QStringLiteral("Vantry软件"));
    auto *form = new QFormLayout;
    // Each row's edit is owned by the dialog and added to the form, and it is returned so the
    // public member can be set.
    const auto field
        = [this, form](const QString &name, const QString &caption, const QString &value) {
              auto *edit = new QLineEdit(value, this);
              edit->setObjectName(name);
              edit->setReadOnly(true);
              edit->setMinimumWidth(180);
              form->addRow(caption, edit);
              return edit;
          };
    // The stored ICPASS is shown when a reader holds the card; otherwise the number as read from
    // the card is shown, and the other rows show whatever the unfound record holds.
    Edit1 = field(
        QStringLiteral("Edit1"), QStringLiteral("卡号"), reader.found ? reader.ICPASS : cardNumber);
    Edit2 = field(QStringLiteral("Edit2"), QStringLiteral("部门"), reader.BMNAME);
    Edit3 = field(QStringLiteral("Edit3"), QStringLiteral("姓名"), reader.READNAME);
    Edit4 = field(QStringLiteral("Edit4"), QStringLiteral("借书证号"), reader.ZJNO);
    Edit5 = field(QStringLiteral("Edit5"), QStringLiteral("类型"), reader.READLX);
    Button1 = new QPushButton(QStringLiteral("关闭"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    onAction(Button1, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Fixing the size only after both layouts are filled makes the hint cover every row and the
    // button.
    setFixedSize(sizeHint());
}

} // namespace lectora
