/*
 * Edits the library's three card codes. The dialog reads them from the codes file when it is
 * constructed and shows each one in a masked line edit. On "确定" it writes all three back and
 * accepts; "取消" rejects without writing. Enter moves the focus instead of pressing a button.
 */
#include "circulation/ic_card_key_dialog.h"

#include "circulation/ic_card_codes.h"
#include "platform/interaction.h"
#include "shell/guarded_action.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lectora {

namespace {
// Creates a masked edit owned by `parent`; a code that is not stored yet is shown as "0", so the
// field never opens empty.
QLineEdit *codeBox(QWidget *parent, const QString &name, const QString &mask, const QString &value)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setInputMask(mask);
    edit->setText(value.isEmpty() ? QStringLiteral("0") : value);
    return edit;
}
} // namespace

IcCardKeyDialog::IcCardKeyDialog(const QString &pubDir, QWidget *parent)
    : QDialog(parent)
    , m_pubDir(pubDir)
{
    setObjectName(QStringLiteral("Formcshdlg"));
    setWindowTitle(QStringLiteral("请输入..."));
    const IcCardCodes codes = readIcCardCodes(pubDir);
    // The ">" in the mask upper-cases the six hexadecimal digits as they are typed; the two other
    // fields take exactly eight decimal digits each, with "_" marking unfilled places.
    Edit1 = codeBox(this, QStringLiteral("Edit1"), QStringLiteral(">HHHHHH;_"), codes.CCPASS);
    MaskEdit1
        = codeBox(this, QStringLiteral("MaskEdit1"), QStringLiteral("99999999;_"), codes.FXDM);
    MaskEdit2
        = codeBox(this, QStringLiteral("MaskEdit2"), QStringLiteral("99999999;_"), codes.FHMY);
    // The card key is the library's secret; the two other codes are printed on the cards'
    // packing and typed from it.
    MaskEdit2->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("出厂密码"), Edit1);
    form->addRow(QStringLiteral("发行代码"), MaskEdit1);
    form->addRow(QStringLiteral("密钥"), MaskEdit2);
    Button2 = new QPushButton(QStringLiteral("确定"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button1 = new QPushButton(QStringLiteral("取消"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Neither button is the default or auto-default, so Enter never triggers save or cancel by
    // itself and is left to keyPressEvent.
    for (QPushButton *button : { Button1, Button2 }) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    onAction(Button2, &QPushButton::clicked, this, &IcCardKeyDialog::save);
    onAction(Button1, &QPushButton::clicked, this, &QDialog::reject);
    // The fixed size is the layout's hint, widened to at least 280 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(280, 0)));
}

void IcCardKeyDialog::save()
{
    withLeadOnFailure(QStringLiteral("写数据失败。"), [&] {
        writeIcCardCodes(m_pubDir, { Edit1->text(), MaskEdit1->text(), MaskEdit2->text() });
    });
    accept();
}

void IcCardKeyDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter moves on to the next control, in the fields and on the buttons alike.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    // Every other key, Escape included, keeps the dialog's usual handling.
    QDialog::keyPressEvent(event);
}

} // namespace lectora
