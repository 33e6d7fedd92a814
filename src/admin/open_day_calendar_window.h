#pragma once

#include "shell/feature_window.h"

#include <QDate>
#include <QSqlDatabase>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace lectora {

// "图书馆开放日志": one month as a week grid; "确认" opens or closes the selected days.
class OpenDayCalendarWindow : public FeatureWindow
{
    Q_OBJECT
public:
    OpenDayCalendarWindow(QSqlDatabase db, const QDate &today, QWidget *parent = nullptr);

    QLabel *Panelsysdate = nullptr;
    QLineEdit *EditYear = nullptr;
    QToolButton *UpDownYearUp = nullptr;
    QToolButton *UpDownYearDown = nullptr;
    QComboBox *ComboBoxMonth = nullptr;
    QTableWidget *StringGridCalendar = nullptr;
    QPushButton *BitBtnOk = nullptr;
    QPushButton *BitBtnClose = nullptr;

    int shownYear() const { return m_year; }
    int shownMonth() const { return m_month; }
    // Shows a month of a year (the year edit and month list follow).
    void showMonth(int year, int month);
    // The grid cell of a day of the shown month (row, column), row 0 being the header.
    QPair<int, int> cellOfDay(int day) const;
    // Toggles the days of the selected cells and shows the month again.
    void confirm();

private:
    void buildYearMonthBar();
    void buildCalendarGrid();
    void buildButtons();
    void wireCommands();
    void fillGrid(const QStringList &cells);
    void yearEdited(const QString &text);
    void stepYear(int delta);

    QSqlDatabase m_db;
    QDate m_today;
    int m_year = 0;
    int m_month = 0;
    bool m_updating = false;
};

} // namespace lectora
