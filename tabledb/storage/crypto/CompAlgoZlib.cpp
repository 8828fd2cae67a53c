/*
 * Compresses blobs with zlib deflate behind a 4-byte length prefix and restores them with inflate,
 * reporting progress after every step of at most 64 KiB. Both directions wrap the zlib stream in
 * TZStream, so the end call also runs when Fail throws. EncodeStream falls back to the stored form
 * whenever deflate does not shrink the data, and DecodeStream picks the form by the sign of the
 * prefix.
 */
#include "crypto/CompAlgoZlib.h"

#include "NqError.h"

#include <limits>
#include <string>
#include <zlib.h>

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// Frees a zlib stream on every path out.
template <int (*End)(z_streamp)>
struct TZStream {
    z_stream Z{};
    bool Active = false;
    ~TZStream() {
        if (Active)
            End(&Z);
    }
};

void Fail(const char* what, int rc, const z_stream& z) {
    throw ENqDBError(std::string("zlib ") + what + " failed: " + (z.msg ? z.msg : zError(rc)));
}

} // namespace

// The result goes straight to deflateInit2, where 9 is zlib's strongest level and 0 stores without
// compressing.
int TCompAlgo_Zlib::ZlibLevel(std::uint8_t level) {
    switch (level) {
    case 0:
        return 9;
    case 1:
        return Z_DEFAULT_COMPRESSION;
    case 2:
    case 3:
        return 1;
    default:
        return 0;
    }
}

TBytes TCompAlgo_Zlib::EncodeStream(std::span<const std::uint8_t> source) {
    if (source.empty())
        return {};
    // The prefix is a signed 32-bit value and the stored form writes its negation, so sizes above
    // INT32_MAX cannot be expressed.
    if (source.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw ENqDBError("Blob of " + std::to_string(source.size()) + " bytes is too large to store");
    const auto length = static_cast<std::int32_t>(source.size());

    TZStream<deflateEnd> stream;
    int rc = deflateInit2(&stream.Z, ZlibLevel(FLevel), Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    if (rc != Z_OK)
        Fail("deflateInit", rc, stream.Z);
    stream.Active = true;

    // deflateBound sizes the output for the whole stream, so one output buffer is enough and only
    // the input is fed in pieces.
    TBytes out(4 + deflateBound(&stream.Z, static_cast<uLong>(source.size())));
    PutLE32(out.data(), static_cast<std::uint32_t>(length));
    stream.Z.next_in = const_cast<Bytef*>(source.data());
    stream.Z.next_out = out.data() + 4;
    stream.Z.avail_out = static_cast<uInt>(out.size() - 4);
    std::size_t fed = 0;
    do {
        const std::size_t n = std::min(kChunk, source.size() - fed);
        stream.Z.avail_in = static_cast<uInt>(n);
        fed += n;
        rc = deflate(&stream.Z, fed == source.size() ? Z_FINISH : Z_NO_FLUSH);
        if (rc == Z_STREAM_ERROR)
            Fail("deflate", rc, stream.Z);
        Report(OnEncodeProgress, fed, source.size());
    } while (rc != Z_STREAM_END);
    out.resize(4 + stream.Z.total_out);

    // Example: 100 bytes that deflate to 110 become the 4-byte prefix -100 followed by the 100
    // original bytes, 104 in all.
    if (out.size() - 4 >= source.size()) {
        out.assign(4, 0);
        PutLE32(out.data(), static_cast<std::uint32_t>(-length));
        out.insert(out.end(), source.begin(), source.end());
    }
    return out;
}

TBytes TCompAlgo_Zlib::DecodeStream(std::span<const std::uint8_t> source) {
    if (source.empty())
        return {};
    if (source.size() < 4)
        throw ENqDBError("Compressed blob of " + std::to_string(source.size()) + " bytes lacks its length");
    const std::int32_t length = GetLEInt32(source.data());
    if (length < 0) {
        // Stored form: the bytes follow as they are.
        return TBytes(source.begin() + 4, source.end());
    }

    TZStream<inflateEnd> stream;
    int rc = inflateInit2(&stream.Z, 15);
    if (rc != Z_OK)
        Fail("inflateInit", rc, stream.Z);
    stream.Active = true;

    // The output grows with what inflate really produces, so a forged length costs nothing.
    TBytes out;
    const auto want = static_cast<std::size_t>(length);
    stream.Z.next_in = const_cast<Bytef*>(source.data() + 4);
    stream.Z.avail_in = static_cast<uInt>(source.size() - 4);
    // Example: a prefix of 150000 grows the output by 65536, 65536 and 18928 bytes, each step
    // trimmed to what inflate wrote; a prefix of 0 skips the loop and yields an empty blob.
    while (out.size() < want) {
        const std::size_t have = out.size();
        out.resize(have + std::min(kChunk, want - have));
        stream.Z.next_out = out.data() + have;
        stream.Z.avail_out = static_cast<uInt>(out.size() - have);
        rc = inflate(&stream.Z, Z_NO_FLUSH);
        out.resize(out.size() - stream.Z.avail_out);
        Report(OnDecodeProgress, out.size(), want);
        if (rc == Z_STREAM_END)
            break;
        if (rc != Z_OK)
            Fail("inflate", rc, stream.Z);
    }
    if (out.size() < want)
        throw ENqDBError("Compressed blob yields " + std::to_string(out.size()) + " of " +
                         std::to_string(want) + " bytes");
    return out;
}
