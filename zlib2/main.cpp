#include "container.h"
#include "files.h"
#include "parallel_deflate.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kUsage[] = "usage: zlib2.dll NAME [-d]  (compresses NAME into NAME.zlib; with -d "
                      "decompresses NAME into NAME.unzlib)\n";

void compressFile(const std::string &name)
{
    zlib2::InputFile input(name);
    zlib2::checkRawLength(input.size());
    zlib2::OutputFile output(name + ".zlib");
    // The header holds the stream's length, known only at the end: its place is kept now and
    // filled in last.
    const std::uint8_t placeholder[zlib2::kHeaderSize] = {};
    output.write(placeholder, sizeof placeholder);
    zlib2::SizedInput source(
        [&](std::uint8_t *data, std::size_t size) { return input.read(data, size); }, input.size());
    const std::uint64_t streamLength = zlib2::encodeStream(
        source, [&](const std::uint8_t *data, std::size_t size) { output.write(data, size); },
        std::thread::hardware_concurrency());
    // Both fit: the raw length is at most 1 GiB, and deflate adds only a few bytes per 16 KiB.
    const std::vector<std::uint8_t> header =
        zlib2::makeHeader(std::uint32_t(streamLength), std::uint32_t(input.size()));
    output.writeAt(0, header.data(), header.size());
    output.commit();
}

void decompressFile(const std::string &name)
{
    zlib2::InputFile input(name);
    std::uint8_t head[zlib2::kHeaderSize];
    const std::size_t headSize = input.read(head, sizeof head);
    const zlib2::Header header = zlib2::parseHeader(head, headSize);
    zlib2::OutputFile output(name + ".unzlib");
    zlib2::decodeStream(
        header, std::max<std::uint64_t>(input.size(), headSize) - headSize,
        [&](std::uint8_t *data, std::size_t size) { return input.read(data, size); },
        [&](const std::uint8_t *data, std::size_t size) { output.write(data, size); });
    output.commit();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 && !(argc == 3 && std::strcmp(argv[2], "-d") == 0)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string name = argv[1];
    try {
        if (argc == 3)
            decompressFile(name);
        else
            compressFile(name);
        return 0;
    } catch (const zlib2::ContainerError &error) {
        std::fprintf(stderr, "zlib2.dll: %s %s\n", zlib2::quoted(name).c_str(), error.what());
    } catch (const zlib2::FileError &error) {
        std::fprintf(stderr, "zlib2.dll: %s\n", error.what());
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr,
                     "zlib2.dll: not enough memory to process %s; close other programs "
                     "and try again\n",
                     zlib2::quoted(name).c_str());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "zlib2.dll: %s failed unexpectedly (%s); please report this\n",
                     zlib2::quoted(name).c_str(), error.what());
    }
    return 1;
}
