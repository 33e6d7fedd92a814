/*
 * Declares the window for the TSG_DZYY suggestions: its edit frame and controller, the form's
 * edits, the language picker button, and the query, print and picker actions. The widgets are
 * public and are all built by the constructor. m_state is held by reference, so the AppState must
 * outlive the window.
 */
#pragma once

#include "circulation/recommendations.h"
#include "shell/edit_window_frame.h"
#include "shell/feature_window.h"

#include <QSqlDatabase>

class QLineEdit;
class QToolButton;

namespace lectora {

struct AppState;

// "读者推荐书目": titles readers suggest for purchase, with the date-range list print.
class RecommendationsWindow : public FeatureWindow
{
    Q_OBJECT
public:
    RecommendationsWindow(const AppState &state, QSqlDatabase db, QWidget *parent = nullptr);

    BrowseEditController *controller() const { return frame.controller; }
    bool isEditing() const { return frame.controller->isEditing(); }

    void queryRecommendations();
    void printRecommendations();
    void pickLanguage();

    EditWindowFrame frame;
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

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    const AppState &m_state;
    QSqlDatabase m_db;
};

} // namespace lectora
