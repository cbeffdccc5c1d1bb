#include "emulator/PtyAdapterEmulator.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace qv {
namespace {

int baudOf(speed_t s) {
    switch (s) {
    case B1200:
        return 1200;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    default:
        return 0;
    }
}

// The emulators whose threads run, found by their terminal's device number.
std::mutex g_linesLock;
std::vector<PtyAdapterEmulator*> g_lines;

} // namespace

struct PtyLineSettings {
    // Runs `change` on the settings of `fd`; when `fd` is one of our
    // terminals, what was written to it before goes first.
    template <typename Change> static int apply(int fd, Change change) {
        struct stat st {};
        std::unique_lock lines(g_linesLock);
        if (!g_lines.empty() && ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode)) {
            for (PtyAdapterEmulator* e : g_lines) {
                if (e->m_terminal != st.st_rdev) continue;
                std::lock_guard in(e->m_inputLock);
                e->takeWritten(e->m_taken);
                return change();
            }
        }
        lines.unlock();
        return change();
    }
};

PtyAdapterEmulator::PtyAdapterEmulator(EmulatedMaster& wire) : m_wire(wire) {
    m_ptm = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_ptm < 0) return;
    char name[128] = {};
    if (::grantpt(m_ptm) != 0 || ::unlockpt(m_ptm) != 0 || ::ptsname_r(m_ptm, name, sizeof name) != 0) {
        ::close(m_ptm);
        m_ptm = -1;
        return;
    }
    // Our reads never wait: a change of settings may have taken the bytes first.
    ::fcntl(m_ptm, F_SETFL, ::fcntl(m_ptm, F_GETFL) | O_NONBLOCK);
    m_keeper = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (struct stat st{}; m_keeper >= 0 && ::fstat(m_keeper, &st) == 0) m_terminal = st.st_rdev;
    if (m_keeper >= 0) {
        termios tio{};
        ::tcgetattr(m_keeper, &tio);
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, B9600);
        ::cfsetospeed(&tio, B9600);
        ::tcsetattr(m_keeper, TCSANOW, &tio);
    }
    // The program opens the adapter by a link to its terminal, as udev names
    // a USB-serial adapter (/dev/serial/by-id/...), and the link goes with
    // an unplug: the name stays missing. The terminal's own name does not:
    // the system gives its number to the next pseudo-terminal made, by any
    // program, at once. The link lives in the part of /dev anyone may write
    // to, since the program takes adapters under /dev only.
    char dir[] = "/dev/shm/qv-adapter-XXXXXX";
    if (::mkdtemp(dir)) {
        m_linkDir = dir;
        m_link = m_linkDir + "/adapter";
        if (::symlink(name, m_link.constData()) != 0) m_link.clear();
    }
    m_path = QString::fromLocal8Bit(m_link.isEmpty() ? QByteArray(name) : m_link);
}

PtyAdapterEmulator::~PtyAdapterEmulator() {
    stop();
    if (m_keeper >= 0) ::close(m_keeper);
    if (m_ptm >= 0) ::close(m_ptm);
    removeLink();
}

void PtyAdapterEmulator::removeLink() {
    if (!m_link.isEmpty()) ::unlink(m_link.constData());
    if (!m_linkDir.isEmpty()) ::rmdir(m_linkDir.constData());
    m_link.clear();
    m_linkDir.clear();
}

void PtyAdapterEmulator::start() {
    if (m_ptm < 0 || m_thread.joinable()) return;
    {
        std::lock_guard lines(g_linesLock);
        g_lines.push_back(this);
    }
    m_thread = std::thread([this] { run(); });
}

void PtyAdapterEmulator::stop() {
    {
        std::lock_guard lines(g_linesLock);
        std::erase(g_lines, this);
    }
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
}

void PtyAdapterEmulator::unplug() {
    stop();
    removeLink();
    if (m_keeper >= 0) ::close(m_keeper);
    if (m_ptm >= 0) ::close(m_ptm);
    m_keeper = m_ptm = -1;
}

PtyAdapterEmulator::Line PtyAdapterEmulator::lineSettings() const {
    Line line;
    termios tio{};
    if (::tcgetattr(m_ptm, &tio) != 0) return line;
    line.baud = baudOf(::cfgetospeed(&tio));
    line.spaceParity = (tio.c_cflag & PARENB) && (tio.c_cflag & CMSPAR) && !(tio.c_cflag & PARODD);
    return line;
}

void PtyAdapterEmulator::takeWritten(std::vector<Sent>& into) {
    std::array<std::uint8_t, 512> buf{};
    for (;;) {
        // A read that finds nothing waiting first waits for what the
        // program's writes have handed to the terminal.
        const ssize_t n = ::read(m_ptm, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        const Line line = lineSettings();
        for (ssize_t k = 0; k < n; ++k)
            into.push_back({buf[static_cast<std::size_t>(k)], line});
    }
}

void PtyAdapterEmulator::takeInput(std::vector<Sent>& into) {
    std::lock_guard in(m_inputLock);
    into.swap(m_taken);
    m_taken.clear();
    takeWritten(into);
}

bool PtyAdapterEmulator::inputWaiting() {
    std::lock_guard in(m_inputLock);
    pollfd more{m_ptm, POLLIN, 0};
    return !m_taken.empty() || (::poll(&more, 1, 0) > 0 && (more.revents & POLLIN));
}

void PtyAdapterEmulator::wireAt(std::int64_t ns) {
    m_wire.bus().idleUntil((ns + 999) / 1000);
}

void PtyAdapterEmulator::send(const std::vector<std::uint8_t>& out) {
    const std::size_t piece = m_pieces > 0 ? static_cast<std::size_t>(m_pieces.load()) : out.size();
    std::size_t done = 0;
    while (done < out.size()) {
        if (done > 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
        const std::size_t n = std::min(piece, out.size() - done);
        const ssize_t w = ::write(m_ptm, out.data() + done, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<std::size_t>(w);
    }
    m_sent += static_cast<std::int64_t>(done);
}

void PtyAdapterEmulator::run() {
    std::vector<Sent> in;
    std::vector<std::uint8_t> out;
    while (!m_stop) {
        // Bytes taken by a change of settings wake nobody: the timeout finds them.
        pollfd p{m_ptm, POLLIN, 0};
        ::poll(&p, 1, 10);
        takeInput(in);
        if (in.empty()) continue;
        out.clear();
        {
            EmulatedMaster::Exchange turn(m_wire);
            // Bytes that were already waiting as the last turn ended were
            // sent with the ones before them, and follow them on the line.
            const std::int64_t written = m_continued ? m_lineFreeNs : m_wire.bus().timeUs() * 1000;
            for (Sent& sent : in) {
                const std::int64_t charNs = characterNs(sent.line.baud);
                ++m_received;
                m_lineNs += charNs;
                sent.line.arrivalNs = std::max(written, m_lineFreeNs) + charNs;
                m_lineFreeNs = sent.line.arrivalNs;
                byteIn(sent.byte, sent.line, out);
            }
            // The program has the replies no sooner than the line brings
            // them, and sends what depends on them no sooner either.
            m_continued = inputWaiting();
            wireAt(m_continued ? m_lineFreeNs : std::max(m_lineFreeNs, m_repliedNs));
        }
        if (m_silent || out.empty()) continue;
        if (const std::uint8_t mask = m_garbleMask.exchange(0)) out.front() ^= mask;
        if (const int extra = m_extra.exchange(0); extra > 0)
            out.insert(out.end(), static_cast<std::size_t>(extra), out.back());
        ++m_turns;
        if (const int ms = m_latencyMs; ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        send(out);
    }
}

} // namespace qv

// The program's end of the line sets its rate through here (see the class).
extern "C" int tcsetattr(int fd, int action, const struct termios* settings) noexcept {
    using Real = int (*)(int, int, const struct termios*);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "tcsetattr"));
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return qv::PtyLineSettings::apply(fd, [&] { return real(fd, action, settings); });
}
