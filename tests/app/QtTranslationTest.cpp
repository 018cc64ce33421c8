// Qt's own texts (standard buttons, context menus) come in Chinese from the Qt the program runs on.
#include "app/QtTranslation.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

TEST(QtTranslation, ComesFromQtsTranslationsFolder)
{
    QTranslator translator;
    ASSERT_TRUE(LoadQtTranslation(translator));
    EXPECT_EQ(translator.language(), QStringLiteral("zh_CN"));
    EXPECT_EQ(translator.translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
}
