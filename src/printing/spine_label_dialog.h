#pragma once

#include "printing/spine_labels.h"
#include "shell/report_preview.h"

#include <QDialog>
#include <QSqlDatabase>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace lectora {
struct AppState;
}

namespace lectora::printing {

class PageSettingsBox;

// "打印设置" of spine labels: page and label settings, preview and print.
class SpineLabelPrintDialog : public QDialog
{
    Q_OBJECT
public:
    SpineLabelPrintDialog(const AppState &state, QSqlDatabase db, const BuiltStatement &selection,
        QWidget *parent = nullptr);

    PageSettingsBox *PageBox = nullptr;
    QSpinBox *SpinWidth = nullptr; // 宽度 (mm)
    QSpinBox *SpinHeight = nullptr; // 高度 (mm)
    QCheckBox *CheckBoxCopies = nullptr; // 复本数
    QLabel *LabelPerRow = nullptr; // in red: how many labels a row of the paper takes
    QLabel *LabelTextWarning = nullptr; // in red: the widest text a label cannot hold
    QPushButton *ButtonPreview = nullptr;
    QPushButton *ButtonPrint = nullptr;
    QPushButton *ButtonClose = nullptr;

    SpineLabelRequest request() const;
    PreviewHandle &preview() { return m_preview; }

    void previewLabels(); // 预览
    void printLabels(); // 打印
    void closeAndSave(); // 关闭

    // "每行可放 N 个书标" with the printable width, for the chosen paper and label width.
    QString perRowText() const;

private:
    bool build(report::Document *document);

    const AppState &m_state;
    QSqlDatabase m_db;
    BuiltStatement m_selection;
    SpineLabelWidestTexts m_widest; // of the selection's labels, read when the dialog opens
    PreviewHandle m_preview;
};

} // namespace lectora::printing
