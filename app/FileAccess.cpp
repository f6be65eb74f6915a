#include "app/FileAccess.h"

#include "common/ListingText.h"
#include "common/ReadLimit.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vo::app {

namespace {

[[noreturn]] void Fail(const QString& Message) {
    throw FileError(Message.toStdString());
}

[[noreturn]] void FailToOpen(const QString& Path, const QString& Reason) {
    Fail(QStringLiteral("Unable to open file \"%1\": %2").arg(Path, Reason));
}

QString SystemReason(int Error) {
    return QString::fromLocal8Bit(std::strerror(Error));
}

// Why a file of this type is not read; empty for a regular file.
QString NotRegularReason(mode_t Mode) {
    if (S_ISREG(Mode))
        return {};
    if (S_ISDIR(Mode))
        return QStringLiteral("it is a folder, not a file");
    if (S_ISFIFO(Mode))
        return QStringLiteral("it is a named pipe, not a regular file");
    if (S_ISSOCK(Mode))
        return QStringLiteral("it is a socket, not a regular file");
    if (S_ISCHR(Mode) || S_ISBLK(Mode))
        return QStringLiteral("it is a device, not a regular file");
    return QStringLiteral("it is not a regular file");
}

// Refuses what is not a regular file of at most Limit bytes.
void CheckReadable(const QString& Path, const struct stat& Info, std::uint64_t Limit) {
    const QString NotRegular = NotRegularReason(Info.st_mode);
    if (!NotRegular.isEmpty())
        FailToOpen(Path, NotRegular);
    const auto Size = static_cast<std::uint64_t>(Info.st_size);
    if (Size > Limit)
        FailToOpen(Path, QString::fromStdString(TooLargeReason(Size, Limit)));
}

class Descriptor {
  public:
    explicit Descriptor(int Opened) : Fd(Opened) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (Fd >= 0)
            ::close(Fd);
    }
    int Get() const { return Fd; }

  private:
    int Fd;
};

[[noreturn]] void FailToCreate(const QString& Path, const QString& Reason) {
    Fail(QStringLiteral("Unable to create file \"%1\": %2").arg(Path, Reason));
}

// How long a reader of a named pipe or a device may take no bytes before
// the write gives up.
constexpr int StalledReaderMs = 10000;

// Writes into a named pipe, a terminal or another device: there is no file
// to replace, and the bytes go to whatever reads them. Opened without
// waiting, so that a pipe nobody reads is refused instead of blocking.
void WriteIntoNode(const QString& Path, const char* Bytes, qint64 Size) {
    const QByteArray Native = QFile::encodeName(Path);
    const Descriptor Node(::open(Native.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (Node.Get() < 0)
        FailToCreate(Path, errno == ENXIO ? QStringLiteral("no program reads from the named pipe")
                                          : SystemReason(errno));
    qint64 Done = 0;
    while (Done < Size) {
        const ssize_t Put =
            ::write(Node.Get(), Bytes + Done, static_cast<std::size_t>(Size - Done));
        if (Put > 0) {
            Done += Put;
            continue;
        }
        if (Put < 0 && errno == EINTR)
            continue;
        if (Put < 0 && errno != EAGAIN)
            Fail(QStringLiteral("Stream write error on \"%1\": %2").arg(Path, SystemReason(errno)));
        pollfd Ready{Node.Get(), POLLOUT, 0};
        const int Polled = ::poll(&Ready, 1, StalledReaderMs);
        if (Polled == 0)
            Fail(QStringLiteral("Stream write error on \"%1\": what reads it took nothing for "
                                "%2 seconds")
                     .arg(Path)
                     .arg(StalledReaderMs / 1000));
        if (Polled < 0 && errno != EINTR)
            Fail(QStringLiteral("Stream write error on \"%1\": %2").arg(Path, SystemReason(errno)));
    }
}

void WriteBytes(const QString& Path, const char* Bytes, qint64 Size) {
    struct stat Info {};
    if (::stat(QFile::encodeName(Path).constData(), &Info) == 0) {
        if (S_ISDIR(Info.st_mode))
            FailToCreate(Path, QStringLiteral("it is a folder"));
        if (S_ISSOCK(Info.st_mode))
            FailToCreate(Path, QStringLiteral("it is a socket, which the window cannot write to"));
        if (!S_ISREG(Info.st_mode)) {
            WriteIntoNode(Path, Bytes, Size);
            return;
        }
    }
    QSaveFile File(Path);
    if (!File.open(QIODevice::WriteOnly))
        FailToCreate(Path, File.errorString());
    if (File.write(Bytes, Size) != Size) {
        File.cancelWriting();
        Fail(QStringLiteral("Stream write error"));
    }
    if (!File.commit())
        Fail(QStringLiteral("Stream write error"));
}

} // namespace

std::uint64_t ReadLimitInForce() {
    return ReadLimitFrom(std::getenv(std::string(ReadLimitVariable).c_str()));
}

VOByteArray ReadWholeFile(const QString& Path, std::uint64_t Limit) {
    const QByteArray Native = QFile::encodeName(Path);
    // Looked at before it is opened: opening a named pipe waits for a writer
    // and opening a device may act on it.
    struct stat Info {};
    if (::stat(Native.constData(), &Info) != 0)
        FailToOpen(Path, SystemReason(errno));
    CheckReadable(Path, Info, Limit);
    // Opened without waiting, and looked at again, in case the name now
    // stands for something else.
    const Descriptor File(::open(Native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (File.Get() < 0)
        FailToOpen(Path, SystemReason(errno));
    if (::fstat(File.Get(), &Info) != 0)
        FailToOpen(Path, SystemReason(errno));
    CheckReadable(Path, Info, Limit);

    VOByteArray Data(static_cast<std::size_t>(Info.st_size));
    std::size_t Done = 0;
    while (Done < Data.size()) {
        const ssize_t Got = ::read(File.Get(), Data.data() + Done, Data.size() - Done);
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got < 0)
            Fail(QStringLiteral("Stream read error on \"%1\": %2").arg(Path, SystemReason(errno)));
        if (Got == 0)
            Fail(QStringLiteral("Stream read error on \"%1\": the file ended after %2 of its %3 "
                                "bytes")
                     .arg(Path)
                     .arg(Done)
                     .arg(Data.size()));
        Done += static_cast<std::size_t>(Got);
    }
    return Data;
}

void WriteWholeFile(const QString& Path, const VOByteArray& Bytes) {
    WriteBytes(Path, reinterpret_cast<const char*>(Bytes.data()),
               static_cast<qint64>(Bytes.size()));
}

void WriteTextFile(const QString& Path, const Listing& Lines) {
    const std::string Text = WriteListingText(Lines);
    WriteBytes(Path, Text.data(), static_cast<qint64>(Text.size()));
}

} // namespace vo::app
