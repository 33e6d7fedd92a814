#pragma once

// The page settings of the card and label print dialogs: top and left margins in
// millimetres, the paper list with a custom size, and the orientation, kept in the
// dialog's section under the list print dialogs' keys ("PAGENUMBER" being the top margin
// here and "ORIENTATION" the orientation).

#include "platform/report/paper_sizes.h"
#include "shell/print_page_settings.h"

#include <QGroupBox>
#include <QSizeF>
#include <QString>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace lectora {
class IniChanges;
class IniFile;
}

namespace lectora::printing {

// The list print settings with the top margin under "PAGENUMBER" (1 to 100 mm, as the
// rows per page are kept) and the orientation under "ORIENTATION".
struct LabelPageSettings
{
    PrintPageSettings page;
    int orientation = 0; // ORIENTATION: 0 portrait, 1 landscape

    static LabelPageSettings read(const IniFile &ini, const QString &section);
    // Adds the six keys to a save.
    void addTo(IniChanges &changes, const QString &section) const;

    int topMarginValue() const { return page.rowsPerPageValue(); }
    int leftMarginValue() const { return page.leftMarginValue(); }
    QSizeF customPaperMm() const { return page.customPaperMm(); }
    report::Orientation orientationValue() const;
    // Applies the paper choice, margins and orientation to `setup`.
    void apply(report::PageSetup &setup) const;
};

class PageSettingsBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit PageSettingsBox(QWidget *parent = nullptr);

    void showSettings(const LabelPageSettings &settings);
    LabelPageSettings settings() const;

    QSpinBox *MaskEditTop = nullptr; // 顶距
    QSpinBox *MaskEditLeft = nullptr; // 左边距
    QComboBox *ComboBoxPaper = nullptr; // 纸张
    QLineEdit *EditWidth = nullptr; // 宽度:
    QLineEdit *EditHeight = nullptr; // 高度:
    QRadioButton *RadioPortrait = nullptr; // 纵 向
    QRadioButton *RadioLandscape = nullptr; // 横 向

private:
    void paperChanged(int index);

    // The operator's own paper size, kept while another paper is chosen.
    QString m_customWidth;
    QString m_customHeight;
};

} // namespace lectora::printing
