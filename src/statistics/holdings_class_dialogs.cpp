/*
 * Holds two dialogs for the holdings statistics. SubdividedClassesDialog reads the saved class
 * codes and level from the settings file and shows the top-level classes of TSG_LMB, plus "KT
 * 科图法", as check boxes; on "确定" it writes the checked codes and the chosen level back through
 * saveSettings and then accepts. ClassCopiesDialog loads the copies of one SJHRK into a query
 * model and shows them in a read-only grid whose headers come from the grid dictionary.
 */
#include "statistics/holdings_class_dialogs.h"

#include "platform/ini_file.h"
#include "platform/sql_query.h"
#include "shell/app_state.h"
#include "shell/grid_columns.h"
#include "shell/guarded_action.h"
#include "shell/read_only_grid.h"
#include "shell/settings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace lectora {

namespace {

// The constructor reads this section and these keys, and confirm writes them back.
const QString kHoldingsClassSection = QStringLiteral("tsgcs");
const QString kSecclass = QStringLiteral("secclass");
const QString kLevel = QStringLiteral("lmjs");

} // namespace

SubdividedClassesDialog::SubdividedClassesDialog(
    const AppState &state, QSqlDatabase db, QWidget *parent)
    : QDialog(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("Formtsgtstjflsz"));
    setWindowTitle(QStringLiteral("统计细化类目设置"));
    const IniFile ini(state.settingsFile());
    // The stored text has a "*" before each code, so SkipEmptyParts drops the empty piece in front
    // of the first "*".
    const QStringList chosen = ini.readString(kHoldingsClassSection, kSecclass)
                                   .split(QLatin1Char('*'), Qt::SkipEmptyParts);

    auto *classes = new QGroupBox(QStringLiteral("可细化类目"), this);
    auto *classLayout = new QVBoxLayout(classes);
    QStringList captions;
    QSqlQuery q = execSql(db,
        QStringLiteral("SELECT LMBH, LMMC FROM TSG_LMB WHERE LMNL = 1 AND IFNULL(PLMH, '') = '' "
                       "ORDER BY Mey"));
    while (q.next())
        captions << q.value("LMBH").toString() + QLatin1Char(' ') + q.value("LMMC").toString();
    // "KT" is added after the query rows, so it is always the last check box.
    captions << QStringLiteral("KT 科图法");
    for (const QString &caption : captions) {
        auto *box = new QCheckBox(caption, classes);
        box->setMinimumWidth(310);
        // The code is the caption up to its first blank. QStringList::contains compares whole
        // strings, so a saved "T" checks "T" but not "TB".
        box->setChecked(chosen.contains(caption.section(QLatin1Char(' '), 0, 0)));
        classLayout->addWidget(box);
        classBoxes << box;
    }

    auto *levels = new QGroupBox(QStringLiteral("分类级数"), this);
    auto *levelLayout = new QHBoxLayout(levels);
    RadioLevel2 = new QRadioButton(QStringLiteral("二级"), levels);
    RadioLevel3 = new QRadioButton(QStringLiteral("三级"), levels);
    levelLayout->addWidget(RadioLevel2);
    levelLayout->addWidget(RadioLevel3);
    const QString level = ini.readString(kHoldingsClassSection, kLevel);
    // A saved level other than "2" or "3", or none at all, leaves both buttons unchecked.
    RadioLevel2->setChecked(level == QLatin1String("2"));
    RadioLevel3->setChecked(level == QLatin1String("3"));

    ButtonOk = new QPushButton(QStringLiteral("确定"), this);
    ButtonCancel = new QPushButton(QStringLiteral("取消"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(classes, 1);
    layout->addWidget(levels);
    layout->addLayout(buttons);
    onAction(ButtonOk, &QPushButton::clicked, this, &SubdividedClassesDialog::confirm);
    onAction(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString SubdividedClassesDialog::secclass() const
{
    QString text;
    for (const QCheckBox *box : classBoxes)
        if (box->isChecked())
            text += QLatin1Char('*') + box->text().section(QLatin1Char(' '), 0, 0);
    return text;
}

void SubdividedClassesDialog::confirm()
{
    IniChanges changes;
    changes.setString(kHoldingsClassSection, kSecclass, secclass());
    // When neither level is chosen, the changes carry no level entry.
    if (RadioLevel2->isChecked())
        changes.setString(kHoldingsClassSection, kLevel, QStringLiteral("2"));
    else if (RadioLevel3->isChecked())
        changes.setString(kHoldingsClassSection, kLevel, QStringLiteral("3"));
    // The settings are saved before accept(), so the caller sees Accepted only after saveSettings
    // has returned.
    saveSettings(this, m_state.settingsFile(), changes);
    accept();
}

ClassCopiesDialog::ClassCopiesDialog(const QString &sjhrk, QSqlDatabase db, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FormTSGTSTJ1"));
    setWindowTitle(QStringLiteral("财产登记号"));
    m_model = new QSqlQueryModel(this);
    // JCYES is returned as text: 1 becomes " 已借" with a leading blank, and anything else becomes
    // "未借出". The copies are ordered by XH.
    m_model->setQuery(execScrollableSql(db,
        QStringLiteral("SELECT TXMBH, XH, CASE WHEN JCYES = 1 THEN ' 已借' ELSE '未借出' END "
                       "AS JCYES, ZXNO, ZXDATE, ZXREASON, CFD FROM TSG_TXM WHERE SJHRK = ? "
                       "ORDER BY XH"),
        { sjhrk }));
    const GridDictionary dict = GridDictionary::load(db, QStringLiteral("TSG_TXM"));
    const QSqlRecord record = m_model->record();
    // The alias keeps the field name JCYES, so the dictionary can still find its caption.
    for (int i = 0; i < record.count(); ++i)
        m_model->setHeaderData(i, Qt::Horizontal, dict.captionOf(record.fieldName(i)));
    auto *tabs = new QTabWidget(this);
    DBGrid1 = readOnlyGrid(tabs, {}, QAbstractItemView::ExtendedSelection);
    DBGrid1->setModel(m_model);
    DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    tabs->addTab(DBGrid1, QStringLiteral("财产登记号明细"));
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    onAction(back, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(back);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addLayout(buttons);
    resize(640, 360);
}

} // namespace lectora
