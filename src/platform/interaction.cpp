#include "interaction.h"

#include "qt_chinese.h"
#include "screen_fit.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSpacerItem>

namespace lectora {

namespace {
Interaction *g_installedInteraction = nullptr;

QMessageBox::Icon toQtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Gives the focus back, once a modal box has closed, to the control that had it when the
// box opened; unless the box's answer moved it to another control of the same window.
class FocusReturn
{
public:
    FocusReturn()
        : m_control(QApplication::focusWidget())
    { }
    ~FocusReturn()
    {
        if (!m_control || !m_control->isEnabled() || !m_control->isVisible())
            return;
        const QWidget *now = QApplication::focusWidget();
        if (now && now != m_control && focusScope(m_control)->isAncestorOf(now))
            return;
        m_control->setFocus(Qt::ActiveWindowFocusReason);
    }
    FocusReturn(const FocusReturn &) = delete;
    FocusReturn &operator=(const FocusReturn &) = delete;

private:
    QPointer<QWidget> m_control;
};
} // namespace

QWidget *focusScope(QWidget *control)
{
    QWidget *scope = control;
    while (!scope->isWindow() && scope->parentWidget()
        && !qobject_cast<QMdiSubWindow *>(scope->parentWidget()))
        scope = scope->parentWidget();
    return scope;
}

Interaction &Interaction::current()
{
    static WidgetInteraction widgets;
    return g_installedInteraction ? *g_installedInteraction : widgets;
}

void Interaction::install(Interaction *interaction)
{
    g_installedInteraction = interaction;
}

QMessageBox::StandardButton WidgetInteraction::message(QWidget *parent, const QString &title,
    const QString &text, MessageIcon icon, QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(toQtIcon(icon), title, text, buttons, parent);
    // A message box is sized by its text alone; a short text under a longer caption would
    // leave the window manager to cut the caption. Room for the caption, its icon and the
    // frame's buttons keeps it whole.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        const int captionWidth = box.fontMetrics().horizontalAdvance(title) + 120;
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
            grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    const FocusReturn focusReturn;
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

namespace {

// Qt's own file dialog, as the static helpers run it, with its listing in Chinese.
QString runFileDialog(QWidget *parent, const QString &caption, const QString &dir,
    const QString &filter, QFileDialog::AcceptMode mode, QString *chosenFilter = nullptr)
{
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(
        mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    makeFileListingChinese(dialog);
    const FocusReturn focusReturn;
    if (dialog.exec() != QDialog::Accepted)
        return {};
    if (chosenFilter)
        *chosenFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().value(0);
}

} // namespace

QString WidgetInteraction::openFile(
    QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return runFileDialog(parent, caption, dir, filter, QFileDialog::AcceptOpen);
}

QString Interaction::saveFileAs(QWidget *parent, const QString &caption, const QString &dir,
    const QString &filter, QString *chosenFilter)
{
    if (chosenFilter)
        *chosenFilter = filter.section(QStringLiteral(";;"), 0, 0);
    return saveFile(parent, caption, dir, filter);
}

QString WidgetInteraction::saveFileAs(QWidget *parent, const QString &caption, const QString &dir,
    const QString &filter, QString *chosenFilter)
{
    return runFileDialog(parent, caption, dir, filter, QFileDialog::AcceptSave, chosenFilter);
}

QString WidgetInteraction::saveFile(
    QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return runFileDialog(parent, caption, dir, filter, QFileDialog::AcceptSave);
}

int WidgetInteraction::exec(QDialog &dialog)
{
    keepInsideScreen(&dialog);
    const FocusReturn focusReturn;
    return dialog.exec();
}

void showMessage(QWidget *parent, const QString &text, MessageIcon icon, const QString &title)
{
    Interaction::current().message(parent, title, text, icon, QMessageBox::Ok, QMessageBox::Ok);
}

bool askYesNo(
    QWidget *parent, const QString &text, MessageIcon icon, bool defaultYes, const QString &title)
{
    return Interaction::current().message(parent, title, text, icon,
               QMessageBox::Yes | QMessageBox::No, defaultYes ? QMessageBox::Yes : QMessageBox::No)
        == QMessageBox::Yes;
}

} // namespace lectora
