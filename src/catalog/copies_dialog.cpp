/*
 * Edits the copy numbers of one record and names its content file. A CopyStore bundles a read and
 * a save function with lentFlags: the catalogue store marks lent copies, which then cannot be
 * modified or removed, while the staged store has no such flags, so the lent label and the
 * selection handler are left out. m_entries is read once on construction and stays row-for-row
 * with ListBox1; each edit changes both. Nothing is written until confirm hands the whole list to
 * the store's save; the caller reads m_result through run.
 */
#include "copies_dialog.h"

#include "catalog/accession_number_dialogs.h"
#include "platform/interaction.h"
#include "shell/app_state.h"
#include "shell/guarded_action.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora {

namespace {

const QString kContentFilter = QStringLiteral(
    "PDF文件 (*.PDF);;文本文件 (*.TXT);;Word文档 (*.Doc);;超文本 (*.html *.htm);;国标 (*gb);;"
    "图像文件 (*.Jpeg *.jpg *.gif);;所有文件 (*.*)");

} // namespace

// The lambdas capture the database handle by value, so the store can be copied into the dialog and
// used after this returns.
CopyStore CopyStore::catalogue(QSqlDatabase db)
{
    CopyStore store;
    store.lentFlags = true;
    store.read = [db](const QString &key) { return readCopies(db, key); };
    store.save = [db](const QString &key, const QList<CopyEntry> &copies) {
        return saveCopies(db, key, copies);
    };
    return store;
}

// Same shape as the catalogue store; lentFlags false hides the lent label and leaves every entry
// editable.
CopyStore CopyStore::staged(QSqlDatabase db)
{
    CopyStore store;
    store.lentFlags = false;
    store.read = [db](const QString &key) { return readStagedCopies(db, key); };
    store.save = [db](const QString &key, const QList<CopyEntry> &copies) {
        return saveStagedCopies(db, key, copies);
    };
    return store;
}

CopiesDialog::CopiesDialog(QSqlDatabase db, const AppState &state, const CopyStore &store,
    const QString &recordKey, RecordEditState editState, const QString &contentFile,
    QWidget *parent)
    : QDialog(parent)
    , m_state(state)
    , m_store(store)
    , m_recordKey(recordKey)
    , m_editState(editState)
{
    setObjectName(QStringLiteral("Formtsgtsbmtxm"));
    setWindowTitle(QStringLiteral("图书登记号"));

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    BitBtn3 = new QPushButton(QStringLiteral("增加"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn4 = new QPushButton(QStringLiteral("修改"), this);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn5 = new QPushButton(QStringLiteral("删除"), this);
    BitBtn5->setObjectName(QStringLiteral("BitBtn5"));
    Labelinfor = new QLabel(this);
    Labelinfor->setObjectName(QStringLiteral("Labelinfor"));
    Labelinfor->setAlignment(Qt::AlignCenter);
    // Only the catalogue store's copies carry a lent state, so the label is shown only then.
    Labelinfor->setVisible(m_store.lentFlags);
    DBEditCONTFILE = new QLineEdit(contentFile, this);
    DBEditCONTFILE->setObjectName(QStringLiteral("DBEditCONTFILE"));
    // Changed only through chooseContentFile, which also records the choice in m_result.
    DBEditCONTFILE->setReadOnly(true);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));
    SpeedButton1->setToolTip(QStringLiteral("添加图书内容文件"));
    BitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto *commands = new QVBoxLayout;
    commands->addWidget(BitBtn3);
    commands->addWidget(BitBtn4);
    commands->addWidget(BitBtn5);
    commands->addSpacing(12);
    commands->addWidget(Labelinfor);
    commands->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(ListBox1, 1);
    top->addLayout(commands);
    auto *content = new QHBoxLayout;
    content->addWidget(new QLabel(QStringLiteral("内容文件"), this));
    content->addWidget(DBEditCONTFILE, 1);
    content->addWidget(SpeedButton1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    bottom->addWidget(BitBtn2);
    bottom->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(content);
    layout->addLayout(bottom);
    resize(360, 320);

    // onAction connects each signal to its handler through the shared guarded-action helper.
    onAction(BitBtn3, &QPushButton::clicked, this, &CopiesDialog::add);
    onAction(BitBtn4, &QPushButton::clicked, this, &CopiesDialog::modify);
    onAction(BitBtn5, &QPushButton::clicked, this, &CopiesDialog::remove);
    onAction(SpeedButton1, &QToolButton::clicked, this, &CopiesDialog::chooseContentFile);
    onAction(BitBtn1, &QPushButton::clicked, this, &CopiesDialog::confirm);
    onAction(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    if (m_store.lentFlags) {
        // The keyboard moves the current entry too; a lent copy must never be editable.
        onAction(ListBox1, &QListWidget::currentRowChanged, this, &CopiesDialog::selectCopy);
        onAction(ListBox1, &QListWidget::itemClicked, this, &CopiesDialog::selectCopy);
    }

    // Locations are read first because the number dialogs opened by add and modify offer them.
    m_locations = copyLocations(db);
    m_entries = m_store.read(recordKey);
    refreshList();
}

// Runs modally through Interaction and returns the result once the dialog has closed, whether it
// was accepted or not.
CopiesDialogResult CopiesDialog::run(QSqlDatabase db, const AppState &state, const CopyStore &store,
    const QString &recordKey, RecordEditState editState, const QString &contentFile,
    QWidget *parent)
{
    CopiesDialog dialog(db, state, store, recordKey, editState, contentFile, parent);
    Interaction::current().exec(dialog);
    return dialog.result();
}

void CopiesDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus starts on the add button, so Enter begins entering numbers at once.
    BitBtn3->setFocus();
}

// Rebuilds every item from m_entries and keeps the current index when it is still in range;
// NoUpdate leaves the selection alone. With five rows and row 4 current, removing two leaves no
// current row.
void CopiesDialog::refreshList()
{
    const int current = ListBox1->currentRow();
    ListBox1->clear();
    for (const CopyEntry &entry : std::as_const(m_entries))
        ListBox1->addItem(entry.number);
    if (current >= 0 && current < ListBox1->count())
        ListBox1->setCurrentRow(current, QItemSelectionModel::NoUpdate);
}

// New entries are never lent; appending to both lists keeps their rows aligned without a rebuild.
void CopiesDialog::appendEntry(const QString &number, const QString &location)
{
    m_entries << CopyEntry { number, location, false };
    ListBox1->addItem(number);
}

void CopiesDialog::selectCopy()
{
    // The current row can be -1 or past the entries while the list changes, so out-of-range rows
    // are ignored.
    const int row = ListBox1->currentRow();
    if (row < 0 || row >= m_entries.size())
        return;
    const bool lent = m_entries.at(row).lent;
    BitBtn4->setEnabled(!lent);
    BitBtn5->setEnabled(!lent);
    Labelinfor->setText(lent ? QStringLiteral("借出") : QStringLiteral("在馆"));
}

void CopiesDialog::add()
{
    // One dialog for the whole loop: it stays up from number to number, so the next scan
    // always has its box to go to.
    AccessionNumberDialog dialog(m_state, m_locations, this);
    bool toConfirm = false; // the loop ended through a range or a text that is no number
    // Returning true keeps the number dialog open for the next number; false ends the loop.
    dialog.setTaker([this, &toConfirm](const QString &text, const QString &location) {
        AccessionInput input = parseAccessionInput(m_state, text);
        // On confirmation the text is parsed again with the third argument true; a No ends the
        // loop without adding anything.
        if (input.status == AccessionInput::Status::NeedsConfirmation) {
            toConfirm = true;
            if (!askYesNo(this, input.message))
                return false;
            input = parseAccessionInput(m_state, text, true);
        }
        switch (input.status) {
        case AccessionInput::Status::Empty:
            return false;
        case AccessionInput::Status::Single:
            appendEntry(input.numbers.constFirst(), location);
            return true; // on to the next number
        case AccessionInput::Status::Malformed:
            showMessage(this, input.message, MessageIcon::Information);
            break;
        // Every number of the range is added with the same location.
        default: // a range, after which the operator usually confirms the list
            for (const QString &number : std::as_const(input.numbers))
                appendEntry(number, location);
            break;
        }
        toConfirm = true;
        return false;
    });
    dialog.runLoop();
    // After a range or a rejected text, focus moves to the confirm button.
    if (toConfirm)
        BitBtn1->setFocus();
}

void CopiesDialog::modify()
{
    const int row = ListBox1->currentRow();
    // Lent copies are never changed.
    if (row < 0 || row >= m_entries.size() || m_entries.at(row).lent)
        return;
    AccessionNumberDialog dialog(m_state, m_locations, this);
    dialog.setEntry(m_entries.at(row).number, m_entries.at(row).location);
    Interaction::current().exec(dialog);
    if (!dialog.confirmed())
        return;
    const AccessionInput input = parseAccessionInput(m_state, dialog.numberText());
    // A text that parses to anything but a single number leaves the entry unchanged, silently.
    if (input.status == AccessionInput::Status::Single) {
        m_entries[row].number = input.numbers.constFirst();
        m_entries[row].location = dialog.location();
        ListBox1->item(row)->setText(m_entries.at(row).number);
    }
    BitBtn1->setFocus();
}

// Selected lent copies are kept. Selecting rows 0 and 2 with row 2 lent removes only row 0; when
// nothing would be removed the list is not rebuilt.
void CopiesDialog::remove()
{
    QSet<int> selected;
    for (const QListWidgetItem *item : ListBox1->selectedItems())
        selected.insert(ListBox1->row(item));
    QList<CopyEntry> kept;
    for (int i = 0; i < m_entries.size(); ++i) {
        if (!selected.contains(i) || m_entries.at(i).lent)
            kept << m_entries.at(i);
    }
    if (kept.size() == m_entries.size())
        return;
    m_entries = kept;
    refreshList();
}

void CopiesDialog::chooseContentFile()
{
    // The file browser starts in the HTML/CONTENT folder under the application's root directory; a
    // cancelled choice changes nothing.
    const QString path = Interaction::current().openFile(
        this, QString(), m_state.RootDir + QStringLiteral("HTML/CONTENT/"), kContentFilter);
    if (path.isEmpty())
        return;
    m_result.contentFileChosen = true;
    m_result.contentFile = contentFileName(path);
    // A record only being browsed must enter its edit state for the caller to store the new file
    // name.
    if (m_editState == RecordEditState::Browsing)
        m_result.enterEditState = true;
    DBEditCONTFILE->setText(m_result.contentFile);
}

void CopiesDialog::confirm()
{
    // The whole list goes to the store at once; Nothing keeps the dialog open silently, any status
    // other than Saved shows the store's message and keeps it open.
    const SaveCopiesOutcome outcome = m_store.save(m_recordKey, m_entries);
    switch (outcome.status) {
    case SaveCopiesOutcome::Status::Nothing:
        return;
    case SaveCopiesOutcome::Status::Saved:
        break;
    default:
        showMessage(this, outcome.message, MessageIcon::Information);
        return;
    }
    m_result.saved = true;
    m_result.copies = outcome.copies;
    // A staged record always takes the new count through its edit state.
    if (!m_store.lentFlags || m_editState == RecordEditState::Browsing)
        m_result.enterEditState = true;
    accept();
}

// Differs from its base only in using the staged store and in its object name.
StagedCopiesDialog::StagedCopiesDialog(QSqlDatabase db, const AppState &state,
    const QString &recordKey, RecordEditState editState, const QString &contentFile,
    QWidget *parent)
    : CopiesDialog(db, state, CopyStore::staged(db), recordKey, editState, contentFile, parent)
{
    setObjectName(QStringLiteral("Formtsgtsbmtxm1"));
}

CopiesDialogResult StagedCopiesDialog::run(QSqlDatabase db, const AppState &state,
    const QString &recordKey, RecordEditState editState, const QString &contentFile,
    QWidget *parent)
{
    StagedCopiesDialog dialog(db, state, recordKey, editState, contentFile, parent);
    Interaction::current().exec(dialog);
    return dialog.result();
}

} // namespace lectora
