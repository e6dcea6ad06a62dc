#pragma once
// Qt's own texts (the file dialogs' labels and buttons, the text fields' context menus) in
// Japanese, as the rest of the user interface.
class QCoreApplication;

// Installs Qt's Japanese catalogue from Qt's translations folder on `app`. Answers false when the
// catalogue is not there (Qt then speaks English; nothing else changes).
bool InstallQtTranslations(QCoreApplication& app);
