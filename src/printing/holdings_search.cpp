/*
 * Turns what the operator types in the search dialog into a condition on TSG_TSGC with its bound
 * values, and builds the SELECT that the printing windows run with it. holdingsSearchCondition
 * adds one bracketed part per filled field, an equality or a backslash-escaped LIKE according to
 * the mode, and appends each value in the order of its placeholder. The dialog pads the barcode to
 * the configured length when the field is left and again when the fields are read. confirm writes
 * the new condition into the caller's kept condition before accepting; cancelling leaves that
 * condition as it was.
 */
#include "printing/holdings_search.h"

#include "platform/sql_like.h"
#include "shell/code_field.h"
#include "shell/enter_moves_focus.h"
#include "shell/guarded_action.h"
#include "shell/text_routines.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lectora::printing {

SelectionCondition holdingsSearchCondition(const HoldingsSearch &search)
{
    SelectionCondition condition;
    QStringList parts;
    // In contains mode every value goes through likeContaining and is matched with LIKE, with
    // backslash as the escape character.
    const QString relation
        = search.contains ? QStringLiteral(" LIKE ? ESCAPE '\\'") : QStringLiteral(" = ?");
    const auto value
        = [&](const QString &typed) { return search.contains ? likeContaining(typed) : typed; };
    // The order of these pairs fixes the order of both the parts and the values; placeholders bind
    // by position, so the two lists must grow together.
    for (const auto &[column, typed] :
        { std::pair { "TITLE", search.title }, std::pair { "DYZRZ", search.author },
            std::pair { "ISBN", search.isbn }, std::pair { "SSH", search.callNumber } }) {
        // An empty field adds nothing; the text is not trimmed, so a field of blanks still counts.
        // E.g. title "x" and ISBN "y" in exact mode give "(TITLE = ?) and (ISBN = ?)" with values
        // x, y.
        if (typed.isEmpty())
            continue;
        parts << QStringLiteral("(") + QLatin1String(column) + relation + QLatin1Char(')');
        condition.values << value(typed);
    }
    if (!search.barcode.isEmpty()) {
        // The barcode matches a copy in TSG_TXM and selects the titles by that copy's SJHRK.
        parts << QStringLiteral("(SJHRK IN (SELECT SJHRK FROM TSG_TXM WHERE TXMBH") + relation
                + QStringLiteral("))");
        condition.values << value(search.barcode);
    }
    // With no field filled the sql stays empty, so the condition reports itself empty.
    condition.sql = parts.join(QStringLiteral(" and "));
    return condition;
}

QStringList selectionColumns()
{
    // The order of this list is the column order of the result.
    return QStringLiteral("SSH,TITLE,WXLX,BLTITLE,FTITLE,DYZRZ,QTZRZ,BBBC,CBD,CBZ,CBRQ,ZD,YJCS,TB,"
                          "KB,FJ,CBM,CBBZ,ISBN,HDFS,FBS,ZPYZ,PH,BMRQ,DGRQ,BLCBM,FCBM,SJHRK,XSZR,"
                          "FLH,PJH,FLMC,BMR,JS")
        .split(QLatin1Char(','));
}

QString selectionStatement(const SelectionCondition &condition, const QString &orderClause)
{
    QString sql = QStringLiteral("SELECT ") + selectionColumns().join(QStringLiteral(", "))
        + QStringLiteral(" FROM TSG_TSGC");
    // An empty condition gives no WHERE; the order clause is appended as given, so it must carry
    // its own ORDER BY.
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition.sql;
    if (!orderClause.isEmpty())
        sql += QLatin1Char(' ') + orderClause;
    return sql;
}

HoldingsSearchDialog::HoldingsSearchDialog(const QString &objectName, const CopyCodeRule &barcodes,
    SelectionCondition &kept, QWidget *parent)
    : QDialog(parent)
    , m_barcodeLength(barcodes.length)
    , m_kept(kept)
{
    setObjectName(objectName);
    setWindowTitle(QStringLiteral("查询"));
    auto *pages = new QTabWidget(this);
    auto *page = new QWidget(pages);
    pages->addTab(page, QStringLiteral("查询条件"));
    auto *form = new QFormLayout(page);
    auto edit = [&](const char *name, const QString &label) {
        auto *e = new QLineEdit(page);
        e->setObjectName(QLatin1String(name));
        form->addRow(label, e);
        return e;
    };
    Editsm = edit("Editsm", QStringLiteral("书名"));
    Editzz = edit("Editzz", QStringLiteral("作者"));
    Editisbn = edit("Editisbn", QStringLiteral("ISBN"));
    Editssh = edit("Editssh", QStringLiteral("索书号"));
    Edittxm = edit("Edittxm", QStringLiteral("条码号"));
    // Padding when the field is left shows the operator the barcode as it will be searched.
    onAction(Edittxm, &QLineEdit::editingFinished, this, &HoldingsSearchDialog::padBarcode);

    auto *mode = new QGroupBox(page);
    auto *modeRow = new QHBoxLayout(mode);
    RadioExact = new QRadioButton(QStringLiteral("精确"), mode);
    RadioExact->setObjectName(QStringLiteral("RadioExact"));
    RadioContains = new QRadioButton(QStringLiteral("模糊"), mode);
    RadioContains->setObjectName(QStringLiteral("RadioContains"));
    RadioExact->setChecked(true);
    modeRow->addWidget(RadioExact);
    modeRow->addWidget(RadioContains);
    form->addRow(mode);

    ButtonOk = new QPushButton(QStringLiteral("确认"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonCancel = new QPushButton(QStringLiteral("放弃"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);
    onAction(ButtonOk, &QPushButton::clicked, this, &HoldingsSearchDialog::confirm);
    onAction(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Enter in any of the five fields moves on to the next one.
    auto *enter = new EnterMovesFocus(this);
    for (QWidget *w : { static_cast<QWidget *>(Editsm), static_cast<QWidget *>(Editzz),
             static_cast<QWidget *>(Editisbn), static_cast<QWidget *>(Editssh),
             static_cast<QWidget *>(Edittxm) })
        enter->watch(w);
    setUpCopyCodeField(Edittxm, barcodes);
    // Enter on either choice goes on to "确认".
    for (QRadioButton *choice : { RadioExact, RadioContains }) {
        enter->watchButton(choice);
        setTabOrder(choice, ButtonOk);
    }
    // No button answers Enter by itself, so Enter in a field moves on instead of confirming.
    ButtonOk->setDefault(false);
    ButtonOk->setAutoDefault(false);
    ButtonCancel->setAutoDefault(false);
    resize(360, 300);
}

void HoldingsSearchDialog::padBarcode()
{
    const QString typed = Edittxm->text().trimmed();
    // An empty field stays empty and is not padded into a barcode.
    if (!typed.isEmpty())
        Edittxm->setText(PadNumber(typed, m_barcodeLength));
}

HoldingsSearch HoldingsSearchDialog::typed() const
{
    HoldingsSearch search;
    search.title = Editsm->text();
    search.author = Editzz->text();
    search.isbn = Editisbn->text();
    search.callNumber = Editssh->text();
    const QString barcode = Edittxm->text().trimmed();
    // The barcode is padded here as well, so the condition does not depend on whether the field's
    // editing finished.
    search.barcode = barcode.isEmpty() ? QString() : PadNumber(barcode, m_barcodeLength);
    search.contains = RadioContains->isChecked();
    return search;
}

void HoldingsSearchDialog::confirm()
{
    // m_kept refers to the caller's condition, and it is replaced only here.
    m_kept = holdingsSearchCondition(typed());
    accept();
}

} // namespace lectora::printing
