/*
 * Builds the reader-cancellation window: a tool panel of commands, a read-only detail page with
 * the reader's photo, and a browse grid fed by one query model. The query builder yields an SQL
 * statement and its values; setSelection keeps them and refreshSelection re-runs them after every
 * cancellation, so the grid shows only readers still in the table. setHasSelection turns the three
 * commands that act on a selection on or off and, when turning them off, forgets the statement and
 * empties the model. cancelAll and cancelOne pass SelectedReader values from selected() to
 * cancelReaders and cancelReader and show the messages they return.
 */
#include "circulation/reader_cancellation_window.h"

#include "circulation/reader_photos.h"
#include "circulation/readers.h"
#include "platform/interaction.h"
#include "platform/money_dates.h"
#include "platform/sql_query.h"
#include "shell/guarded_action.h"
#include "shell/query_builder_dialog.h"
#include "shell/read_only_grid.h"
#include "shell/record_navigator.h"
#include "shell/scan_gate.h"
#include "shell/tool_panel.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace lectora {

ReaderCancellationWindow::ReaderCancellationWindow(QSqlDatabase db, QWidget *parent)
    : FeatureWindow(QStringLiteral("Formtsgdzzx"), QStringLiteral("读者注销"), parent)
    , m_db(db)
    , m_scanGate(new ScanGate(this))
{
    setHelpContext(94003);
    ToolPanel *tools = toolPanel();
    // The window takes no scans: one typed on a button or into the list (whose search
    // would move the current reader without a word) is refused with a beep, and its Enter
    // with it.
    tools->letTabReachButtons(m_scanGate);
    // Only this command is never disabled: setHasSelection turns the other three on and off,
    // starting with them off at the end of the constructor.
    SpeedButton2 = tools->addCommand(QStringLiteral("注销选择"), QStringLiteral("SpeedButton2"),
        this, &ReaderCancellationWindow::selectReaders);
    SpeedButtonhf = tools->addCommand(QStringLiteral("取消选择"), QStringLiteral("SpeedButtonhf"),
        this, &ReaderCancellationWindow::dropSelection);
    SpeedButton1 = tools->addCommand(QStringLiteral("全部注销"), QStringLiteral("SpeedButton1"),
        this, &ReaderCancellationWindow::cancelAll);
    SpeedButton3 = tools->addCommand(QStringLiteral("单个注销"), QStringLiteral("SpeedButton3"),
        this, &ReaderCancellationWindow::cancelOne);
    tools->addCommand(
        QStringLiteral("帮助"), QStringLiteral("SpeedButtonHelp"), this, [this] { showHelp(); });
    tools->addCommand(QStringLiteral("退出"), QStringLiteral("SpeedButtonClose"), this,
        &FeatureWindow::closeWindow);
    tools->LayoutToolPanel(false);

    PageControl1 = new QTabWidget(this);
    PageControl1->setTabPosition(QTabWidget::South);
    auto *full = new QWidget;
    auto *fullLayout = new QHBoxLayout(full);
    auto *form = new QFormLayout;
    // Every field is read-only because the window only shows the current reader; it never edits
    // him.
    auto field = [&](const QString &caption) {
        auto *edit = new QLineEdit(full);
        edit->setReadOnly(true);
        form->addRow(caption, edit);
        return edit;
    };
    FieldBMNAME = field(QStringLiteral("部    门"));
    FieldREADNAME = field(QStringLiteral("读者姓名"));
    FieldZJNO = field(QStringLiteral("借书证号"));
    FieldSENDDATE = field(QStringLiteral("发证日期"));
    FieldREADLX = field(QStringLiteral("读者类型"));
    FieldICTF = field(QStringLiteral("使用IC卡"));
    fullLayout->addLayout(form, 1);
    Photo = new QLabel(full);
    Photo->setFixedSize(80, 100);
    Photo->setFrameShape(QFrame::Box);
    Photo->setScaledContents(true);
    auto *photoSide = new QVBoxLayout;
    photoSide->addWidget(new QLabel(QStringLiteral("照片")));
    photoSide->addWidget(Photo);
    photoSide->addStretch();
    fullLayout->addLayout(photoSide);
    PageControl1->addTab(full, QStringLiteral("全屏"));
    // Several rows can be highlighted, but cancelAll works on every row of the model and cancelOne
    // on the current row only, not on the highlighted rows.
    DBGrid1 = readOnlyGrid(nullptr, {}, QAbstractItemView::ExtendedSelection);
    m_selection = new QSqlQueryModel(this);
    DBGrid1->setModel(m_selection);
    PageControl1->addTab(DBGrid1, QStringLiteral("浏览"));
    body()->addWidget(PageControl1, 1);
    StatusBar1 = makeStatusPanels(this, 0).bar;
    body()->addWidget(StatusBar1);

    // The detail page follows the grid's current row through showCurrent.
    onAction(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        &ReaderCancellationWindow::showCurrent);
    // This has to run after every widget exists, because it calls showCurrent, which reads the
    // grid and fills the fields.
    setHasSelection(false);
}

void ReaderCancellationWindow::keyPressEvent(QKeyEvent *event)
{
    // Any key no control took that the window has no use for (Esc, Enter on a button)
    // beeps.
    if (m_scanGate->untaken(event))
        return;
    FeatureWindow::keyPressEvent(event);
}

void ReaderCancellationWindow::setHasSelection(bool has)
{
    SpeedButtonhf->setEnabled(has);
    SpeedButton1->setEnabled(has);
    SpeedButton3->setEnabled(has);
    // Forgetting the statement along with the rows means a later refresh cannot bring back a
    // dropped selection; showCurrent then blanks the detail page because the model has no rows.
    if (!has) {
        m_sql.clear();
        m_values.clear();
        m_selection->clear();
        showCurrent();
    }
}

void ReaderCancellationWindow::setSelection(const QString &sql, const QVariantList &values)
{
    m_sql = sql;
    m_values = values;
    refreshSelection();
    const int rows = m_selection->rowCount();
    setHasSelection(rows > 0);
    // With two or more readers the browse tab (index 1) comes to the front; a single reader stays
    // on the detail page.
    if (rows > 1)
        PageControl1->setCurrentIndex(1);
}

void ReaderCancellationWindow::refreshSelection()
{
    m_selection->setQuery(execScrollableSql(m_db, m_sql, m_values));
    // The model fetches rows lazily, so every row is fetched here; rowCount, selected() and the
    // check in setSelection all count on the whole result being loaded.
    fetchAllRows(*m_selection);
    const QSqlRecord rec = m_selection->record();
    const QStringList shown { "BMNAME", "READNAME", "ZJNO", "SENDDATE", "READLX" };
    const QStringList captions { "部门名称", "读者姓名", "证件号码", "发证日期", "读者类型" };
    // Columns are matched by upper-cased field name, so "zjno" finds index 2 and gets the caption
    // "证件号码"; any other column of the SELECT is hidden.
    for (int i = 0; i < rec.count(); ++i) {
        const int at = int(shown.indexOf(rec.fieldName(i).toUpper()));
        DBGrid1->setColumnHidden(i, at < 0);
        if (at >= 0)
            m_selection->setHeaderData(i, Qt::Horizontal, captions.at(at));
    }
    // Making row 0 current puts the first reader on the detail page; showCurrent is still called
    // so an empty result blanks it.
    if (m_selection->rowCount() > 0)
        DBGrid1->selectRow(0);
    showCurrent();
}

QList<SelectedReader> ReaderCancellationWindow::selected() const
{
    QList<SelectedReader> list;
    // Gives one entry per model row, in grid order, whatever rows are highlighted. The fields are
    // read by name, so the SELECT needs ZJNO and READNAME.
    for (int r = 0; r < m_selection->rowCount(); ++r) {
        const QSqlRecord rec = m_selection->record(r);
        list << SelectedReader { rec.value(QStringLiteral("ZJNO")).toString(),
            rec.value(QStringLiteral("READNAME")).toString() };
    }
    return list;
}

void ReaderCancellationWindow::showCurrent()
{
    // Without a valid current index row 0 is used. The reader is read again from the database by
    // ZJNO, so the page is complete even when the SELECT has fewer columns. With no rows an empty
    // Reader blanks every field, and ICTF stays blank instead of showing "否" because ZJNO is
    // empty.
    const int row = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : 0;
    const Reader r = m_selection->rowCount() > 0
        ? readReader(m_db, m_selection->record(row).value(QStringLiteral("ZJNO")).toString())
        : Reader {};
    FieldBMNAME->setText(r.BMNAME);
    FieldREADNAME->setText(r.READNAME);
    FieldZJNO->setText(r.ZJNO);
    FieldSENDDATE->setText(dateText(r.SENDDATE));
    FieldREADLX->setText(r.READLX);
    FieldICTF->setText(
        r.ZJNO.isEmpty() ? QString() : (r.ICTF ? QStringLiteral("是") : QStringLiteral("否")));
    const QImage photo = decodePhoto(r.ZP);
    // A null image sets an empty pixmap, which clears the previous reader's photo.
    Photo->setPixmap(photo.isNull() ? QPixmap() : QPixmap::fromImage(photo));
}

void ReaderCancellationWindow::selectReaders()
{
    // The selection is cleared before the dialog opens, so a cancelled dialog or an empty result
    // leaves no selection and the commands stay off. The dialog's own result model is used only to
    // count rows; the window runs the statement again itself.
    setHasSelection(false);
    QSqlQueryModel result;
    QueryBuilderDialog dialog(programState(), m_db,
        QueryRequest { QStringLiteral("TSG_READER"), QStringLiteral("TSG_READER"), {}, {} },
        &result, this);
    Interaction::current().exec(dialog);
    const auto statement = dialog.statement();
    if (!statement || result.rowCount() == 0)
        return;
    setSelection(statement->sql, statement->values);
}

void ReaderCancellationWindow::dropSelection()
{
    if (askYesNo(this, kCancelSelectionQuestion))
        setHasSelection(false);
}

void ReaderCancellationWindow::cancelAll()
{
    if (m_selection->rowCount() == 0 || !askYesNo(this, kCancelAllQuestion))
        return;
    const CancelAllOutcome out = cancelReaders(m_db, selected());
    for (const QString &refusal : out.refusals)
        showMessage(this, refusal, MessageIcon::Information);
    // The refusals are shown first. After an engine failure the grid is reloaded to show who is
    // left, and only then does the DbError go on to the caller, so the closing message is never
    // shown.
    if (out.failure) {
        refreshSelection();
        throw *out.failure;
    }
    // When every reader is gone the selection is dropped before the message; otherwise the refresh
    // leaves only the readers kept.
    if (out.selectionEmpty()) {
        setHasSelection(false);
        showMessage(this, out.closingMessage, MessageIcon::Information);
    } else {
        showMessage(this, out.closingMessage, MessageIcon::Information);
        refreshSelection();
    }
}

void ReaderCancellationWindow::cancelOne()
{
    if (m_selection->rowCount() == 0)
        return;
    // The row is chosen as in showCurrent. value(row) gives an empty SelectedReader if the row is
    // out of range. A DbError from cancelReader leaves this method before the refresh.
    const int row = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : 0;
    const SelectedReader reader = selected().value(row);
    if (!askYesNo(this, cancelOneQuestion(reader.READNAME)))
        return;
    const CancelOneOutcome out = cancelReader(m_db, reader);
    showMessage(this, out.message, MessageIcon::Information);
    refreshSelection();
    // The grid is refreshed after a refusal too. The commands are turned off only once the last
    // reader is gone.
    if (m_selection->rowCount() == 0)
        setHasSelection(false);
}

} // namespace lectora
