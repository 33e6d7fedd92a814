#pragma once

class QFileDialog;

namespace lectora {

// The program speaks Chinese also in Qt's own dialogs: the locale of its numbers and dates,
// Qt's Chinese translation, and the few texts of Qt's file dialogs that translation lacks
// ("Folder", "Drive" and "Unknown" in the type column). Called once, after the
// application object is made.
void installChineseQtTexts();

// Qt's own file dialog writes the modification dates and file sizes of its list in the
// system's locale, not the program's: on a machine set to English (or to "C") they come
// as "15 Dec 2026 14:03" and "3.96 KiB". This gives `dialog` a listing that writes them
// the program's way ("2026/12/15 14:03", "3.96 KB", "500 字节"). A desktop's native dialog
// is in the desktop's language and takes no listing of ours.
void makeFileListingChinese(QFileDialog &dialog);

} // namespace lectora
