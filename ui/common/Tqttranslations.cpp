/*
 * Loads Qt's "qtbase" catalogue for Japanese (Japan) from Qt's translations path into a translator
 * parented to the application, then installs it. A failed load deletes the translator at once and
 * answers false, so nothing is left attached to the application.
 */
#include "ui/common/Tqttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool InstallQtTranslations(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    if (!translator->load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
