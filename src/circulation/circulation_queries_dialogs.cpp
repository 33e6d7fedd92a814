/*
 * Builds the detail dialogs of the circulation queries. The reader-loans and title-copies grids
 * share DetailGridDialog, and a lent copy leads to CopyBorrowerDialog through showBorrowerOf.
 * Callers fill each dialog's model, lay its grid out with applyDetailLayout and run it; the
 * dialogs themselves only react to keys, buttons and double clicks.
 */
#include "circulation/circulation_queries_dialogs.h"

#include "circulation/circulation_queries.h"
#include "circulation/reader_photos.h"
#include "platform/interaction.h"
#include "shell/guarded_action.h"
#include "shell/read_only_grid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QVBoxLayout>

namespace lectora {

namespace {

constexpr int kDetailColumnWidth = 100;

} // namespace

void applyDetailLayout(QTableView *grid, const QString &spec, const QList<GridColumn> &design)
{
    QList<GridColumn> columns;
    // Saved entries keep their order, captions and widths.
    for (const ColumnLayoutEntry &e : parseCaptionedColumnLayout(spec))
        columns << GridColumn { e.field, e.caption, e.width };
    // Each design column is a copy, so the caller's list is untouched. Example: a layout naming
    // TITLE and SSH for the loans grid yields TITLE and SSH, then TXMBH, JSDATE, YHDATE and CQBJ
    // at 100 each.
    for (GridColumn column : design) {
        const bool named = std::any_of(columns.cbegin(), columns.cend(), [&](const GridColumn &c) {
            // Field names match without regard to case.
            return c.field.compare(column.field, Qt::CaseInsensitive) == 0;
        });
        if (named)
            continue;
        column.width = kDetailColumnWidth;
        columns << column;
    }
    applyGridColumns(grid, columns);
}

DetailGridDialog::DetailGridDialog(const QString &formName, const QString &caption, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(formName);
    setWindowTitle(caption);
    // The model is a child of the dialog and is deleted with it.
    m_model = new QSqlQueryModel(this);
    DBGrid1 = readOnlyGrid(this);
    DBGrid1->setModel(m_model);
    auto *layout = new QVBoxLayout(this);
    // The grid takes all spare height; TitleCopiesDialog relies on this layout being a
    // QVBoxLayout.
    layout->addWidget(DBGrid1, 1);
    resize(680, 360);
}

void DetailGridDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter accepts; Esc reaches QDialog, which rejects.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

ReaderLoansDialog::ReaderLoansDialog(QWidget *parent)
    : DetailGridDialog(QStringLiteral("Formltcxdzmx"), QStringLiteral("读者借书情况"), parent)
{
    onAction(DBGrid1, &QTableView::doubleClicked, this, &QDialog::accept);
}

QList<GridColumn> ReaderLoansDialog::designColumns()
{
    return { { QStringLiteral("SSH"), QStringLiteral("索书号"), kDetailColumnWidth },
        { QStringLiteral("TXMBH"), QStringLiteral("条形码"), kDetailColumnWidth },
        { QStringLiteral("TITLE"), QStringLiteral("书名"), kDetailColumnWidth },
        { QStringLiteral("JSDATE"), QStringLiteral("借书日期"), kDetailColumnWidth },
        { QStringLiteral("YHDATE"), QStringLiteral("应还日期"), kDetailColumnWidth },
        { QStringLiteral("CQBJ"), QStringLiteral("超期标记"), kDetailColumnWidth } };
}

TitleCopiesDialog::TitleCopiesDialog(QSqlDatabase db, QWidget *parent)
    : DetailGridDialog(QStringLiteral("Formtsgltcxsmxxmx"), QStringLiteral("书名信息明细"), parent)
    , m_db(db)
{
    Buttonclose = new QPushButton(QStringLiteral("关闭"), this);
    // Not auto-default, so focusing it doesn't make it the dialog's default button.
    Buttonclose->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Buttonclose);
    // The base constructor set a QVBoxLayout, which makes this cast valid.
    static_cast<QVBoxLayout *>(layout())->addLayout(buttons);
    onAction(Buttonclose, &QPushButton::clicked, this, &QDialog::accept);
    onAction(DBGrid1, &QTableView::doubleClicked, this,
        [this](const QModelIndex &index) { showBorrower(index.row()); });
}

QList<GridColumn> TitleCopiesDialog::designColumns()
{
    return { { QStringLiteral("TITLE"), QStringLiteral("书名"), kDetailColumnWidth },
        { QStringLiteral("SSH"), QStringLiteral("索书号"), kDetailColumnWidth },
        { QStringLiteral("TXMBH"), QStringLiteral("登记号"), kDetailColumnWidth },
        { QStringLiteral("JCBJ"), QStringLiteral("借出标记"), kDetailColumnWidth },
        { QStringLiteral("ZXDATE"), QStringLiteral("注销时间"), kDetailColumnWidth },
        { QStringLiteral("ZXNO"), QStringLiteral("注销号"), kDetailColumnWidth },
        { QStringLiteral("ZXREASON"), QStringLiteral("注销原因"), kDetailColumnWidth } };
}

void TitleCopiesDialog::showBorrower(int row)
{
    // Rows outside the model, such as -1, are ignored.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QSqlRecord copy = m_model->record(row);
    // Copies not lent, judged by the text fillTitleCopies wrote into JCBJ, open nothing.
    if (copy.value(QStringLiteral("JCBJ")).toString() != QStringLiteral("已借出"))
        return;
    showBorrowerOf(this, m_db, copy.value(QStringLiteral("TXMBH")).toString());
}

CopyBorrowerDialog::CopyBorrowerDialog(const ReaderRecord &reader, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("formtsgltcxsmdz"));
    setWindowTitle(QStringLiteral("借书读者"));
    auto *grid = new QGridLayout;
    // Each row is a caption and a read-only edit, placed in columns 0 and 1 of the given grid row.
    auto field = [&](const QString &caption, const QString &value, int row) {
        auto *e = new QLineEdit(value, this);
        e->setReadOnly(true);
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(e, row, 1);
        return e;
    };
    // The fields are filled once from the record and never refreshed.
    DBEditZJNO = field(QStringLiteral("借书证号"), reader.ZJNO, 0);
    DBEditREADNAME = field(QStringLiteral("姓名"), reader.READNAME, 1);
    DBEditBMNAME = field(QStringLiteral("部门"), reader.BMNAME, 2);
    DBEditREADLX = field(QStringLiteral("类别"), reader.READLX, 3);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(96, 120);
    Image1->setFrameShape(QFrame::Box);
    Image1->setAlignment(Qt::AlignCenter);
    // The photo is shown from memory; a reader without one gets an empty frame.
    const QImage photo = decodePhoto(reader.ZP);
    if (!photo.isNull())
        Image1->setPixmap(QPixmap::fromImage(
            photo.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // The photo spans the four field rows in column 2.
    grid->addWidget(Image1, 0, 2, 4, 1);
    BitBtnOK = new QPushButton(QStringLiteral("确定"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnOK);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    onAction(BitBtnOK, &QPushButton::clicked, this, &QDialog::accept);
}

void showBorrowerOf(QWidget *parent, QSqlDatabase db, const QString &barcode)
{
    const ReaderRecord reader = findBorrower(db, barcode);
    // A copy on no open loan opens no dialog.
    if (!reader.found)
        return;
    CopyBorrowerDialog dialog(reader, parent);
    Interaction::current().exec(dialog);
}

} // namespace lectora
