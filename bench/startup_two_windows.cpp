// The floor of the start's own order: a Qt program that shows the program's start-up
// picture, painted at once, and then a dialog with the login's title, banner, fields and
// buttons, and nothing else: no library, no settings, no database. startup_time.sh times
// it beside lectora and the hello-world, so the figures tell what the two windows cost
// apart from what the program does before its login can show.
#include "shell/splash_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    lectora::SplashWindow splash;
    splash.showAndPaint();

    QDialog login;
    login.setWindowTitle(QStringLiteral("图书馆管理系统登录"));
    auto *banner = new QLabel(QStringLiteral("图书馆管理信息系统"), &login);
    QFont bannerFont = banner->font();
    bannerFont.setPointSize(bannerFont.pointSize() + 6);
    bannerFont.setBold(true);
    banner->setFont(bannerFont);
    banner->setAlignment(Qt::AlignCenter);
    banner->setMargin(10);
    auto *operators = new QComboBox(&login);
    operators->setMinimumWidth(220);
    operators->addItem(QStringLiteral("SYS 系统管理员"));
    auto *password = new QLineEdit(&login);
    password->setEchoMode(QLineEdit::Password);
    auto *date = new QDateEdit(&login);
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date->setDate(QDate(2026, 12, 15));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户名："), operators);
    form->addRow(QStringLiteral("口  令："), password);
    form->addRow(QStringLiteral("日  期："), date);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(new QPushButton(QStringLiteral("确认"), &login));
    buttons->addWidget(new QPushButton(QStringLiteral("放弃"), &login));
    auto *layout = new QVBoxLayout(&login);
    layout->addWidget(banner);
    layout->addLayout(form);
    layout->addLayout(buttons);
    login.exec();
    return 0;
}
