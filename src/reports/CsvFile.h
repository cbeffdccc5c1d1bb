#pragma once

#include "platform/LocalFiles.h"

#include <QString>
#include <functional>
#include <memory>

namespace qv {

// Where an export writes its lines. Each line goes out in the ANSI code page
// (Windows-1250) with CR LF after it; an export never sees the bytes.
class CsvSink {
public:
    virtual ~CsvSink() = default;
    virtual bool open() = 0;
    virtual bool writeLine(const QString& line) = 0;
    // Everything written reaches the disk and takes the file's name; false
    // leaves the old file as it was.
    virtual bool commit() = 0;
    // The system's description of the last failure.
    virtual QString errorString() const = 0;
};

// A CSV file written whole: into a temporary file in the target folder,
// renamed over the old file only when every line was written and flushed. A
// symbolic link at the name is replaced by the file, never written through.
// Dropped without commit, or after a failed write, nothing of it stays. A
// failure is described as the system gives it ("No space left on device").
class CsvFile final : public CsvSink {
public:
    explicit CsvFile(const QString& path) : m_file(path) {}
    bool open() override;
    bool writeLine(const QString& line) override;
    bool commit() override;
    QString errorString() const override;

private:
    // Writes the lines gathered so far to the temporary file.
    bool writePending();
    bool failed(const QString& description);

    ReplacingFile m_file; // the temporary file and its rename
    QByteArray m_pending; // lines not written yet
    QString m_error;
    bool m_failed = false;
};

// Makes the sink for a file name: CsvFile in the program, a failing double in tests.
using CsvSinkFactory = std::function<std::unique_ptr<CsvSink>(const QString& path)>;
inline std::unique_ptr<CsvSink> csvFileFor(const QString& path) {
    return std::make_unique<CsvFile>(path);
}

} // namespace qv
