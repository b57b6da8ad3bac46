// The configuration record and its file "Cfg".
#include "config/ConfigData.h"

#include <QFile>
#include <QSaveFile>

#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

TConfigData ConfigData;

int32_t TConfigData::Port(char *dest) const
{
    int32_t n = 0;
    while (n < kPortMaxLength && m_image[oPort + n] != 0) {
        dest[n] = static_cast<char>(m_image[oPort + n]);
        ++n;
    }
    dest[n] = '\0';
    return n;
}

void TConfigData::SetPort(const char *text)
{
    int32_t n = 0;
    while (n < kPortMaxLength && text[n] != '\0') {
        m_image[oPort + n] = static_cast<uint8_t>(text[n]);
        ++n;
    }
    m_image[oPort + n] = 0;
}

// A channel group is minimum, maximum and decimals at consecutive int32 offsets, 12 bytes a
// channel; the multipliers stand together, 8 bytes a channel.
TChannelConfig TConfigData::Channel(int index) const
{
    if (index < 0 || index >= kChannelGroups)
        return TChannelConfig{};
    const int group = oVMin + 12 * index;
    return TChannelConfig{int32At(group), int32At(group + 4), int32At(group + 8), doubleAt(oVMult + 8 * index)};
}

void TConfigData::SetChannel(int index, const TChannelConfig &g)
{
    if (index < 0 || index >= kChannelGroups)
        return;
    setGroup(oVMin + 12 * index, oVMult + 8 * index, g.Min, g.Max, g.Mult, g.Dec);
}

void TConfigData::SetLine(int32_t speed, int32_t parity, int32_t dataBits, int32_t stopBits)
{
    setInt32(oSpeed, speed);
    setInt32(oParity, parity);
    setInt32(oDataBits, dataBits);
    setInt32(oStopBits, stopBits);
}

void TConfigData::SetPolling(int32_t polling) { setInt32(oPolling, polling); }
void TConfigData::SetSimulation(uint8_t on) { m_image[oSimulation] = on; }
void TConfigData::SetSinglePackets(uint8_t on) { m_image[oSinglePackets] = on; }

void TConfigData::SetV(int32_t min, int32_t max, double mult, int32_t dec) { setGroup(oVMin, oVMult, min, max, mult, dec); }
void TConfigData::SetA(int32_t min, int32_t max, double mult, int32_t dec) { setGroup(oAMin, oAMult, min, max, mult, dec); }
void TConfigData::SetR(int32_t min, int32_t max, double mult, int32_t dec) { setGroup(oRMin, oRMult, min, max, mult, dec); }
void TConfigData::SetC(int32_t min, int32_t max, double mult, int32_t dec) { setGroup(oCMin, oCMult, min, max, mult, dec); }

// A channel group is minimum, maximum and decimals at consecutive int32 offsets.
void TConfigData::setGroup(int minOffset, int multOffset, int32_t min, int32_t max, double mult, int32_t dec)
{
    setInt32(minOffset, min);
    setInt32(minOffset + 4, max);
    setInt32(minOffset + 8, dec);
    setDouble(multOffset, mult);
}

// The image is little-endian whatever the host: assemble the bytes explicitly.
int32_t TConfigData::int32At(int offset) const
{
    uint32_t u = 0;
    for (int i = 3; i >= 0; --i)
        u = (u << 8) | m_image[offset + i];
    return static_cast<int32_t>(u);
}

void TConfigData::setInt32(int offset, int32_t value)
{
    auto u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i, u >>= 8)
        m_image[offset + i] = static_cast<uint8_t>(u & 0xFFu);
}

double TConfigData::doubleAt(int offset) const
{
    uint64_t u = 0;
    for (int i = 7; i >= 0; --i)
        u = (u << 8) | m_image[offset + i];
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

void TConfigData::setDouble(int offset, double value)
{
    uint64_t u;
    std::memcpy(&u, &value, sizeof u);
    for (int i = 0; i < 8; ++i, u >>= 8)
        m_image[offset + i] = static_cast<uint8_t>(u & 0xFFu);
}

#ifdef Q_OS_UNIX

void TConfigData::Load(const char *fileName)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int fd = ::open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    uint8_t buffer[kSize];
    ssize_t got = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        while (got < kSize) {
            const ssize_t n = ::read(fd, buffer + got, size_t(kSize - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
    }
    ::close(fd);
    if (got == kSize)   // a short or unreadable file is no record: keep the one we have
        std::memcpy(m_image, buffer, kSize);
}

bool TConfigData::Save(const char *fileName) const
{
    // The target of a link is what is written. Replacing a file that is not a plain file of the
    // user's own would change its owner, break its hard links or replace a device.
    struct stat st;
    const bool exists = ::stat(fileName, &st) == 0;
    const bool replaceable = !exists || (S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid());
    if (replaceable) {
        QSaveFile file(QString::fromLocal8Bit(fileName));
        // Unbuffered, so that a short write shows here: a buffered QSaveFile flushes at commit
        // and renames the temporary file over the old one even when that flush fell short.
        if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            // the new file keeps the old one's group, or the old one stays and is written over
            if (!exists || ::fchown(file.handle(), uid_t(-1), st.st_gid) == 0)
                return writeAndCommit(file);
            file.cancelWriting();
        }
        // no temporary file in a folder the user may not write: the file itself may still be
    }
    return exists && saveInPlace(fileName);
}

bool TConfigData::writeAndCommit(QSaveFile &file) const
{
    if (file.write(reinterpret_cast<const char *>(m_image), kSize) != kSize) {
        file.cancelWriting();
        return false;
    }
    // on disk before the rename, so that a power cut leaves the old record or the new one
    if (::fsync(file.handle()) != 0) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool TConfigData::saveInPlace(const char *fileName) const
{
    // O_NONBLOCK: a FIFO without a reader fails at once instead of holding the program
    const int fd = ::open(fileName, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok) {
        const char *bytes = reinterpret_cast<const char *>(m_image);
        ssize_t done = 0;
        while (ok && done < kSize) {
            const ssize_t n = ::write(fd, bytes + done, size_t(kSize - done));
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            done += ok ? n : 0;
        }
        if (ok && S_ISREG(st.st_mode))
            ok = ::ftruncate(fd, kSize) == 0 && ::fsync(fd) == 0;
    }
    return ::close(fd) == 0 && ok;
}

#else

void TConfigData::Load(const char *fileName)
{
    QFile file(QString::fromLocal8Bit(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return;
    uint8_t buffer[kSize];
    if (file.read(reinterpret_cast<char *>(buffer), kSize) != kSize)
        return;
    std::memcpy(m_image, buffer, kSize);
}

bool TConfigData::Save(const char *fileName) const
{
    QSaveFile file(QString::fromLocal8Bit(fileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(reinterpret_cast<const char *>(m_image), kSize) != kSize) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

#endif
