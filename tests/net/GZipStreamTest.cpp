// The gzip stream: header fields, trailers, several members, and output that
// reaches the destination as soon as it is decoded, whatever the write sizes.
#include "InflateOracle.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace inflate_oracle;
using testing_support::ReadFileBytes;
using testing_support::RunCommand;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

Bytes ToBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Writes v least significant byte first, as gzip trailer fields are stored; for example 0x01020304
// becomes 04 03 02 01.
void PutLE32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// One member with a hand-built header.
Bytes Member(const Bytes& data, std::uint8_t flags, const Bytes& extra = {},
             const std::string& name = {}, const std::string& comment = {}) {
    // These are the ten fixed gzip header bytes: the magic 1F 8B, method 8 (deflate), the flag
    // byte, four modification-time bytes, the extra-flags byte and the OS byte. The optional
    // fields below must follow in the order gzip defines: extra, name, comment, header CRC.
    Bytes m{0x1F, 0x8B, 8, flags, 1, 2, 3, 4, 0, 3};
    // The extra field's length goes out as two little-endian bytes; for example, 300 becomes 0x2C
    // 0x01.
    if (flags & 0x04) {
        m.push_back(static_cast<std::uint8_t>(extra.size()));
        m.push_back(static_cast<std::uint8_t>(extra.size() >> 8));
        m.insert(m.end(), extra.begin(), extra.end());
    }
    // The range runs size() + 1 bytes so that the terminating zero from c_str() is copied, since
    // gzip ends the name and comment fields with a zero byte.
    if (flags & 0x08) m.insert(m.end(), name.c_str(), name.c_str() + name.size() + 1);
    if (flags & 0x10) m.insert(m.end(), comment.c_str(), comment.c_str() + comment.size() + 1);
    // The header CRC is the low 16 bits of the CRC-32 over every header byte built so far, so it
    // must come after the extra, name and comment fields.
    if (flags & 0x02) {
        const std::uint32_t crc = TclCrc32::Compute(0, m.data(), m.size());
        m.push_back(static_cast<std::uint8_t>(crc));
        m.push_back(static_cast<std::uint8_t>(crc >> 8));
    }
    const Bytes body = Deflate(data, DeflateOptions{});
    m.insert(m.end(), body.begin(), body.end());
    // The trailer holds the CRC-32 of the uncompressed data, then its length, both as
    // little-endian 32-bit values.
    PutLE32(m, TclCrc32::Compute(0, data.data(), data.size()));
    PutLE32(m, static_cast<std::uint32_t>(data.size()));
    return m;
}

// Returns the error code of the EclZLibError raised while constructing or writing, or 0 if none is
// raised. dest lives with the caller, so the caller can still check what was output before the
// error.
std::int32_t ErrorOfWriting(const Bytes& gz, TBytesStream& dest) {
    try {
        TclGZipInflateStream s(dest);
        s.Write(gz.data(), static_cast<std::int64_t>(gz.size()));
    } catch (const EclZLibError& e) {
        return e.ErrorCode();
    }
    return 0;
}

} // namespace

TEST(GZipStream, HeaderFieldsSplitAnywhere) {
    const Bytes data = JsonLikeText(5000, 4);
    const Bytes gz =
        Member(data, 0x02 | 0x04 | 0x08 | 0x10, Bytes(300, 'x'), "weather.json", "a comment");
    // Every split point of the header region, then one byte at a time.
    for (std::size_t cut = 0; cut < 360; ++cut) {
        // With all four fields, the header is 10 + 2 + 300 + 13 + 10 + 2 = 337 bytes. Cuts from 0
        // to 359 therefore split it at every byte, and also split the first deflate bytes.
        TBytesStream dest;
        TclGZipInflateStream s(dest);
        s.Write(gz.data(), static_cast<std::int64_t>(cut));
        s.Write(gz.data() + cut, static_cast<std::int64_t>(gz.size() - cut));
        ASSERT_EQ(dest.DataBytes(), data) << "cut at " << cut;
    }
    EXPECT_EQ(GunzipInPieces(gz, 1, 1), data);
    // Each field on its own.
    for (std::uint8_t flags : {0x02, 0x04, 0x08, 0x10, 0x01})
        EXPECT_EQ(GunzipInPieces(Member(data, flags, {1, 2}, "n", "c"), flags, 3), data);
}

TEST(GZipStream, SeveralMembersAreDecodedWhole) {
    const Bytes a = JsonLikeText(70000, 1), b = RunsAndBytes(3000, 2), c = ToBytes("last");
    // The three members carry different flag sets (name only, none, comment only). The decoded
    // output must be their contents joined in order.
    Bytes gz = Member(a, 0x08, {}, "a");
    const Bytes mb = Member(b, 0), mc = Member(c, 0x10, {}, {}, "x");
    gz.insert(gz.end(), mb.begin(), mb.end());
    gz.insert(gz.end(), mc.begin(), mc.end());
    Bytes all = a;
    all.insert(all.end(), b.begin(), b.end());
    all.insert(all.end(), c.begin(), c.end());
    for (std::size_t piece : {1u, 5u, 4096u, 1u << 20}) {
        TBytesStream dest;
        TclGZipInflateStream s(dest);
        Splitter split(7, piece);
        for (std::size_t pos = 0; pos < gz.size();) {
            // The last write is clamped so that it never reaches past the end of gz.
            const std::size_t n = std::min(split.Next(), gz.size() - pos);
            s.Write(gz.data() + pos, static_cast<std::int64_t>(n));
            pos += n;
        }
        EXPECT_EQ(dest.DataBytes(), all) << piece;
        // Every piece size must count all three members as finished. Ending on whole data alone is
        // not enough.
        EXPECT_EQ(s.MembersCompleted(), 3);
    }
}

TEST(GZipStream, MembersMadeByTheUsualTools) {
    TempDir dir;
    const Bytes a = JsonLikeText(100000, 5), b = Noise(5000, 6);
    WriteFileBytes(dir.File("a"), std::string(a.begin(), a.end()));
    WriteFileBytes(dir.File("b"), std::string(b.begin(), b.end()));
    Bytes both = a;
    both.insert(both.end(), b.begin(), b.end());
    // The directory path is wrapped in single quotes, so a path with blanks stays one shell word
    // in each command.
    const std::string d = "'" + dir.Path() + "'";
    const std::string commands[] = {
        "gzip -c " + d + "/a > " + d + "/out && gzip -9 -c " + d + "/b >> " + d + "/out",
        "pigz -c " + d + "/a > " + d + "/out && pigz -1 -c " + d + "/b >> " + d + "/out",
        // pigz writes a multi-block stream with the -i (independent) option too
        "cat " + d + "/a " + d + "/b | pigz -i -b 32 -c > " + d +
            "/out.one && "
            "cp " +
            d + "/out.one " + d + "/out",
        "python3 -c \"import gzip,sys; d=sys.argv[1]; o=open(d+'/out','wb'); "
        "o.write(gzip.compress(open(d+'/a','rb').read())); "
        "o.write(gzip.compress(open(d+'/b','rb').read(), 1)); o.close()\" " +
            d,
    };
    for (const std::string& cmd : commands) {
        int status = -1;
        // status is ASSERTed to be 0, so a tool missing from PATH or failing stops the test here,
        // before the output file is read.
        RunCommand(cmd, &status);
        ASSERT_EQ(status, 0) << cmd;
        // Each command rewrites out, so only the current command's output is checked.
        const std::string gz = ReadFileBytes(dir.File("out"));
        EXPECT_EQ(GunzipInPieces(Bytes(gz.begin(), gz.end()), 3, 2000), both) << cmd;
    }
}

TEST(GZipStream, WhatFollowsTheLastMemberIsIgnored) {
    const Bytes data = ToBytes("payload");
    // The tails are zeros, text, a lone first magic byte, and a header start whose second byte is
    // not the magic. None may produce output or raise an error once the member has ended.
    for (const Bytes& tail : {Bytes(512, 0), ToBytes("junk"), Bytes{0x1F}, Bytes{0x1F, 0x00, 1}}) {
        Bytes gz = Member(data, 0);
        gz.insert(gz.end(), tail.begin(), tail.end());
        EXPECT_EQ(GunzipInPieces(gz, 1, 3), data);
    }
}

TEST(GZipStream, TrailerMismatchRaisesAfterTheDataIsOut) {
    const Bytes data = JsonLikeText(50000, 8);
    Bytes gz = Member(data, 0);
    Bytes badCrc = gz, badSize = gz;
    // The trailer is the last 8 bytes. size() - 8 is the low byte of the CRC, and size() - 1 is
    // the high byte of the length.
    badCrc[gz.size() - 8] ^= 1;
    badSize[gz.size() - 1] ^= 1;
    TBytesStream d1, d2;
    EXPECT_EQ(ErrorOfWriting(badCrc, d1), zeInvalidCrc);
    // The whole decoded data reaches the destination even though the trailer check then raises.
    EXPECT_EQ(d1.DataBytes(), data);
    EXPECT_EQ(ErrorOfWriting(badSize, d2), zeInvalidDataSize);
    EXPECT_EQ(d2.DataBytes(), data);
}

TEST(GZipStream, EmptyMemberAndTruncatedBody) {
    // Empty: a final stored block of length 0, CRC 0, size 0.
    const Bytes empty{0x1F, 0x8B, 8,    0, 0, 0, 0, 0, 0, 3, 0x01, 0x00,
                      0x00, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
    TBytesStream dest;
    EXPECT_EQ(ErrorOfWriting(empty, dest), 0);
    EXPECT_EQ(dest.GetSize(), 0);
    // A body that ends early keeps what was decoded; writing raises nothing,
    // the explicit end does.
    const Bytes data = JsonLikeText(40000, 3);
    const Bytes gz = Member(data, 0);
    TBytesStream part;
    TclGZipInflateStream cut(part);
    // Dropping 12 bytes removes the 8-byte trailer and the last 4 bytes of the deflate body.
    cut.Write(gz.data(), static_cast<std::int64_t>(gz.size() - 12));
    const Bytes got = part.DataBytes();
    // Most of the 40000 bytes are expected to be decoded already. Only a prefix of the data is
    // checked.
    EXPECT_GT(got.size(), 30000u);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin()));
    EXPECT_FALSE(cut.IsCompleted());
    try {
        cut.Finish();
        ADD_FAILURE() << "a cut member passed";
    } catch (const EclZLibError& e) {
        EXPECT_EQ(e.ErrorCode(), zeUnexpectedEnd);
    }
    // Complete members, with or without junk behind, and no input at all.
    Bytes junk = gz;
    junk.push_back(0x1F);
    // Empty input counts as completed too, and so does a complete member with a stray 0x1F behind
    // it.
    for (const Bytes& input : {gz, Bytes{}, junk}) {
        TBytesStream sink;
        TclGZipInflateStream whole(sink);
        whole.Write(input.data(), static_cast<std::int64_t>(input.size()));
        EXPECT_TRUE(whole.IsCompleted());
        EXPECT_NO_THROW(whole.Finish());
    }
}

TEST(GZipStream, EveryWritePassesOnAllItsOutput) {
    // Compressed with a sync flush after the first part: once the bytes up
    // to the flush are written, the whole first part must be out, not some of
    // it waiting in the decoder's window.
    const Bytes first = JsonLikeText(30000, 1), second = JsonLikeText(30000, 2);
    z_stream z{};
    // windowBits 31 is 15 plus 16, which makes zlib write a gzip header and trailer around the
    // deflate data.
    deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    Bytes gz(100000);
    z.next_out = gz.data();
    z.avail_out = static_cast<uInt>(gz.size());
    z.next_in = const_cast<std::uint8_t*>(first.data());
    z.avail_in = static_cast<uInt>(first.size());
    // A sync flush ends with an empty stored block on a byte boundary, so every input byte before
    // it can be decoded from the output so far.
    deflate(&z, Z_SYNC_FLUSH);
    const std::size_t flushPoint = z.total_out;
    z.next_in = const_cast<std::uint8_t*>(second.data());
    z.avail_in = static_cast<uInt>(second.size());
    deflate(&z, Z_FINISH);
    // Shrinks the buffer to the bytes deflate actually produced. The 100000-byte buffer only needs
    // to be large enough.
    gz.resize(z.total_out);
    deflateEnd(&z);

    for (std::size_t piece : {1u, 100u, 100000u}) {
        TBytesStream dest;
        TclGZipInflateStream s(dest);
        // Only the bytes up to the flush are written. The second part and the trailer are never
        // sent, so first can only appear if the decoder passes on output promptly.
        for (std::size_t pos = 0; pos < flushPoint; pos += piece)
            s.Write(gz.data() + pos, static_cast<std::int64_t>(std::min(piece, flushPoint - pos)));
        EXPECT_EQ(dest.DataBytes(), first) << piece;
    }
}

TEST(GZipStream, OneByteWritesOfAnEndlessNameCostLinearTime) {
    // Re-parsing collected header bytes on every write would make this
    // quadratic (and keep every byte of the name in memory): four million
    // one-byte writes would then run far past the test's time limit.
    TBytesStream dest;
    TclGZipInflateStream s(dest);
    // Flag 0x08 announces a zero-terminated name. No zero byte is sent until the loop below ends,
    // so every one-byte write extends the name.
    const Bytes head{0x1F, 0x8B, 8, 0x08, 0, 0, 0, 0, 0, 3};
    s.Write(head.data(), static_cast<std::int64_t>(head.size()));
    const std::uint8_t c = 'n';
    for (int i = 0; i < 4000000; ++i)
        s.Write(&c, 1);
    // The name ends; the member decodes normally.
    const Bytes m = Member(ToBytes("after a long name"), 0);
    const std::uint8_t zero = 0;
    s.Write(&zero, 1);
    // Skips the 10 fixed header bytes of m. With flags 0, m has no optional fields, so the deflate
    // body follows at once.
    s.Write(m.data() + 10, static_cast<std::int64_t>(m.size() - 10));
    EXPECT_EQ(dest.DataBytes(), ToBytes("after a long name"));
}

TEST(GZipStream, PositionIsTheCountWrittenAndCannotMove) {
    TBytesStream dest;
    TclGZipInflateStream s(dest);
    const Bytes gz = Member(ToBytes("abc"), 0);
    s.Write(gz.data(), 7);
    // The position counts the compressed bytes written: 7 header bytes, with no decoded output
    // yet.
    EXPECT_EQ(s.GetPosition(), 7);
    EXPECT_EQ(s.GetSize(), 7);
    // A seek that keeps the stream where it is, from the beginning or from the end, is accepted
    // and returns 7. Any other seek raises.
    EXPECT_EQ(s.Seek(7, TSeekOrigin::soBeginning), 7);
    EXPECT_EQ(s.Seek(0, TSeekOrigin::soEnd), 7);
    try {
        s.Seek(0, TSeekOrigin::soBeginning);
        FAIL();
    } catch (const EclZLibError& e) {
        EXPECT_EQ(e.ErrorCode(), zeInvalidStreamOperation);
        EXPECT_EQ(e.Message(), u"Invalid Stream operation");
    }
    std::uint8_t buf[4];
    // The stream only passes data on to dest, so reading from it yields nothing.
    EXPECT_EQ(s.Read(buf, 4), 0);
}
