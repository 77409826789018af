/*
 * Accepts packed bytes only when a valid header is followed by one zlib stream that inflates to
 * the expected bytes. The cheap tests come first: size and magic, then the two declared lengths,
 * and only then is anything inflated. Whichever magic matched sets the byte order for both
 * lengths. The first test that fails ends the check with its own message in *error.
 */
#include "packed_check.h"

#include "shown_text.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace zelmor {

namespace {

constexpr qsizetype kHeaderSize = kPackedHeaderSize;
constexpr qint64 kChunkSize = 64 * 1024;
constexpr char kMagicLittle[8] = {0x00, 0x10, 0x01, 'W', 'E', 'S', 'Y', 'S'};
constexpr char kMagicBig[8] = {0x00, 0x01, 0x01, 'W', 'E', 'S', 'Y', 'S'};

quint32 readU32(const char *p, bool little)
{
    // Through quint8 first: where char is signed, a byte of 0x80 would otherwise widen to
    // 0xFFFFFF80 and spoil the higher bytes.
    const auto byte = [p](int i) { return quint32(static_cast<quint8>(p[i])); };
    // The bytes 00 01 00 00 read as 256 when little, as 65536 when big.
    return little ? byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24
                  : byte(3) | byte(2) << 8 | byte(1) << 16 | byte(0) << 24;
}

// Owns zlib's state, so that the early returns in checkPackedResult release it too.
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
    // Zeroed before inflateInit: null allocator fields select zlib's own, and avail_in of 0 makes
    // the first pass load input.
    z_stream m_stream{};
    bool m_ok = false;
};

} // namespace

QString packedHeaderProblem(const QByteArray &bytes)
{
    // Must precede the magic test, which reads 8 bytes.
    if (bytes.size() < kHeaderSize)
        return QStringLiteral("is %1 long, too short for a packed game file")
            .arg(counted(bytes.size(), QStringLiteral("byte")));
    if (std::memcmp(bytes.constData(), kMagicLittle, 8) != 0 &&
        std::memcmp(bytes.constData(), kMagicBig, 8) != 0)
        return QStringLiteral("does not start like a packed game file");
    return QString();
}

bool checkPackedResult(const QByteArray &packed, const QByteArray &expected, QString *error)
{
    *error = packedHeaderProblem(packed);
    if (!error->isEmpty())
        return false;
    const char *header = packed.constData();
    // packedHeaderProblem let only the two magics through, so not little means big.
    const bool little = std::memcmp(header, kMagicLittle, 8) == 0;
    const quint32 streamLength = readU32(header + 8, little);
    const quint32 rawLength = readU32(header + 12, little);
    if (rawLength != quint64(expected.size())) {
        *error = QStringLiteral("declares %1 unpacked bytes, but the working copy has %2")
                     .arg(rawLength)
                     .arg(expected.size());
        return false;
    }
    const qint64 streamBytes = packed.size() - kHeaderSize;
    if (streamBytes != qint64(streamLength)) {
        *error = QStringLiteral("holds %1 bytes of packed data, but its header declares %2")
                     .arg(streamBytes)
                     .arg(streamLength);
        return false;
    }

    Inflater inflater;
    if (!inflater.isValid()) {
        *error = QStringLiteral("could not be checked: out of memory");
        return false;
    }
    z_stream &zs = inflater.stream();
    // zlib counts in uInt; the input goes in pieces so that no length can wrap.
    const char *in = header + kHeaderSize;
    qint64 inLeft = streamBytes;
    QByteArray out(kChunkSize, Qt::Uninitialized);
    qint64 produced = 0;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        // Input left over when the output buffer filled up is used before more is loaded. 150000
        // bytes go in as 65536, 65536 and 18928.
        if (zs.avail_in == 0) {
            if (inLeft == 0) {
                *error = QStringLiteral("ends before its packed data is complete");
                return false;
            }
            const qint64 piece = std::min(inLeft, kChunkSize);
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in));
            zs.avail_in = uInt(piece);
            in += piece;
            inLeft -= piece;
        }
        zs.next_out = reinterpret_cast<Bytef *>(out.data());
        zs.avail_out = uInt(out.size());
        result = inflate(&zs, Z_NO_FLUSH);
        // Z_BUF_ERROR only says that this call made no progress; the next pass offers an empty
        // output buffer again.
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            *error = QStringLiteral("holds damaged packed data (%1)")
                         .arg(QString::fromLatin1(zs.msg ? zs.msg : "zlib error"));
            return false;
        }
        const qint64 got = out.size() - zs.avail_out;
        // The length test comes first and keeps memcmp inside expected: with 100000 bytes expected
        // and 65536 produced, a got of 34465 fails here.
        if (produced + got > expected.size() ||
            std::memcmp(out.constData(), expected.constData() + produced, size_t(got)) != 0) {
            *error = QStringLiteral("does not unpack to the working copy's bytes");
            return false;
        }
        produced += got;
    }
    // Data after the stream's end may sit in the current piece or in pieces not yet loaded.
    if (zs.avail_in > 0 || inLeft > 0) {
        *error = QStringLiteral("has bytes after the end of its packed data");
        return false;
    }
    // A stream that stops early matches in every comparison above, so only the total shows it.
    if (produced != expected.size()) {
        *error = QStringLiteral("unpacks to %1 bytes, but the working copy has %2")
                     .arg(produced)
                     .arg(expected.size());
        return false;
    }
    return true;
}

} // namespace zelmor
