/*
 * Shows the [tsgcs] general parameters in a dialog and writes them back to the settings file. The
 * constructor builds the widgets and fills them from readInitialParameters. Only then does it
 * connect the change marks, so filling the fields is not counted as an edit. parameters() turns
 * the widget states back into an InitialParameters, which save() checks and hands to
 * saveInitialParameters before accepting. reject() shares m_changed and m_saved with save():
 * leaving with unsaved changes asks whether to save, and a yes runs save() under runAction instead
 * of closing.
 */
#include "initial_parameters_window.h"

#include "shell/app_state.h"
#include "shell/guarded_action.h"
#include "shell/help_pages.h"
#include "shell/library_connections.h"
#include "shell/tool_panel.h"
#include "shell/typed_values.h"

#include "platform/interaction.h"
#include "shell/enter_moves_focus.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace lectora {

namespace {
// The help page that the tool panel's help command opens through ShowHelpContext.
constexpr int kInitialParametersHelpContext = 95001;

// Takes digits and "." as they are typed, at most `maxLength` characters; whether the
// text is an amount is checked when it is saved.
class FeeValidator : public QValidator
{
public:
    FeeValidator(int maxLength, QObject *parent)
        : QValidator(parent)
        , m_maxLength(maxLength)
    { }
    // Never answers Intermediate, so a refused keystroke leaves the previous text in place. With a
    // maximum of 5, typing a sixth character after "12.50" is refused. A text like "1.2." still
    // passes here and is refused only by save().
    State validate(QString &input, int &) const override
    {
        return input.size() <= m_maxLength && isFeeTextAcceptable(input) ? Acceptable : Invalid;
    }

private:
    int m_maxLength;
};

// Sets the object name and returns the same widget, so creating and naming a member fit in one
// assignment.
template <typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
} // namespace

InitialParametersDialog::InitialParametersDialog(AppState &state, QWidget *parent)
    : QDialog(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("Formtsgcsh"));
    setWindowTitle(QStringLiteral("初始化参数"));
    build();
    m_tools->LayoutToolPanel(false);
    // Loading comes before watchChanges, so the setText and setCurrentIndex calls made by load
    // raise no change mark.
    load(readInitialParameters(m_state.settingsFile()));
    watchChanges();
    // Both flags start false: the dialog opens unchanged and unsaved, and reject() decides whether
    // to ask from these two.
    m_changed = false;
    m_saved = false;
}

void InitialParametersDialog::build()
{
    buildTools();
    QGroupBox *library = buildLibraryBox();
    QGroupBox *devices = buildDevicesBox();
    QGroupBox *books = buildBooksBox();
    QGroupBox *circulation = buildCirculationBox();
    QHBoxLayout *buttons = buildButtons();
    auto *grid = new QGridLayout;
    grid->addWidget(library, 0, 0);
    grid->addWidget(devices, 0, 1);
    grid->addWidget(books, 1, 0, 1, 2);
    grid->addWidget(circulation, 2, 0, 1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(m_tools);
    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(8, 4, 8, 0);
    inner->addLayout(grid);
    inner->addLayout(buttons);
    layout->addLayout(inner);
    // Wiring comes last because it connects widgets that each build function creates; called
    // earlier, it would meet null members.
    wire();
}

void InitialParametersDialog::buildTools()
{
    m_tools = new ToolPanel(this);
    m_tools->letTabReachButtons();
    m_tools->setObjectName(QStringLiteral("PanelToolBar"));
    SpeedButtonHelp = m_tools->addCommand(
        QStringLiteral("帮助"), QStringLiteral("SpeedButtonHelp"), this,
        [this] { ShowHelpContext(m_state, kInitialParametersHelpContext); },
        style()->standardIcon(QStyle::SP_DialogHelpButton));
    // Exit goes through the overridden reject(), so the toolbar's close asks about unsaved changes
    // just as Cancel, Esc and the close box do.
    SpeedButtonClose
        = m_tools->addCommand(QStringLiteral("退出"), QStringLiteral("SpeedButtonClose"), this,
            &InitialParametersDialog::reject, style()->standardIcon(QStyle::SP_DialogCloseButton));
}

QGroupBox *InitialParametersDialog::buildLibraryBox()
{
    MaskEdittsgmc = named(new QLineEdit(this), "MaskEdittsgmc");
    MaskEdittxdz = named(new QLineEdit(this), "MaskEdittxdz");
    MaskEditlxdh = named(new QLineEdit(this), "MaskEditlxdh");
    MaskEdityzbm = named(new QLineEdit(this), "MaskEdityzbm");
    // The post code takes at most six characters; QLineEdit cuts longer input, pasted text
    // included.
    MaskEdityzbm->setMaxLength(6);
    auto *library = new QGroupBox(QStringLiteral("图书馆信息"), this);
    auto *libraryForm = new QFormLayout(library);
    libraryForm->addRow(QStringLiteral("名    称"), MaskEdittsgmc);
    libraryForm->addRow(QStringLiteral("通信地址"), MaskEdittxdz);
    libraryForm->addRow(QStringLiteral("联系电话"), MaskEditlxdh);
    libraryForm->addRow(QStringLiteral("邮政编码"), MaskEdityzbm);
    return library;
}

QGroupBox *InitialParametersDialog::buildDevicesBox()
{
    ComboBoxdkqcj = named(new QComboBox(this), "ComboBoxdkqcj");
    // Items go in the order of each list, so an item's index is the stored value: load and
    // parameters() move readerMaker, readerPort and cardType by index alone.
    ComboBoxdkqcj->addItems(readerMakers());
    ComboBoxdkqjk = named(new QComboBox(this), "ComboBoxdkqjk");
    ComboBoxdkqjk->addItems(readerPorts());
    ComboBoxicklx = named(new QComboBox(this), "ComboBoxicklx");
    ComboBoxicklx->addItems(icCardTypes());
    auto *devices = new QGroupBox(QStringLiteral("外设信息"), this);
    auto *devicesForm = new QFormLayout(devices);
    devicesForm->addRow(QStringLiteral("读卡器厂家"), ComboBoxdkqcj);
    devicesForm->addRow(QStringLiteral("读卡器接口"), ComboBoxdkqjk);
    devicesForm->addRow(QStringLiteral("IC卡类型"), ComboBoxicklx);
    return devices;
}

QGroupBox *InitialParametersDialog::buildBooksBox()
{
    RadioButtonFLH = named(new QRadioButton(QStringLiteral("按分类号"), this), "RadioButtonFLH");
    RadioButtondyzrz = named(new QRadioButton(QStringLiteral("按著者"), this), "RadioButtondyzrz");
    RadioButtonxtlsh
        = named(new QRadioButton(QStringLiteral("按流水号"), this), "RadioButtonxtlsh");
    auto *shelfBox = new QGroupBox(QStringLiteral("种次号/排架号形成方式"), this);
    auto *shelfLayout = new QHBoxLayout(shelfBox);
    // Adding the buttons to the group box's layout makes the box their parent. Auto-exclusive
    // radio buttons exclude only their siblings, so these three form one choice apart from the fee
    // and pay-time buttons.
    for (QRadioButton *r : { RadioButtonFLH, RadioButtondyzrz, RadioButtonxtlsh })
        shelfLayout->addWidget(r);
    MaskEdittstm = named(new QSpinBox(this), "MaskEdittstm");
    // The spin box clamps values to 6 to 20, so parameters() can never return a barcode length
    // outside that range.
    MaskEdittstm->setRange(6, 20);
    auto *books = new QGroupBox(QStringLiteral("图书相关参数"), this);
    auto *booksLayout = new QVBoxLayout(books);
    booksLayout->addWidget(shelfBox);
    auto *barcodeRow = new QHBoxLayout;
    barcodeRow->addWidget(new QLabel(QStringLiteral("图书馆藏条形码长度"), this));
    barcodeRow->addWidget(MaskEdittstm);
    barcodeRow->addStretch();
    booksLayout->addLayout(barcodeRow);
    return books;
}

QGroupBox *InitialParametersDialog::buildCirculationBox()
{
    MaskEditfk = named(new QLineEdit(this), "MaskEditfk");
    // At most five characters, such as "12.50" or "0.125". The validator is a child of the line
    // edit and is destroyed with it.
    MaskEditfk->setValidator(new FeeValidator(5, MaskEditfk));
    MaskEditfk->setMaximumWidth(80);
    CheckBoxlog = named(new QCheckBox(QStringLiteral("开馆日志计算"), this), "CheckBoxlog");
    CheckBoxlog->setToolTip(QStringLiteral("超期天数的的计算方式"));
    RadioButtonjycq
        = named(new QRadioButton(QStringLiteral("借阅超期记费"), this), "RadioButtonjycq");
    RadioButtonjyfs
        = named(new QRadioButton(QStringLiteral("借阅发生记费"), this), "RadioButtonjyfs");
    auto *feeBox = new QGroupBox(QStringLiteral("费用发生方式"), this);
    auto *feeLayout = new QHBoxLayout(feeBox);
    feeLayout->addWidget(RadioButtonjycq);
    feeLayout->addWidget(RadioButtonjyfs);
    RadioPayNextLoan
        = named(new QRadioButton(QStringLiteral("下次借阅"), this), "RadioPayNextLoan");
    RadioPayAtReturn
        = named(new QRadioButton(QStringLiteral("还书付费"), this), "RadioPayAtReturn");
    auto *payBox = named(new QGroupBox(QStringLiteral("费用支付时间"), this), "RadioGroupPayTime");
    auto *payLayout = new QHBoxLayout(payBox);
    payLayout->addWidget(RadioPayNextLoan);
    payLayout->addWidget(RadioPayAtReturn);
    MaskEditjsz = named(new QSpinBox(this), "MaskEditjsz");
    // Clamped to 4 to 15 the same way, so cardNoLength always stays in range.
    MaskEditjsz->setRange(4, 15);
    auto *circulation = new QGroupBox(QStringLiteral("流通相关系统参数"), this);
    auto *circulationLayout = new QVBoxLayout(circulation);
    auto *feeRow = new QHBoxLayout;
    feeRow->addWidget(new QLabel(QStringLiteral("借书单位金额"), this));
    feeRow->addWidget(MaskEditfk);
    feeRow->addWidget(new QLabel(QStringLiteral("元/天"), this));
    feeRow->addSpacing(16);
    feeRow->addWidget(CheckBoxlog);
    feeRow->addStretch();
    circulationLayout->addLayout(feeRow);
    circulationLayout->addWidget(feeBox);
    circulationLayout->addWidget(payBox);
    auto *cardRow = new QHBoxLayout;
    cardRow->addWidget(new QLabel(QStringLiteral("借阅证号长度"), this));
    cardRow->addWidget(MaskEditjsz);
    cardRow->addStretch();
    circulationLayout->addLayout(cardRow);
    return circulation;
}

QHBoxLayout *InitialParametersDialog::buildButtons()
{
    Button1 = named(new QPushButton(QStringLiteral("确定"), this), "Button1");
    Button1->setToolTip(QStringLiteral("确认设置"));
    BitBtnCancel = named(new QPushButton(QStringLiteral("取消"), this), "BitBtnCancel");
    BitBtnCancel->setToolTip(QStringLiteral("取消设置"));
    // Neither button is auto-default, so Enter in a field is left to EnterMovesFocus and does not
    // press OK or Cancel.
    for (QPushButton *b : { Button1, BitBtnCancel })
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(BitBtnCancel);
    return buttons;
}

// Enter moves on between the fields; a fee is written in its usual form once it is left.
void InitialParametersDialog::wire()
{
    auto *enter = new EnterMovesFocus(this);
    for (QWidget *w :
        std::initializer_list<QWidget *> { MaskEdittsgmc, MaskEdittxdz, MaskEditlxdh, MaskEdityzbm,
            ComboBoxdkqcj, ComboBoxdkqjk, ComboBoxicklx, MaskEdittstm, MaskEditfk, MaskEditjsz,
            // The choices among the fields walk on too: a radio button or the check box
            // that kept the Enter would take the keys typed after it.
            RadioButtonFLH, RadioButtondyzrz, RadioButtonxtlsh, CheckBoxlog, RadioButtonjycq,
            RadioButtonjyfs, RadioPayNextLoan, RadioPayAtReturn })
        enter->watch(w);

    // Runs when the field loses focus or takes Enter, turning ".5" into "0.50". setText does not
    // emit textEdited, so this rewrite alone never marks the dialog as changed. A text that is no
    // amount stays as typed for save() to refuse.
    onAction(MaskEditfk, &QLineEdit::editingFinished, this,
        [this] { MaskEditfk->setText(normalizeFeeText(MaskEditfk->text())); });
    onAction(Button1, &QPushButton::clicked, this, &InitialParametersDialog::save);
    onAction(BitBtnCancel, &QPushButton::clicked, this, &InitialParametersDialog::reject);
    // F1 on the dialog opens help, like the toolbar's help command.
    bindHelpKey(this);
}

void InitialParametersDialog::load(const InitialParameters &p)
{
    MaskEdittsgmc->setText(p.libraryName);
    MaskEdittxdz->setText(p.address);
    MaskEditlxdh->setText(p.phone);
    MaskEdityzbm->setText(p.postCode);
    // readInitialParameters replaces out-of-range values with defaults, so each index given here
    // names an existing item.
    ComboBoxdkqcj->setCurrentIndex(p.readerMaker);
    ComboBoxdkqjk->setCurrentIndex(p.readerPort);
    ComboBoxicklx->setCurrentIndex(p.cardType);
    (p.shelfNoMode == QLatin1String("2")          ? RadioButtondyzrz
            : p.shelfNoMode == QLatin1String("3") ? RadioButtonxtlsh
                                                  : RadioButtonFLH)
        ->setChecked(true);
    MaskEdittstm->setValue(p.barcodeLength);
    MaskEditfk->setText(p.feePerDay);
    // Any mode other than "2" or "3" checks the first option, the same as the "1" default.
    // Checking one button unchecks the others of its box.
    CheckBoxlog->setChecked(p.openDayCount);
    (p.feeChargeMode == QLatin1String("2") ? RadioButtonjyfs : RadioButtonjycq)->setChecked(true);
    (p.feePayTime == 1 ? RadioPayAtReturn : RadioPayNextLoan)->setChecked(true);
    MaskEditjsz->setValue(p.cardNoLength);
}

void InitialParametersDialog::watchChanges()
{
    auto mark = [this] { m_changed = true; };
    // textEdited fires only when the user types, unlike textChanged, so load and the fee rewrite
    // do not set the mark.
    for (QLineEdit *e : { MaskEdittsgmc, MaskEdittxdz, MaskEditlxdh, MaskEdityzbm, MaskEditfk })
        onAction(e, &QLineEdit::textEdited, this, mark);
    for (QComboBox *c : { ComboBoxdkqcj, ComboBoxdkqjk, ComboBoxicklx })
        onAction(c, &QComboBox::currentIndexChanged, this, mark);
    for (QSpinBox *s : { MaskEdittstm, MaskEditjsz })
        onAction(s, &QSpinBox::valueChanged, this, mark);
    // A changed option is a change like any other: closing asks before it is lost.
    for (QRadioButton *r : { RadioButtonFLH, RadioButtondyzrz, RadioButtonxtlsh, RadioButtonjycq,
             RadioButtonjyfs, RadioPayNextLoan, RadioPayAtReturn })
        onAction(r, &QRadioButton::toggled, this, mark);
    onAction(CheckBoxlog, &QCheckBox::toggled, this, mark);
}

// The inverse of load: the checked buttons become codes again, so checking RadioButtonxtlsh gives
// shelfNoMode "3". If no shelf button is checked, the mode is "1".
InitialParameters InitialParametersDialog::parameters() const
{
    InitialParameters p;
    p.libraryName = MaskEdittsgmc->text();
    p.address = MaskEdittxdz->text();
    p.phone = MaskEditlxdh->text();
    p.postCode = MaskEdityzbm->text();
    p.readerMaker = ComboBoxdkqcj->currentIndex();
    p.readerPort = ComboBoxdkqjk->currentIndex();
    p.cardType = ComboBoxicklx->currentIndex();
    p.shelfNoMode = RadioButtondyzrz->isChecked() ? QStringLiteral("2")
        : RadioButtonxtlsh->isChecked()           ? QStringLiteral("3")
                                                  : QStringLiteral("1");
    p.barcodeLength = MaskEdittstm->value();
    p.feePerDay = MaskEditfk->text();
    p.openDayCount = CheckBoxlog->isChecked();
    p.feeChargeMode = RadioButtonjyfs->isChecked() ? QStringLiteral("2") : QStringLiteral("1");
    p.feePayTime = RadioPayAtReturn->isChecked() ? 1 : 0;
    p.cardNoLength = MaskEditjsz->value();
    return p;
}

bool InitialParametersDialog::save()
{
    // An empty library name is refused first, before the fee, and focus goes to that field. Only
    // the empty string counts as empty: a name of spaces passes.
    if (MaskEdittsgmc->text().isEmpty()) {
        showMessage(this, QStringLiteral("图书馆名称不能为空！"), MessageIcon::Information);
        MaskEdittsgmc->setFocus();
        return false;
    }
    // The fee per day is stored exactly as typed, every decimal of it, or not at all.
    if (!isFeeText(MaskEditfk->text()))
        return refuseTyped(
            MaskEditfk, invalidNumberMessage(QStringLiteral("借书单位金额"), MaskEditfk->text()));
    // saveInitialParameters may throw; m_saved and accept() are then skipped, and the fields keep
    // what was typed.
    saveInitialParameters(m_state, parameters());
    // Set before accept() so that a later reject() on this dialog does not ask again.
    m_saved = true;
    accept();
    return true;
}

void InitialParametersDialog::reject()
{
    // Only a change that is not yet saved asks. A no falls through and closes without writing
    // anything.
    if (m_changed && !m_saved) {
        if (askYesNo(this, QStringLiteral("   参数已经修改，保存这些设置吗？   "),
                MessageIcon::Question, true)) {
            // Esc and the close box reach here outside any guarded action: a file that
            // cannot be written is told and the dialog stays open with what was typed.
            runAction(this, [this] { save(); });
            // Returns whatever save() did. A successful save has already closed the dialog through
            // accept(), while a refused or failed one leaves it open for correction.
            return;
        }
    }
    QDialog::reject();
}

void InitialParametersDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // A dialog, not a FeatureWindow: it notes its own activation in the run's activity
    // log, which the shell writes for every window.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        LogModuleActivity(m_state, TDtsgData::instance(), windowTitle());
}

} // namespace lectora
