#include "app/FileAccess.h"

#include <QFile>
#include <QSaveFile>

namespace vo::app {

namespace {

[[noreturn]] void Fail(const QString& Message) {
    throw FileError(Message.toStdString());
}

void WriteBytes(const QString& Path, const char* Bytes, qint64 Size) {
    QSaveFile File(Path);
    if (!File.open(QIODevice::WriteOnly))
        Fail(QStringLiteral("Unable to create file \"%1\": %2").arg(Path, File.errorString()));
    if (File.write(Bytes, Size) != Size) {
        File.cancelWriting();
        Fail(QStringLiteral("Stream write error"));
    }
    if (!File.commit())
        Fail(QStringLiteral("Stream write error"));
}

} // namespace

VOByteArray ReadWholeFile(const QString& Path) {
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("Unable to open file \"%1\": %2").arg(Path, File.errorString()));
    const qint64 Size = File.size();
    VOByteArray Data(static_cast<std::size_t>(Size));
    if (Size > 0 && File.read(reinterpret_cast<char*>(Data.data()), Size) != Size)
        Fail(QStringLiteral("Stream read error"));
    return Data;
}

void WriteWholeFile(const QString& Path, const VOByteArray& Bytes) {
    WriteBytes(Path, reinterpret_cast<const char*>(Bytes.data()),
               static_cast<qint64>(Bytes.size()));
}

void WriteTextFile(const QString& Path, const Listing& Lines) {
    std::string Text;
    for (const std::string& Line : Lines) {
        Text += Line;
        Text += '\n';
    }
    WriteBytes(Path, Text.data(), static_cast<qint64>(Text.size()));
}

} // namespace vo::app
