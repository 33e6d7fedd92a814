#pragma once

#include "initial_parameters.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace lectora {

struct AppState;
class ToolPanel;

// "初始化参数": the general parameters of the settings file. Saving writes them all and
// reloads the program-wide values, so every window uses them at once.
class InitialParametersDialog : public QDialog
{
    Q_OBJECT
public:
    explicit InitialParametersDialog(AppState &state, QWidget *parent = nullptr);

    QLineEdit *MaskEdittsgmc = nullptr;
    QLineEdit *MaskEdittxdz = nullptr;
    QLineEdit *MaskEditlxdh = nullptr;
    QLineEdit *MaskEdityzbm = nullptr;
    QComboBox *ComboBoxdkqcj = nullptr;
    QComboBox *ComboBoxdkqjk = nullptr;
    QComboBox *ComboBoxicklx = nullptr;
    QRadioButton *RadioButtonFLH = nullptr;
    QRadioButton *RadioButtondyzrz = nullptr;
    QRadioButton *RadioButtonxtlsh = nullptr;
    QSpinBox *MaskEdittstm = nullptr; // with its up-down
    QLineEdit *MaskEditfk = nullptr;
    QCheckBox *CheckBoxlog = nullptr;
    QRadioButton *RadioButtonjycq = nullptr;
    QRadioButton *RadioButtonjyfs = nullptr;
    QRadioButton *RadioPayNextLoan = nullptr; // "下次借阅"
    QRadioButton *RadioPayAtReturn = nullptr; // "还书付费"
    QSpinBox *MaskEditjsz = nullptr; // with its up-down
    QPushButton *Button1 = nullptr;
    QPushButton *BitBtnCancel = nullptr;
    QToolButton *SpeedButtonHelp = nullptr;
    QToolButton *SpeedButtonClose = nullptr;

    bool changed() const { return m_changed; }
    InitialParameters parameters() const;
    // Writes the parameters; false (and nothing written) when the library name is empty.
    // Throws OperatorError when the settings file cannot be written.
    bool save();
    void reject() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    // Builds the window in the order Tab visits it: the tool panel, the four groups, the
    // buttons; then lays them out and wires them.
    void build();
    void buildTools();
    QGroupBox *buildLibraryBox();
    QGroupBox *buildDevicesBox();
    QGroupBox *buildBooksBox();
    QGroupBox *buildCirculationBox();
    QHBoxLayout *buildButtons();
    void wire();
    void load(const InitialParameters &p);
    void watchChanges();

    AppState &m_state;
    ToolPanel *m_tools = nullptr;
    bool m_changed = false;
    bool m_saved = false;
};

} // namespace lectora
