#include "reports/CsvFile.h"

#include "platform/AnsiCodec.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace qv {

bool CsvFile::open() {
    if (m_file.open(QIODevice::WriteOnly)) return true;
    m_error = m_file.errorString();
    return false;
}

bool CsvFile::writeLine(const QString& line) {
    QByteArray bytes = ansi::fromUnicode(line);
    bytes.append("\r\n", 2);
    if (m_file.write(bytes) == bytes.size()) return true;
    m_error = m_file.errorString();
    return false;
}

bool CsvFile::commit() {
    // On the disk before the name moves over: a crash then leaves the old
    // file or the whole new one.
    if (!m_file.flush()) {
        m_error = m_file.errorString();
        m_file.cancelWriting();
        return false;
    }
    if (::fsync(m_file.handle()) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        m_file.cancelWriting();
        return false;
    }
    if (m_file.commit()) return true;
    m_error = m_file.errorString();
    return false;
}

QString CsvFile::errorString() const {
    return m_error;
}

} // namespace qv
