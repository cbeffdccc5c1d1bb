#include "reports/CsvFile.h"

#include "platform/AnsiCodec.h"
#include "platform/LocalFiles.h"

namespace qv {
namespace {

// Lines go to the file in pieces of about this size.
constexpr qsizetype kPieceSize = 1 << 16;

} // namespace

bool CsvFile::open() {
    if (m_file.open()) return true;
    m_error = m_file.errorString();
    return false;
}

bool CsvFile::failed(const QString& description) {
    m_error = description;
    m_pending.clear();
    m_failed = true;
    // The temporary file goes with this object; the old file stays as it was.
    m_file.cancel();
    return false;
}

bool CsvFile::writePending() {
    // Written past Qt's own buffer, which would forget why a write failed.
    if (const int e = writeFully(m_file.handle(), m_pending)) return failed(systemErrorText(e));
    m_pending.clear();
    return true;
}

bool CsvFile::writeLine(const QString& line) {
    if (m_failed) return false;
    m_pending += ansi::fromUnicode(line);
    m_pending.append("\r\n", 2);
    return m_pending.size() < kPieceSize || writePending();
}

bool CsvFile::commit() {
    if (m_failed || !writePending()) return false;
    // On the disk before the name moves over: a crash then leaves the old
    // file or the whole new one.
    if (m_file.commit()) return true;
    m_error = m_file.errorString();
    return false;
}

QString CsvFile::errorString() const {
    return m_error;
}

} // namespace qv
