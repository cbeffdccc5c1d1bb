#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace qv::test {

// A runtime folder of its own for one test (XDG_RUNTIME_DIR, where the
// single-instance lock lives), its owner's alone as the system makes one, so
// the test's instances meet no lock of another run. XDG_RUNTIME_DIR is put
// back when the object goes.
class TempRuntimeFolder {
public:
    TempRuntimeFolder() : m_hadRuntime(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        QFile::setPermissions(m_folder.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_folder.path()));
    }
    ~TempRuntimeFolder() {
        if (m_hadRuntime)
            qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    TempRuntimeFolder(const TempRuntimeFolder&) = delete;
    TempRuntimeFolder& operator=(const TempRuntimeFolder&) = delete;

    bool isValid() const { return m_folder.isValid(); }
    QString path() const { return m_folder.path(); }
    QString filePath(const QString& name) const { return m_folder.filePath(name); }

private:
    QTemporaryDir m_folder;
    bool m_hadRuntime;
    QByteArray m_oldRuntime;
};

} // namespace qv::test
