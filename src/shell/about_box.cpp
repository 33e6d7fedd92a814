/*
 * Builds the about dialog: a fixed-size window with one tab whose sunken panel stacks the
 * program's name, version, purpose, licence and ownership lines from top to bottom. The maker and
 * years labels and the support group with its two links are made as public members but start
 * hidden, so a caller can show them later. The OK button closes the dialog by accepting it.
 */
#include "about_box.h"

#include "link_label.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lectora {

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("formtsgabout"));
    // The title follows whatever name QCoreApplication holds when the dialog is built.
    setWindowTitle(QStringLiteral("关于") + QCoreApplication::applicationName());
    // With a fixed size the layout cannot enlarge the window, so any line made visible later must
    // fit within 350 by 171 pixels.
    setFixedSize(350, 171);

    auto *tabs = new QTabWidget(this);
    auto *page = new QWidget;
    tabs->addTab(page, QStringLiteral("图书馆管理"));

    auto *bevel = new QFrame(page);
    bevel->setFrameShape(QFrame::StyledPanel);
    bevel->setFrameShadow(QFrame::Sunken);

    StaticText1 = new QLabel(QStringLiteral("图书馆管理系统"), bevel);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    QFont titleFont = StaticText1->font();
    // Scales the label's inherited point size, so 9 pt becomes 11.7 pt and the title follows the
    // system font.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setBold(true);
    StaticText1->setFont(titleFont);
    StaticText2 = new QLabel(QStringLiteral("Version:3.2 ") + kEditionWord, bevel);
    StaticText2->setObjectName(QStringLiteral("StaticText2"));

    LabelMaker = new QLabel(QStringLiteral("lectora 开发组"), bevel);
    LabelMaker->setVisible(false);
    auto *partner = new QLabel(QStringLiteral("为中小型图书馆的日常工作编写"), bevel);
    auto *registration = new QLabel(QStringLiteral("自由软件，依 GNU GPL 第 3 版发布"), bevel);
    auto *ownership = new QLabel(QStringLiteral("版权归 lectora 开发者所有"), bevel);
    LabelYears = new QLabel(QStringLiteral("2026"), bevel);
    LabelYears->setVisible(false);

    // Support contacts are kept for a later release and stay hidden.
    GroupBoxSupport = new QGroupBox(QStringLiteral("技术支持"), bevel);
    GroupBoxSupport->setVisible(false);
    ASLinkWeb = new TASLink(GroupBoxSupport);
    ASLinkWeb->setURLType(TASLink::utHttp);
    ASLinkWeb->setCaption(QStringLiteral("lectora.invalid"));
    ASLinkMail = new TASLink(GroupBoxSupport);
    ASLinkMail->setCaption(QStringLiteral("support@lectora.invalid"));

    auto *bevelLayout = new QVBoxLayout(bevel);
    bevelLayout->setContentsMargins(10, 4, 10, 4);
    bevelLayout->setSpacing(1);
    bevelLayout->addWidget(StaticText1);
    bevelLayout->addWidget(StaticText2);
    // Hidden widgets take no room in a layout, so the visible lines close up and a hidden one
    // reappears in its own slot once shown.
    bevelLayout->addWidget(LabelMaker);
    bevelLayout->addWidget(partner);
    bevelLayout->addWidget(registration);
    bevelLayout->addWidget(ownership);
    bevelLayout->addWidget(LabelYears);
    bevelLayout->addWidget(GroupBoxSupport);
    bevelLayout->addStretch(1);

    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(4, 4, 4, 4);
    pageLayout->addWidget(bevel);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    // Stretch 1 gives the tabs all spare height, while the button row keeps its natural height.
    layout->addWidget(tabs, 1);
    layout->addWidget(buttons);
}

} // namespace lectora
