#include "shell/tool_panel.h"

#include "shell/guarded_action.h"
#include "shell/scan_gate.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QHash>
#include <QIcon>
#include <QKeyEvent>
#include <QPointer>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace lectora {

namespace {

constexpr int kArrowWidth = 17;
constexpr int kTop = 3;
constexpr int kOutOfSight = -100;

int buttonWidth(bool small)
{
    return small ? 35 : 50;
}

// The picture of a command whose window gave none, or whose themed icon this desktop
// lacks: every tool bar shows pictures, chosen by what the command does.
QIcon commandIcon(const QWidget *panel, const QString &caption)
{
    static const struct
    {
        const char *word;
        QStyle::StandardPixmap pixmap;
    } pictures[] = {
        { "增加", QStyle::SP_FileIcon },
        { "新增", QStyle::SP_FileIcon },
        { "修改", QStyle::SP_FileDialogDetailedView },
        { "编辑", QStyle::SP_FileDialogDetailedView },
        { "删除", QStyle::SP_TrashIcon },
        { "查", QStyle::SP_FileDialogInfoView },
        { "定位", QStyle::SP_FileDialogInfoView },
        { "打印", QStyle::SP_FileDialogContentsView },
        { "帮助", QStyle::SP_DialogHelpButton },
        { "退出", QStyle::SP_DialogCloseButton },
        { "关闭", QStyle::SP_DialogCloseButton },
        { "保存", QStyle::SP_DialogSaveButton },
        { "确定", QStyle::SP_DialogApplyButton },
        { "取消", QStyle::SP_DialogCancelButton },
        { "导入", QStyle::SP_DialogOpenButton },
        { "导出", QStyle::SP_DialogSaveButton },
        { "刷新", QStyle::SP_BrowserReload },
    };
    QStyle::StandardPixmap pixmap = QStyle::SP_FileDialogListView;
    for (const auto &p : pictures) {
        if (caption.contains(QString::fromUtf8(p.word))) {
            pixmap = p.pixmap;
            break;
        }
    }
    // One icon per picture for the whole run: a new icon for every window's buttons would
    // leave its scaled pixmaps in the pixmap cache under a new key each time a window opens.
    static QHash<int, QIcon> made;
    auto known = made.constFind(int(pixmap));
    if (known == made.cend())
        known = made.insert(int(pixmap), panel->style()->standardIcon(pixmap));
    return *known;
}

const char *const kCommandButton = "commandKeyButton";

// Keeps a command key's action enabled exactly while its button can be pressed.
class CommandKeyFollower : public QObject
{
public:
    CommandKeyFollower(QAbstractButton *button, QAction *action)
        : QObject(action)
        , m_button(button)
        , m_action(action)
    {
        button->installEventFilter(this);
        follow();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_button
            && (event->type() == QEvent::EnabledChange || event->type() == QEvent::ShowToParent
                || event->type() == QEvent::HideToParent))
            follow();
        return false;
    }

    void follow()
    {
        // The button still sends events while its widget part is taken apart, when it is no
        // longer a button: asked through its meta-object, it then reads as none.
        const auto *button = qobject_cast<const QAbstractButton *>(m_button.data());
        m_action->setEnabled(button && button->isEnabled() && !button->isHidden());
    }

private:
    QPointer<QObject> m_button;
    QAction *m_action;
};

} // namespace

QAction *addCommandKey(
    QWidget *window, const QKeySequence &key, QAbstractButton *button, const QString &text)
{
    auto *action = new QAction(text.isEmpty() ? button->text() : text, window);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    action->setProperty(kCommandButton, QVariant::fromValue<QObject *>(button));
    new CommandKeyFollower(button, action);
    const QPointer<QAbstractButton> target = button;
    onAction(action, &QAction::triggered, window, [target] {
        if (target && target->isEnabled() && !target->isHidden())
            target->click();
    });
    window->addAction(action);
    return action;
}

QAbstractButton *commandKeyButton(const QAction *action)
{
    return qobject_cast<QAbstractButton *>(action->property(kCommandButton).value<QObject *>());
}

ToolLayoutResult computeToolLayout(
    const QList<ToolLayoutItem> &buttons, int panelWidth, int first, int arrowWidth)
{
    ToolLayoutResult r;
    const int n = int(buttons.size());
    r.first = first;
    for (const ToolLayoutItem &b : buttons)
        r.lefts.append(b.left);

    int sum = 0;
    int lastVisible = -1;
    for (int i = 0; i < n; ++i) {
        if (buttons.at(i).visible) {
            sum += buttons.at(i).width - 1;
            lastVisible = i;
        }
    }

    if (panelWidth - 6 >= sum) {
        r.first = 1;
        r.arrowsShown = false;
        int x = 3;
        for (int i = 0; i < n; ++i) {
            if (!buttons.at(i).visible)
                continue;
            r.lefts[i] = x;
            x += buttons.at(i).width - 1;
        }
        return r;
    }

    r.arrowsShown = true;
    r.leftArrowLeft = 3;
    const int start = std::clamp(first, 1, std::max(n, 1)) - 1; // 0-based
    for (int i = 0; i < start && i < n; ++i)
        r.lefts[i] = kOutOfSight;

    int x = arrowWidth + 2;
    int lastPlaced = -1;
    for (int i = start; i < n; ++i) {
        const ToolLayoutItem &b = buttons.at(i);
        if (!b.visible)
            continue;
        if (x + b.width + arrowWidth - 1 > panelWidth - 3)
            break;
        r.lefts[i] = x;
        x += b.width - 1;
        lastPlaced = i;
    }
    r.rightArrowLeft = panelWidth - arrowWidth - 3;

    // Hidden buttons do not count as neighbours: with only hidden buttons before the
    // first shown one there is nothing to scroll back to, and the last visible button
    // is the end of the bar.
    const bool anyVisibleBefore = std::any_of(buttons.cbegin(), buttons.cbegin() + start,
        [](const ToolLayoutItem &b) { return b.visible; });
    if (!anyVisibleBefore)
        r.leftEnabled = false;
    else if (lastPlaced >= 0 && lastPlaced == lastVisible)
        r.rightEnabled = false;

    for (int i = std::max(lastPlaced + 1, start); i < n; ++i)
        r.lefts[i] = kOutOfSight;
    return r;
}

ToolPanel::ToolPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelToolBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(m_buttonHeight + 6);

    const auto makeArrow = [this](Qt::ArrowType type, const QString &name) {
        auto *arrow = new QToolButton(this);
        arrow->setObjectName(name);
        arrow->setArrowType(type);
        arrow->setAutoRaise(true);
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setGeometry(3, kTop, kArrowWidth, m_buttonHeight);
        return arrow;
    };
    m_left = makeArrow(Qt::LeftArrow, QStringLiteral("SpeedButtonLeft"));
    m_right = makeArrow(Qt::RightArrow, QStringLiteral("SpeedButtonRight"));
    onAction(m_left, &QToolButton::clicked, this, &ToolPanel::scrollLeft);
    onAction(m_right, &QToolButton::clicked, this, &ToolPanel::scrollRight);
}

QToolButton *ToolPanel::addButton(
    const QString &caption, const QIcon &icon, const QString &objectName)
{
    const bool small = m_buttonHeight == 30;
    auto *button = new QToolButton(this);
    button->setObjectName(objectName);
    button->setText(caption);
    // A themed icon the desktop's theme lacks has no sizes.
    button->setIcon(
        icon.isNull() || icon.availableSizes().isEmpty() ? commandIcon(this, caption) : icon);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus); // like a speed button: the focus stays in the form
    button->setIconSize(small ? QSize(14, 14) : QSize(20, 20));
    button->resize(buttonWidth(small), m_buttonHeight);
    m_buttons.append(button);
    if (m_tabReachesButtons)
        takeTabStop(button);
    // The arrows lie above the buttons they overlap by a pixel.
    m_left->raise();
    m_right->raise();
    return button;
}

void ToolPanel::letTabReachButtons(ScanGate *windowGate)
{
    m_tabReachesButtons = true;
    if (windowGate)
        m_scanGate = windowGate;
    else if (!m_scanGate)
        m_scanGate = new ScanGate(this);
    for (QToolButton *button : std::as_const(m_buttons))
        takeTabStop(button);
}

void ToolPanel::takeTabStop(QToolButton *button)
{
    button->setFocusPolicy(Qt::TabFocus);
    button->installEventFilter(this);
}

void ToolPanel::bringIntoSight(const QToolButton *button)
{
    const int index = int(m_buttons.indexOf(button)) + 1;
    if (index == 0 || m_left->isHidden())
        return;
    // One button at a time, as the arrows scroll; never more steps than there are buttons.
    for (qsizetype step = 0; step < m_buttons.size() && index < firstShown(); ++step)
        scrollLeft();
    for (qsizetype step = 0; step < m_buttons.size() && button->x() < 0; ++step)
        scrollRight();
}

bool ToolPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn)
        bringIntoSight(qobject_cast<QToolButton *>(watched));
    // A character typed on a button is a scan's, not the operator's: the gate refuses it
    // and the Enter that ends it, or (a counter's) takes it into the field that waits for
    // it. Space is the operator's key that presses the button, where no field waits.
    if (m_scanGate && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Space && m_scanGate->typed(key))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ToolPanel::moveButton(QToolButton *button, int index)
{
    const qsizetype from = m_buttons.indexOf(button);
    if (from >= 0)
        m_buttons.move(from, std::clamp<qsizetype>(index, 0, m_buttons.size() - 1));
}

void ToolPanel::LayoutToolPanel(bool small)
{
    m_buttonHeight = small ? 30 : 40;
    setFixedHeight(m_buttonHeight + 6);
    for (QToolButton *arrow : { m_left, m_right }) {
        arrow->setGeometry(arrow->x(), kTop, kArrowWidth, m_buttonHeight);
        arrow->setEnabled(true);
    }
    const int w = buttonWidth(small);
    int x = 3;
    for (QToolButton *button : std::as_const(m_buttons)) {
        button->setIconSize(small ? QSize(14, 14) : QSize(20, 20));
        if (button->isHidden())
            continue;
        button->setGeometry(x, kTop, w, m_buttonHeight);
        x += w - 1;
    }
    ScrollToolPanel(m_first);
}

void ToolPanel::ScrollToolPanel(int first)
{
    QList<ToolLayoutItem> items;
    items.reserve(m_buttons.size());
    for (const QToolButton *button : std::as_const(m_buttons))
        items.append({ button->width(), !button->isHidden(), button->x() });

    const ToolLayoutResult r = computeToolLayout(items, width(), first, kArrowWidth);
    if (!r.arrowsShown) {
        m_first = r.first;
        m_left->hide();
        m_right->hide();
    } else {
        m_left->move(r.leftArrowLeft, kTop);
        m_right->move(r.rightArrowLeft, kTop);
        m_left->show();
        m_right->show();
        if (!r.leftEnabled)
            m_left->setEnabled(false);
        if (!r.rightEnabled)
            m_right->setEnabled(false);
    }
    for (qsizetype i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->move(r.lefts.at(i), kTop);
}

// The first button shown for the current tag: the first visible one from it on (0 when
// none).
int ToolPanel::firstShown() const
{
    for (int i = std::max(m_first, 1); i <= int(m_buttons.size()); ++i) {
        if (!m_buttons.at(i - 1)->isHidden())
            return i;
    }
    return 0;
}

bool ToolPanel::visibleBefore(int index) const
{
    for (int i = 1; i < index && i <= int(m_buttons.size()); ++i) {
        if (!m_buttons.at(i - 1)->isHidden())
            return true;
    }
    return false;
}

int ToolPanel::nextVisibleAfter(int index) const
{
    for (int i = std::max(index + 1, 1); i <= int(m_buttons.size()); ++i) {
        if (!m_buttons.at(i - 1)->isHidden())
            return i;
    }
    return 0;
}

void ToolPanel::scrollLeft()
{
    int previous = 0;
    for (int i = std::min(m_first, int(m_buttons.size()) + 1) - 1; i >= 1; --i) {
        if (!m_buttons.at(i - 1)->isHidden()) {
            previous = i;
            break;
        }
    }
    if (previous == 0) {
        m_left->setEnabled(false);
        return;
    }
    m_right->setEnabled(true);
    m_first = previous;
    ScrollToolPanel(m_first);
}

void ToolPanel::scrollRight()
{
    const int shown = firstShown();
    const int next = shown ? nextVisibleAfter(shown) : 0;
    if (next == 0) {
        m_right->setEnabled(false);
        return;
    }
    m_left->setEnabled(true);
    m_first = next;
    ScrollToolPanel(m_first);
}

void ToolPanel::setArrowStates()
{
    if (!visibleBefore(m_first))
        m_left->setEnabled(false);
    const int shown = firstShown();
    if (shown == 0 || nextVisibleAfter(shown) == 0)
        m_right->setEnabled(false);
}

void ToolPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_left->setEnabled(true);
    m_right->setEnabled(true);
    ScrollToolPanel(m_first);
    setArrowStates();
}

} // namespace lectora
