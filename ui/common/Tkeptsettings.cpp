/*
 * Keeps boolean settings either in an INI file through QSettings or, when no file was given, in a
 * map. Each getter and setter picks its store by whether settings_ exists.
 */
#include "ui/common/Tkeptsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

TKeptSettings::TKeptSettings(const std::string& file) {
    if (!file.empty()) settings_ = std::make_unique<QSettings>(QFile::decodeName(file.c_str()), QSettings::IniFormat);
}

TKeptSettings::~TKeptSettings() = default;

bool TKeptSettings::Bool(const char* key, bool fallback) const {
    if (!settings_) {
        const auto kept = memory_.find(key);
        return kept == memory_.end() ? fallback : kept->second;
    }
    return settings_->value(QString::fromLatin1(key), fallback).toBool();
}

void TKeptSettings::SetBool(const char* key, bool value) {
    if (!settings_) {
        memory_[key] = value;
        return;
    }
    // The file's folder is created before writing, so sync has somewhere to put a first-time file.
    QDir().mkpath(QFileInfo(settings_->fileName()).absolutePath());
    settings_->setValue(QString::fromLatin1(key), value);
    // sync() writes each change at once rather than waiting for the object to be destroyed.
    settings_->sync();
}

std::string TKeptSettings::UserFile() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QFile::encodeName(folder + QStringLiteral("/Quintavard/quintavard.conf")).toStdString();
}
