#pragma once

#include "circulation/recommendations.h"
#include "shell/feature_window.h"

class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QStatusBar;
class QTabWidget;
class QTableView;
class QToolButton;

namespace lectora {

// "读者推荐书目": titles readers suggest for purchase, with the date-range list print.
class TFormtsgdzyy : public FeatureWindow
{
    Q_OBJECT
public:
    explicit TFormtsgdzyy(QWidget *parent = nullptr);

    void addRecommendation();
    void editRecommendation();
    void deleteRecommendation();
    bool saveRecommendation();
    void cancelEdit();
    void queryRecommendations();
    void printRecommendations();
    void pickLanguage();

    QToolButton *SpeedButtonadd = nullptr;
    QToolButton *SpeedButtonedit = nullptr;
    QToolButton *SpeedButtondelet = nullptr;
    QToolButton *SpeedButtoncx = nullptr;
    QToolButton *SpeedButtonPrint = nullptr;
    QToolButton *SpeedButtonClose = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *Panel2 = nullptr;
    QLineEdit *EditTITLE = nullptr;
    QLineEdit *EditZRZ = nullptr;
    QLineEdit *EditCBZ = nullptr;
    QLineEdit *EditBBBC = nullptr;
    QLineEdit *EditCKJG = nullptr;
    QLineEdit *EditZPYZ = nullptr;
    QLineEdit *EditYYSJ = nullptr;
    QLineEdit *EditYYBZ = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QPushButton *Buttonyes = nullptr;
    QPushButton *Buttonno = nullptr;
    QTableView *DBGrid1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;

private:
    void reload(qint64 row = 0);
    void show(const Recommendation &r);
    Recommendation current() const;
    void setEditing(bool editing);

    QSqlQueryModel *m_model = nullptr;
    bool m_editing = false;
    Recommendation m_edited;
};

} // namespace lectora
