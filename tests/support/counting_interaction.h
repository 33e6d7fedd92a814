#pragma once

#include "platform/interaction.h"

#include <QDialog>

namespace lectora::test {

// The program's own boxes and dialogs, shown for real (as the operator sees them), its
// refusals' beeps and the boxes and dialogs it raised counted. Installed while it lives.
struct CountingInteraction : WidgetInteraction
{
    int beeps = 0;
    int boxes = 0;
    CountingInteraction() { Interaction::install(this); }
    ~CountingInteraction() override { Interaction::install(nullptr); }
    CountingInteraction(const CountingInteraction &) = delete;
    CountingInteraction &operator=(const CountingInteraction &) = delete;
    void beep() override { ++beeps; }
    QMessageBox::StandardButton message(QWidget *parent, const QString &title, const QString &text,
        MessageIcon icon, QMessageBox::StandardButtons buttons,
        QMessageBox::StandardButton defaultButton) override
    {
        ++boxes;
        return WidgetInteraction::message(parent, title, text, icon, buttons, defaultButton);
    }
    int exec(QDialog &dialog) override
    {
        ++boxes;
        return WidgetInteraction::exec(dialog);
    }
};

} // namespace lectora::test
