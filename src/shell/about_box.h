#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;

namespace lectora {

class TASLink;

// The about box: the program's name, version and ownership lines.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);

    QLabel *StaticText1 = nullptr;
    QLabel *StaticText2 = nullptr;
    QLabel *LabelMaker = nullptr;
    QLabel *LabelYears = nullptr;
    QGroupBox *GroupBoxSupport = nullptr;
    TASLink *ASLinkWeb = nullptr;
    TASLink *ASLinkMail = nullptr;
};

// The edition word shown after the version.
inline const QString kEditionWord = QStringLiteral("单机版");

} // namespace lectora
