// The device's end of a pseudo-terminal, with the optional link the recorder opens as COM<n>.
#include "PtyDevice.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {

// Appends the text for the current errno, so it must be called straight after the failing call,
// before anything else can change errno; for example "cannot open a pseudo-terminal: " followed by
// the system's message.
std::string systemError(const std::string &what)
{
    return what + ": " + std::strerror(errno);
}

} // namespace

PtyDevice::~PtyDevice()
{
    close();
}

PtyDevice::PtyDevice(PtyDevice &&other) noexcept
{
    *this = std::move(other);
}

PtyDevice &PtyDevice::operator=(PtyDevice &&other) noexcept
{
    // Without this check a self-move would close() the very descriptors it is about to take over.
    if (this != &other) {
        close();
        m_master = std::exchange(other.m_master, -1);
        m_slave = std::exchange(other.m_slave, -1);
        m_slavePath = std::move(other.m_slavePath);
        m_link = std::move(other.m_link);
        // The moved-from object is left with no path and no link, so its own close() or destructor
        // cannot remove the link this object now owns.
        other.m_slavePath.clear();
        other.m_link.clear();
    }
    return *this;
}

bool PtyDevice::open(std::string &error)
{
    char name[256] = {};
    termios raw{};
    // The raw settings at 19200 baud in both directions are passed to openpty(), so the slave
    // starts out raw before anyone opens it.
    cfmakeraw(&raw);
    cfsetispeed(&raw, B19200);
    cfsetospeed(&raw, B19200);
    if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        error = systemError("cannot open a pseudo-terminal");
        return false;
    }
    // openpty() wrote the slave's path into name, which m_slavePath keeps for makeLink() and
    // close().
    m_slavePath = name;
    const int flags = fcntl(m_master, F_GETFL);
    // When a call fails, the descriptors stay in m_master and m_slave, so close() or the
    // destructor still releases them.
    if (flags < 0 || fcntl(m_master, F_SETFL, flags | O_NONBLOCK) != 0
        || fcntl(m_master, F_SETFD, FD_CLOEXEC) != 0 || fcntl(m_slave, F_SETFD, FD_CLOEXEC) != 0) {
        error = systemError("cannot set up the pseudo-terminal");
        return false;
    }
    return true;
}

bool PtyDevice::makeLink(const std::string &path, std::string &error)
{
    struct stat info{};
    // lstat() looks at the path itself, not at what a link points to. A missing path (lstat fails)
    // and an existing link both go on.
    if (::lstat(path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
        error = path + " exists and is not a symbolic link; not replacing it";
        return false;
    }
    // Through a temporary name and rename(), so the link is replaced in one step.
    const std::string temporary = path + ".bench-device." + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    // symlink() fails on a name that exists, so a stale temporary from an earlier run with the
    // same pid is unlinked first.
    if (::symlink(m_slavePath.c_str(), temporary.c_str()) != 0) {
        error = systemError("cannot make the link " + path);
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = systemError("cannot make the link " + path);
        ::unlink(temporary.c_str());
        return false;
    }
    // The link is recorded only once rename() has succeeded, so close() never removes a path this
    // object did not put there.
    m_link = path;
    return true;
}

int PtyDevice::queued() const
{
    int n = 0;
    // With no slave descriptor, or when the ioctl fails, the count is 0.
    if (m_slave < 0 || ::ioctl(m_slave, TIOCINQ, &n) != 0)
        return 0;
    return n;
}

void PtyDevice::dropQueued()
{
    if (m_slave >= 0)
        ::tcflush(m_slave, TCIFLUSH);
}

void PtyDevice::hangUp()
{
    if (m_master >= 0)
        ::close(m_master);
    // Setting -1 makes hangUp() safe to call again, which close() does after run() has already
    // hung up.
    m_master = -1;
}

void PtyDevice::close()
{
    hangUp();
    if (m_slave >= 0)
        ::close(m_slave);
    m_slave = -1;
    if (!m_link.empty()) {
        // Another device may have taken the name over since; leave its link alone.
        char target[4096];
        // readlink() does not add a terminating null, so the target is compared using its returned
        // length n; a failure (n < 0) leaves the path in place.
        const ssize_t n = ::readlink(m_link.c_str(), target, sizeof target - 1);
        if (n >= 0 && std::string(target, size_t(n)) == m_slavePath)
            ::unlink(m_link.c_str());
        // Forgotten whether or not it was removed, so a second close() leaves the path alone.
        m_link.clear();
    }
}
