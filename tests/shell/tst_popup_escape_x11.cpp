// Esc pressed while a list or a calendar of a window is open closes that pop-up and nothing
// else: the record being added stays open with what was typed, the window stays open. Every
// window registered with the dispatcher is walked, each of its drop-down lists and date
// pickers that the operator can open (while adding a record, in a window that edits them),
// so a new window or list is walked without being named here. The keys go through a real window
// manager (xdotool under openbox): offscreen a key sent to the pop-up never meets the window's
// shortcuts.
#include "app/all_windows.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/window_registry.h"
#include "test_tree.h"
#include "window_walk.h"
#include "x_session.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <memory>

using namespace lectora;
using namespace lectora::test;

namespace {

XSession *session = nullptr;

// The lists and date pickers of `window` that open a pop-up and take the keys now.
QList<QWidget *> popupControls(QWidget *window)
{
    QList<QWidget *> controls;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        const auto *date = qobject_cast<QDateTimeEdit *>(w);
        if (!qobject_cast<QComboBox *>(w) && !(date && date->calendarPopup()))
            continue;
        // A list with no items opens nothing (no unit or type in this library).
        const auto *list = qobject_cast<QComboBox *>(w);
        if (w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus
            && !(list && list->count() == 0))
            controls << w;
    }
    return controls;
}

// The control by its label, else its name.
QString nameOf(const QWidget *window, QWidget *w)
{
    for (const QLabel *label : window->findChildren<QLabel *>())
        if (label->buddy() == w && !label->text().isEmpty())
            return label->text().remove(QLatin1Char('&'));
    if (const auto *form = qobject_cast<const QFormLayout *>(w->parentWidget()->layout()))
        if (const auto *label = qobject_cast<const QLabel *>(form->labelForField(w)))
            return label->text();
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                     : w->objectName();
}

} // namespace

class TestPopupEscape : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        LECTORA_REQUIRE_X_SESSION(*session);
        m_tree = std::make_unique<TestTree>();
        m_tree->openAsSuperUser();
        // One of each thing a list offers, so that every list opens with an item in it.
        QSqlDatabase db = m_tree->db();
        execSql(db, QStringLiteral("INSERT INTO TSG_DZBM (BMDH, BMMC) VALUES ('01', '办公室')"));
        execSql(db, QStringLiteral("INSERT INTO TSG_LTCS (LXBH, LXMC) VALUES ('01', '教师')"));
        execSql(db, QStringLiteral("INSERT INTO TSG_FXDW (DH, MC) VALUES ('01', '新华书店')"));
        registerAllWindows(m_registry);
    }

    void escapeClosesOnlyThePopup_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("index");
        if (!session->running())
            return;
        int rows = 0;
        // A window that edits records has a new one begun; any other is walked as it opens
        // (its conditions, its dates).
        walkWindows(m_registry, m_tree->state(), [&](const QString &key, QWidget *window) {
            const QList<QWidget *> controls = popupControls(window);
            for (int i = 0; i < controls.size(); ++i, ++rows)
                QTest::addRow(
                    "%s/%s %d", qPrintable(key), qPrintable(nameOf(window, controls.at(i))), i)
                    << key << i;
        });
        // The walk itself is what is tested: the reader's and the catalogue's lists at least.
        QVERIFY(rows > 10);
    }

    void escapeClosesOnlyThePopup()
    {
        QFETCH(QString, key);
        QFETCH(int, index);
        ScriptedInteraction ui;
        answerEverything(ui);
        const WalkedWindow walked = openForWalk(m_registry, key, m_tree->state(), session);
        const auto &window = walked.window;
        QVERIFY(window);
        const bool edits = walked.edits;
        const QList<QWidget *> controls = popupControls(window.get());
        QVERIFY(index < controls.size());
        QWidget *control = controls.at(index);
        // The first field of a new record is typed first: a window may hold the keys there
        // until it is (a code that must not stay empty).
        if (auto *first = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            first && first->text().isEmpty() && !first->isReadOnly())
            first->setText(QStringLiteral("01"));
        control->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(control->hasFocus());

        // The operator opens the list (Alt+Down) or the calendar (a click on its arrow; it
        // has no key) and thinks better of it.
        if (qobject_cast<QComboBox *>(control)) {
            QVERIFY(
                session->keysTo(control, { QStringLiteral("key"), QStringLiteral("alt+Down") }));
        } else {
            const QPoint arrow = control->mapToGlobal(
                QPoint(control->width() - control->height() / 2, control->height() / 2));
            QVERIFY(session->xdotool({ QStringLiteral("mousemove"), QString::number(arrow.x()),
                QString::number(arrow.y()), QStringLiteral("click"), QStringLiteral("1") }));
        }
        QTRY_VERIFY(QApplication::activePopupWidget());
        QVERIFY(session->keysTo(QApplication::activePopupWidget(),
            { QStringLiteral("key"), QStringLiteral("Escape") }));
        QTRY_VERIFY(!QApplication::activePopupWidget());

        // The Esc was the pop-up's alone: the record is still being added, the window
        // open, the keys where they were.
        QVERIFY2(!edits || anyEditing(window.get()), "Esc in the open pop-up cancelled the record");
        QVERIFY(window->isVisible());
        QTRY_VERIFY(control->hasFocus());
        // A second Esc, with no pop-up open, is the window's again.
        if (key == QLatin1String("FORMTSGDZDJ")) {
            QVERIFY(session->keysTo(control, { QStringLiteral("key"), QStringLiteral("Escape") }));
            QTRY_VERIFY(!anyEditing(window.get()));
        }
    }

private:
    std::unique_ptr<TestTree> m_tree;
    WindowRegistry m_registry;
};

int main(int argc, char **argv)
{
    XSession x11;
    session = &x11;
    x11.start(); // the test cases skip or fail with its reason when it could not start
    const auto application = makeProgramApplication(argc, argv);
    TestPopupEscape test;
    return runTests(&test, argc, argv);
}

#include "tst_popup_escape_x11.moc"
