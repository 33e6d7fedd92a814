/*
 * Provides two small input dialogs for the barcode pool: one defines a new series from a batch
 * number, a letter prefix and a code range, the other names a text file to import under a batch
 * number. Neither dialog checks its fields as they are typed beyond validators. On OK,
 * checkSeries() or checkImportFile() returns an error text. A non-empty error is shown, focus goes
 * back to the batch field and the dialog stays open; an empty one accepts. Enter walks between
 * fields through EnterMovesFocus.
 */
#include "barcode_making_dialogs.h"

#include "catalog/barcode_pool.h"
#include "platform/interaction.h"
#include "shell/code_field.h"
#include "shell/enter_moves_focus.h"
#include "shell/guarded_action.h"

#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora {

namespace {

QValidator *digitsOnly(QObject *parent)
{
    // The pattern also matches an empty string, so an empty field passes the validator and is left
    // for the confirm checks.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), parent);
}

QHBoxLayout *rightButtonRow(QPushButton *ok, QPushButton *cancel)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

} // namespace

NewBarcodeSeriesDialog::NewBarcodeSeriesDialog(int codeLength, QWidget *parent)
    : QDialog(parent)
    , m_codeLength(codeLength)
{
    setObjectName(QStringLiteral("formtsgtmgla"));
    setWindowTitle(QStringLiteral("新增条形码"));
    Editph = new QLineEdit(this);
    Editph->setMaxLength(10);
    Editph->setValidator(digitsOnly(Editph));
    Editqz = new QLineEdit(this);
    Editqz->setMaxLength(3);
    Editqz->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z]*")), Editqz));
    // textEdited fires only on user edits, so the setText() inside does not call this again;
    // restoring the cursor keeps typing in mid-text from jumping to the end.
    onAction(Editqz, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int pos = Editqz->cursorPosition();
        Editqz->setText(text.toUpper());
        Editqz->setCursorPosition(pos);
    });
    Editb = new QLineEdit(this);
    Edite = new QLineEdit(this);
    for (QLineEdit *edit : { Editb, Edite })
        setUpCodeField(edit, codeLength, CodeChars::Digits);
    BitBtnok = new QPushButton(QStringLiteral("确认"), this);
    BitBtncancel = new QPushButton(QStringLiteral("取消"), this);
    // Without auto-default, Enter in a field is left to EnterMovesFocus instead of pressing a
    // button.
    BitBtnok->setAutoDefault(false);
    BitBtncancel->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("批号"), Editph);
    form->addRow(QStringLiteral("字符前缀"), Editqz);
    form->addRow(QStringLiteral("编码范围 从"), Editb);
    form->addRow(QStringLiteral("到"), Edite);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(rightButtonRow(BitBtnok, BitBtncancel));

    auto *enter = new EnterMovesFocus(this);
    for (QWidget *w : std::initializer_list<QWidget *> { Editph, Editqz, Editb, Edite })
        enter->watch(w);
    onAction(BitBtnok, &QPushButton::clicked, this, &NewBarcodeSeriesDialog::confirm);
    onAction(BitBtncancel, &QPushButton::clicked, this, &QDialog::reject);
}

void NewBarcodeSeriesDialog::confirm()
{
    const QString error = checkSeries(
        { Editph->text(), Editqz->text(), Editb->text(), Edite->text() }, m_codeLength);
    if (!error.isEmpty()) {
        showMessage(this, error, MessageIcon::Error);
        Editph->setFocus();
        return;
    }
    accept();
}

BarcodeImportDialog::BarcodeImportDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("formtsgtmglin"));
    setWindowTitle(QStringLiteral("导入条形码文件"));
    Editph = new QLineEdit(this);
    Editph->setMaxLength(10);
    Editph->setValidator(digitsOnly(Editph));
    Editwj = new QLineEdit(this);
    // The file's name is typed or picked: Enter in the field walks on to "确认".
    SpeedButton1 = newPickerButton(this, QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("...."));
    BitBtnok = new QPushButton(QStringLiteral("确认"), this);
    BitBtncancel = new QPushButton(QStringLiteral("取消"), this);
    BitBtnok->setAutoDefault(false);
    BitBtncancel->setAutoDefault(false);

    auto *file = new QHBoxLayout;
    file->addWidget(Editwj);
    file->addWidget(SpeedButton1);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("批号"), Editph);
    form->addRow(QStringLiteral("来源文件"), file);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(rightButtonRow(BitBtnok, BitBtncancel));

    auto *enter = new EnterMovesFocus(this);
    enter->watch(Editph);
    enter->watch(Editwj);
    onAction(SpeedButton1, &QToolButton::clicked, this, &BarcodeImportDialog::chooseFile);
    onAction(BitBtnok, &QPushButton::clicked, this, &BarcodeImportDialog::confirm);
    onAction(BitBtncancel, &QPushButton::clicked, this, &QDialog::reject);
}

void BarcodeImportDialog::chooseFile()
{
    const QString name = Interaction::current().openFile(
        this, windowTitle(), QDir::homePath(), QStringLiteral("文本文件 (*.TXT *.txt)"));
    // A cancelled picker returns an empty name and leaves the field as it was.
    if (!name.isEmpty())
        Editwj->setText(QDir::toNativeSeparators(name));
}

void BarcodeImportDialog::confirm()
{
    const QString error = checkImportFile(Editwj->text());
    if (!error.isEmpty()) {
        showMessage(this, error, MessageIcon::Error);
        Editph->setFocus();
        return;
    }
    accept();
}

} // namespace lectora
