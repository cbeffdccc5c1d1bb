#pragma once

#include <QByteArray>
#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

namespace qv::test {

// A program folder and a per-user settings store of their own, for one test
// or benchmark run: QUORIVANTEL_HOME points at the folder, QSettings' user
// scope at the store, and the locale is pinned to fixed date and number forms
// whatever the machine's. All of it is put back when the object goes.
class TempProgramFolder {
public:
    TempProgramFolder() : m_hadHome(qEnvironmentVariableIsSet("QUORIVANTEL_HOME")) {
        m_oldHome = qgetenv("QUORIVANTEL_HOME");
        qputenv("QUORIVANTEL_HOME", m_folder.path().toUtf8());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.path());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    ~TempProgramFolder() {
        if (m_hadHome)
            qputenv("QUORIVANTEL_HOME", m_oldHome);
        else
            qunsetenv("QUORIVANTEL_HOME");
        QLocale::setDefault(m_oldLocale);
    }
    TempProgramFolder(const TempProgramFolder&) = delete;
    TempProgramFolder& operator=(const TempProgramFolder&) = delete;

    bool isValid() const { return m_folder.isValid() && m_config.isValid(); }
    QString path() const { return m_folder.path(); }
    QString filePath(const QString& name) const { return m_folder.filePath(name); }
    QString configPath() const { return m_config.path(); }

    // Writes a file into the folder; its path, or "" when it could not be written.
    QString write(const QString& name, const QByteArray& content) const {
        QFile f(filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) return {};
        return f.fileName();
    }

private:
    QTemporaryDir m_folder, m_config;
    bool m_hadHome;
    QByteArray m_oldHome;
    QLocale m_oldLocale;
};

} // namespace qv::test
