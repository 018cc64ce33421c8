#pragma once

class QTranslator;

// Loads Qt's own Simplified Chinese texts (standard dialogs, context menus) from the translations
// folder of the Qt the program runs on. The program's own texts are written in Chinese.
bool LoadQtTranslation(QTranslator &translator);
