#pragma once

#include <QString>

namespace qv {

// The lock that keeps a second instance of the program from running: an
// advisory lock (flock) on a file, held by this process's open file. The
// system lets it go with the process, however that ends (a crash, a kill, a
// forced end): a file left behind, whatever it holds, never keeps the next
// start out. The file is never written, truncated or removed, and nothing at
// its path that is not a regular file is opened (a FIFO there would block).
class SingleInstanceLock {
public:
    enum class Outcome {
        Held,           // this process holds it now
        HeldElsewhere,  // another running instance holds it
        NotRegularFile, // something else is at its path (FIFO, folder, link, ...)
        CannotLock,     // it can't be opened or locked (see reason())
    };

    SingleInstanceLock() = default;
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Takes the lock at `path` (made when missing), never waiting.
    Outcome acquire(const QString& path);
    bool held() const { return m_fd >= 0; }
    // The system's word for why the last acquire could not lock (CannotLock).
    QString reason() const { return m_reason; }
    // Lets it go (the destructor does too).
    void release();

private:
    int m_fd = -1;
    QString m_reason;
};

} // namespace qv
