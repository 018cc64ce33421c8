/*
 * Asks Qt for the folder at run time; false means nothing was loaded.
 */
#include "app/QtTranslation.h"

#include <QLibraryInfo>
#include <QTranslator>

bool LoadQtTranslation(QTranslator &translator)
{
    return translator.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}
