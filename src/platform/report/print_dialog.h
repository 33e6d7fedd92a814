#pragma once

// The one way a printed page reaches a printer: the print dialog (which offers a PDF file
// when no printer is installed), then the pages.

#include "platform/report/document.h"

class QWidget;

namespace lectora {

// Asks for a printer (a PDF file when none is installed) and prints every page of
// `document` there, `copies` times. False when the operator cancelled or printing could
// not start; the failure is told to the operator.
bool printReport(QWidget *parent, const report::Document &document, int copies = 1);

} // namespace lectora
