#include "main_window.h"

#include "app_state.h"
#include "settings.h"

#include <QCoreApplication>
#include <QDate>
#include <QLabel>
#include <QMdiArea>
#include <QStatusBar>

namespace lectora {

QString statusDateText(const QDate &date)
{
    return QStringLiteral("%1 年 %2 月 %3 日").arg(date.year()).arg(date.month()).arg(date.day());
}

TFormtsgmain::TFormtsgmain(AppState &state, QWidget *parent)
    : QMainWindow(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("Formtsgmain"));
    setWindowTitle(QCoreApplication::applicationName());
    m_mdi = new QMdiArea(this);
    m_mdi->setBackground(QColor(0x3a, 0x6e, 0xa5));
    setCentralWidget(m_mdi);

    m_library = new QLabel(this);
    m_operator = new QLabel(this);
    m_date = new QLabel(this);
    statusBar()->addWidget(m_library, 2);
    statusBar()->addWidget(m_operator, 1);
    statusBar()->addWidget(m_date, 1);
    refreshStatusBar();
}

void TFormtsgmain::refreshStatusBar()
{
    m_library->setText(ReadPubIniString(m_state.PubDir, kSettingsFileName, QStringLiteral("tsgcs"),
                                        QStringLiteral("TSGMC")));
    m_operator->setText(m_state.OperatorCode + QLatin1Char(' ') + m_state.OperatorName);
    m_date->setText(statusDateText(m_state.WorkDate));
}

} // namespace lectora
