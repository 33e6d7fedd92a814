// Every window the menu opens carries the form name the feature table gives it as its
// object name, and is of the class the table names. The object name is what the settings
// sections, the list print keys and the menu key of an open window are made of, so it must
// not move when a class is renamed; the table is what the maintainer's glossary lists.
// Every command of each window's tool bar is reached by a key: a command key bound to it,
// its own shortcut or mnemonic, or a Tab stop. The buttons take no focus by themselves (as
// speed buttons), so a window whose commands no key reaches can only be worked with the
// mouse.
#include "app/all_windows.h"
#include "shell/app_state.h"
#include "shell/feature_keys.h"
#include "shell/tool_panel.h"
#include "shell/window_registry.h"
#include "test_tree.h"
#include "window_walk.h"

#include <QAction>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace lectora;
using namespace lectora::test;

namespace {

bool keyReaches(const QWidget *window, const QAbstractButton *button)
{
    if (button->focusPolicy() & Qt::TabFocus)
        return true;
    if (!button->shortcut().isEmpty())
        return true;
    if (const auto *tool = qobject_cast<const QToolButton *>(button);
        tool && tool->defaultAction() && !tool->defaultAction()->shortcut().isEmpty())
        return true;
    const auto actions = window->findChildren<QAction *>();
    return std::any_of(actions.cbegin(), actions.cend(), [button](const QAction *action) {
        return commandKeyButton(action) == button && !action->shortcut().isEmpty();
    });
}

// The captions of the tool panels' commands in sight that no key reaches. The scroll
// arrows are none: a button that takes the focus comes into sight by itself.
QStringList unreached(const QWidget *window)
{
    QStringList captions;
    for (const ToolPanel *panel : window->findChildren<ToolPanel *>()) {
        for (const QToolButton *button : panel->buttons()) {
            if (!button->isVisibleTo(window) || keyReaches(window, button))
                continue;
            const QString caption
                = button->text().isEmpty() ? button->objectName() : button->text();
            if (!captions.contains(caption))
                captions << caption;
        }
    }
    return captions;
}

} // namespace

class TestFeatureWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_tree = std::make_unique<TestTree>();
        m_tree->openAsSuperUser();
        registerAllWindows(m_registry);
    }

    void formNameAndClass_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("formName");
        for (const FeatureKey &k : featureKeys())
            QTest::addRow("%s", qPrintable(k.key)) << k.key << k.windowClass << k.formName;
    }

    void formNameAndClass()
    {
        QFETCH(QString, key);
        QFETCH(QString, windowClass);
        QFETCH(QString, formName);
        QVERIFY(m_registry.contains(key));
        ScriptedInteraction ui;
        for (int i = 0; i < 20; ++i) {
            ui.answer(QMessageBox::Yes);
            ui.onDialog([](QDialog &) { return int(QDialog::Rejected); });
        }
        std::unique_ptr<QWidget> window(m_registry.create(key, m_tree->state(), nullptr));
        QVERIFY(window);
        QCOMPARE(window->objectName(), formName);
        QCOMPARE(window->objectName().toUpper(), key);
        const QString cls = QString::fromLatin1(window->metaObject()->className());
        QCOMPARE(cls.section(QStringLiteral("::"), -1), windowClass);
    }

    void everyCommandHasAKey_data()
    {
        QTest::addColumn<QString>("key");
        for (const FeatureKey &k : featureKeys())
            QTest::newRow(qPrintable(k.key + QLatin1Char(' ') + k.caption)) << k.key;
    }

    // Each window is walked as it opens and, where it edits records, again with a new
    // record begun (some commands are shown only then).
    void everyCommandHasAKey()
    {
        QFETCH(QString, key);
        ScriptedInteraction ui;
        answerEverything(ui);
        std::unique_ptr<QWidget> window(m_registry.create(key, m_tree->state(), nullptr));
        QVERIFY(window);
        window->show();
        QStringList captions = unreached(window.get());
        if (startAdding(window.get()))
            for (const QString &caption : unreached(window.get()))
                if (!captions.contains(caption))
                    captions << caption;
        QVERIFY2(captions.isEmpty(),
            qPrintable(QStringLiteral("%1: no key reaches %2")
                           .arg(featureCaption(key), captions.join(QStringLiteral("、")))));
    }

private:
    std::unique_ptr<TestTree> m_tree;
    WindowRegistry m_registry;
};

QTEST_MAIN(TestFeatureWindows)
#include "tst_feature_windows.moc"
