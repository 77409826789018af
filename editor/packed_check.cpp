#include "packed_check.h"

#include <QFile>

#include <zlib.h>

#include <cstring>

namespace zelmor {

namespace {

constexpr qsizetype kHeaderSize = 16;
constexpr qint64 kChunkSize = 64 * 1024;
constexpr char kMagicLittle[8] = {0x00, 0x10, 0x01, 'W', 'E', 'S', 'Y', 'S'};
constexpr char kMagicBig[8] = {0x00, 0x01, 0x01, 'W', 'E', 'S', 'Y', 'S'};

quint32 readU32(const char *p, bool little)
{
    const auto byte = [p](int i) { return quint32(static_cast<quint8>(p[i])); };
    return little ? byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24
                  : byte(3) | byte(2) << 8 | byte(1) << 16 | byte(0) << 24;
}

class Inflater
{
public:
    Inflater() { m_ok = inflateInit(&m_stream) == Z_OK; }
    ~Inflater()
    {
        if (m_ok)
            inflateEnd(&m_stream);
    }
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    bool isValid() const { return m_ok; }
    z_stream &stream() { return m_stream; }

private:
    z_stream m_stream{};
    bool m_ok = false;
};

} // namespace

bool checkPackedResult(const QString &packedPath, const QByteArray &expected, QString *error)
{
    QFile file(packedPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot be read (%1)").arg(file.errorString());
        return false;
    }
    const QByteArray header = file.read(kHeaderSize);
    if (header.size() < kHeaderSize) {
        *error =
            QStringLiteral("is %1 bytes long, too short for a packed game file").arg(header.size());
        return false;
    }
    const bool little = std::memcmp(header.constData(), kMagicLittle, 8) == 0;
    if (!little && std::memcmp(header.constData(), kMagicBig, 8) != 0) {
        *error = QStringLiteral("does not start like a packed game file");
        return false;
    }
    const quint32 streamLength = readU32(header.constData() + 8, little);
    const quint32 rawLength = readU32(header.constData() + 12, little);
    if (rawLength != quint64(expected.size())) {
        *error = QStringLiteral("declares %1 unpacked bytes, but the working copy has %2")
                     .arg(rawLength)
                     .arg(expected.size());
        return false;
    }
    if (file.size() - kHeaderSize != qint64(streamLength)) {
        *error = QStringLiteral("holds %1 bytes of packed data, but its header declares %2")
                     .arg(file.size() - kHeaderSize)
                     .arg(streamLength);
        return false;
    }

    Inflater inflater;
    if (!inflater.isValid()) {
        *error = QStringLiteral("could not be checked: out of memory");
        return false;
    }
    z_stream &zs = inflater.stream();
    QByteArray in;
    QByteArray out(kChunkSize, Qt::Uninitialized);
    qint64 produced = 0;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        if (zs.avail_in == 0) {
            in = file.read(kChunkSize);
            if (in.isEmpty()) {
                *error = file.atEnd()
                             ? QStringLiteral("ends before its packed data is complete")
                             : QStringLiteral("cannot be read (%1)").arg(file.errorString());
                return false;
            }
            zs.next_in = reinterpret_cast<Bytef *>(in.data());
            zs.avail_in = uInt(in.size());
        }
        zs.next_out = reinterpret_cast<Bytef *>(out.data());
        zs.avail_out = uInt(out.size());
        result = inflate(&zs, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            *error = QStringLiteral("holds damaged packed data (%1)")
                         .arg(QString::fromLatin1(zs.msg ? zs.msg : "zlib error"));
            return false;
        }
        const qint64 got = out.size() - zs.avail_out;
        if (produced + got > expected.size() ||
            std::memcmp(out.constData(), expected.constData() + produced, size_t(got)) != 0) {
            *error = QStringLiteral("does not unpack to the working copy's bytes");
            return false;
        }
        produced += got;
    }
    if (zs.avail_in > 0 || !file.atEnd()) {
        *error = QStringLiteral("has bytes after the end of its packed data");
        return false;
    }
    if (produced != expected.size()) {
        *error = QStringLiteral("unpacks to %1 bytes, but the working copy has %2")
                     .arg(produced)
                     .arg(expected.size());
        return false;
    }
    return true;
}

} // namespace zelmor
