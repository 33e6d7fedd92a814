/*
 * Shared plumbing of the counter windows: helpers build the reader panel, the command rows and the
 * side-by-side layout, register the copy and card code boxes, and keep key bindings. Scans go
 * through a ScanGate built in the constructor from four callbacks. scanField() and judgesScans()
 * say what the window waits for, takeScan() judges a scan when no field waits, and routeScan()
 * sends a scan typed into any other field to the code box its kind names. keyPressEvent() tries
 * the bound keys first, then lets the gate take a stray character, and only then hands the key to
 * FeatureWindow.
 */
#include "circulation/counter_window.h"

#include "circulation/circulation_list_dialog.h"
#include "circulation/ic_card.h"
#include "platform/interaction.h"
#include "shell/app_state.h"
#include "shell/code_field.h"
#include "shell/guarded_action.h"
#include "shell/record_navigator.h"
#include "shell/scan_gate.h"
#include "shell/shown_record.h"
#include "shell/tool_panel.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>

#include <memory>
#include <utility>

namespace lectora {

CounterWindow::CounterWindow(const QString &formName, const QString &caption, const AppState &state,
    QSqlDatabase db, QWidget *parent)
    : FeatureWindow(formName, caption, parent)
    , m_state(state)
    , m_db(db)
    , m_scanGate(new ScanGate(this,
          { .field = [this] { return scanField(); },
              .judges = [this] { return judgesScans(); },
              .take = [this](const QString &scan) { takeScan(scan); },
              .route = [this](QLineEdit *typedInto,
                           const QString &scan) { return routeScan(typedInto, scan); } }))
{ }

CounterWindow::~CounterWindow() = default;

void CounterWindow::takeBarcodes(QLineEdit *edit)
{
    // The box becomes a code field and is remembered as the copy box that routeScan() sends copy
    // scans to.
    setUpCodeField(edit, 0, CodeChars::Any);
    m_copyField = edit;
}

void CounterWindow::takeCardNumbers(QLineEdit *edit)
{
    setUpCodeField(edit, 0, CodeChars::Any);
    m_cardField = edit;
}

ScanGate::Route CounterWindow::routeScan(QLineEdit *typedInto, const QString &scan) const
{
    // A scan typed into either code box is not routed: the box reads it itself on its Enter.
    if (typedInto == m_copyField || typedInto == m_cardField)
        return {};
    QLineEdit *field = nullptr;
    // The scan's kind picks the target box: ScanKind::None is not routed, a copy goes to the
    // barcode box and a card goes to the card box.
    switch (scanKind(m_state, scan)) {
    case ScanKind::None:
        return {};
    case ScanKind::Copy:
        field = m_copyField;
        break;
    case ScanKind::Card:
        field = m_cardField;
        break;
    }
    // Refused while its box is off: the counter does not wait for it now.
    return { true, field && field->isEnabled() && field->isVisible() ? field : nullptr };
}

void CounterWindow::guardShownRecord(QPushButton *confirm, QList<QLineEdit *> names)
{
    // Until this runs, m_shown stays null and recordShown() does nothing.
    m_shown = new ShownRecordGuard(confirm, std::move(names));
}

void CounterWindow::recordShown()
{
    if (m_shown)
        m_shown->shown();
}

void CounterWindow::takeScan(const QString &)
{
    // By default every judged scan is refused with a beep; a window whose judgesScans() is true
    // overrides this.
    beep();
}

int CounterWindow::scannedLoan(const QString &scan, const QList<LoanRecord> &loans)
{
    // The scan is first read as a copy code at the counter; a refused reading shows its own
    // refusal and returns -1 before the loans are searched.
    const CodeReading reading = copyCodeAtCounter(m_db, m_state, scan);
    if (!reading.ok()) {
        showMessage(this, reading.refusal, MessageIcon::Information);
        return -1;
    }
    // The first loan whose TXMBH equals the read code is taken; if none matches, the operator is
    // told, naming the normalised scan.
    for (int i = 0; i < loans.size(); ++i)
        if (loans.at(i).TXMBH == reading.code)
            return i;
    showMessage(this,
        QStringLiteral("扫描的“%1”不是该读者所借的图书，未予处理。").arg(normalisedCode(scan)),
        MessageIcon::Information);
    return -1;
}

QFormLayout *CounterWindow::makeReaderPanel(QWidget *panel, QLabel **photo)
{
    // The row layout is installed on `panel`; the form gets stretch 1 and the photo, a boxed
    // 80×100 label, sits fixed to its right.
    auto *row = new QHBoxLayout(panel);
    auto *form = new QFormLayout;
    *photo = new QLabel(panel);
    (*photo)->setObjectName(QStringLiteral("Image1"));
    (*photo)->setFixedSize(80, 100);
    (*photo)->setFrameShape(QFrame::Box);
    row->addLayout(form, 1);
    row->addWidget(*photo);
    return form;
}

void CounterWindow::addConfirmButtons(QWidget *parent, QHBoxLayout *row,
    const QString &confirmCaption, QPushButton **confirm, QPushButton **cancel)
{
    *confirm = new QPushButton(confirmCaption, parent);
    (*confirm)->setObjectName(QStringLiteral("Buttonyes"));
    (*confirm)->setAutoDefault(true);
    *cancel = new QPushButton(QStringLiteral("取消"), parent);
    (*cancel)->setObjectName(QStringLiteral("Buttonno"));
    (*cancel)->setAutoDefault(true);
    // The stretch before the buttons pushes them to the right end of the row, after whatever the
    // row already holds.
    row->addStretch();
    row->addWidget(*confirm);
    row->addWidget(*cancel);
}

void CounterWindow::addHelpAndCloseButtons(QToolButton **help, QToolButton **close)
{
    const HelpAndClose helpAndClose = addHelpAndCloseCommands();
    *help = helpAndClose.help;
    *close = helpAndClose.close;
}

void CounterWindow::letTabReachCommands()
{
    // The tool panel gets the gate, so a character typed while a tool button has the focus is
    // handled like one typed on the counter's other buttons.
    toolPanel()->letTabReachButtons(m_scanGate);
}

QWidget *CounterWindow::makeNavigatedCommands(const QString &confirmCaption,
    RecordNavigator **navigator, QPushButton **confirm, QPushButton **cancel)
{
    auto *commands = new QWidget(this);
    auto *row = new QHBoxLayout(commands);
    *navigator = new RecordNavigator(commands);
    (*navigator)->setObjectName(QStringLiteral("DBNavigator1"));
    row->addWidget(*navigator);
    // The buttons are parented to `commands`, the widget the caller places with
    // layOutSideBySide().
    addConfirmButtons(commands, row, confirmCaption, confirm, cancel);
    return commands;
}

void CounterWindow::layOutSideBySide(QWidget *copyPanel, QWidget *readerPanel, QWidget *commands)
{
    auto *panels = new QHBoxLayout;
    // Stretch factor 1 on both panels splits the width evenly between them.
    panels->addWidget(copyPanel, 1);
    panels->addWidget(readerPanel, 1);
    body()->addLayout(panels);
    body()->addWidget(commands);
}

void CounterWindow::onEntered(QLineEdit *edit, std::function<void()> check)
{
    // Only returnPressed runs the check, so moving the focus out of the field looks nothing up.
    onAction(edit, &QLineEdit::returnPressed, this, std::move(check));
}

void CounterWindow::bindKey(int key, const QWidget *enabledBy, std::function<void()> action)
{
    // Bindings keep their order, and keyPressEvent() runs the first live match: a key bound twice
    // uses the earlier binding while its control is enabled, and the later one otherwise.
    m_keys.append({ key, enabledBy, std::move(action) });
}

void CounterWindow::keyPressEvent(QKeyEvent *event)
{
    for (const KeyBinding &binding : std::as_const(m_keys)) {
        // A null enabledBy makes the binding always live; a matched key stops the search even if
        // it was bound again later.
        if (binding.key == event->key() && (!binding.enabledBy || binding.enabledBy->isEnabled())) {
            // A key is a command like its button: a failure is told the same way.
            runAction(this, binding.action);
            return;
        }
    }
    // A character no control took (the focus on a button or a shown box): a scan, which
    // goes into the field the counter waits in, or is refused with a beep when it waits
    // for a command. Any other key the counter has no use for now (Esc with nothing to
    // cancel, Backspace on a button) beeps.
    if (m_scanGate->untaken(event))
        return;
    FeatureWindow::keyPressEvent(event);
}

void CounterWindow::refuseTyped(QLineEdit *edit, const QString &message)
{
    showMessage(this, message, MessageIcon::Information);
    // Clearing before the focus returns makes the operator type or scan the whole code again.
    edit->clear();
    edit->setFocus();
}

int CounterWindow::pickOpenLoan(const QList<LoanRecord> &loans)
{
    // An empty list opens no dialog.
    if (loans.isEmpty())
        return -1;
    // The list's rows live for the pick alone.
    QStandardItemModel model(int(loans.size()), 6);
    model.setHorizontalHeaderLabels(
        { QStringLiteral("借书证号"), QStringLiteral("书名"), QStringLiteral("索书号"),
            QStringLiteral("财产登记号"), QStringLiteral("借书日期"), QStringLiteral("还书日期") });
    for (int r = 0; r < loans.size(); ++r) {
        const LoanRecord &l = loans.at(r);
        // Six cells per loan, in the order of the header labels; both dates go through dateText().
        const QStringList cells { l.ZJNO, l.TITLE, l.SSH, l.TXMBH, dateText(l.JSDATE),
            dateText(l.HSDATE) };
        for (int c = 0; c < cells.size(); ++c)
            model.setItem(r, c, new QStandardItem(cells.at(c)));
    }
    CirculationListDialog pick(
        QStringLiteral("Formhsxz"), QStringLiteral("请选择..."), &model, this);
    Interaction::current().exec(pick);
    // Model rows match `loans` one to one, so the dialog's current row serves directly as the loan
    // index.
    return pick.currentRow();
}

QString CounterWindow::icCardHolder(const CardReader &cardReader)
{
    const IcCardLookup found = cardReader.lookUpReader(m_db, this);
    // When no card was read, the lookup has already told the operator why, so only an empty string
    // is returned.
    if (!found.cardRead)
        return {};
    if (!found.reader.found) {
        showMessage(this, QStringLiteral("该借书证不存在！"), MessageIcon::Information);
        return {};
    }
    return found.reader.ZJNO;
}

} // namespace lectora
