#include "platform/file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/buffer_sizes.h"
#include "tests/support/frame_writer.h"
#include "tests/support/system_paths.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;

// A file larger than the read buffer, with a byte pattern that tells every position apart.
Bytes Pattern(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

bool ReadByte(File& file, uint8_t& byte) { return ReadFileBytes(file, &byte, 1) == 1; }

class FileTest : public testing::Test {
 protected:
  TempDir dir;
  std::string path = dir.File("data.bin");
  Bytes content = Pattern(3 * 256 * 1024 + 123);
  File file;

  void SetUp() override {
    fixture::WriteBytes(path, content);
    ASSERT_TRUE(OpenFileForReading(file, path.c_str()));
  }
  void TearDown() override { CloseFile(file); }
};

// The bytes that a buffer smaller than a page reads one system call at a time: the start of the
// file only, or the sanitizers' builds take a minute for it.
constexpr size_t kSmallBufferReach = 40000;

size_t Reach(uint32_t bufferSize, size_t size) {
  return bufferSize < 4096 ? std::min(size, kSmallBufferReach) : size;
}

// Whatever the buffer's size: a byte of it, a few, less than a page, the program's own.
TEST_F(FileTest, ByteReadsAndExactReadsFollowTheLogicalPosition) {
  for (const uint32_t bufferSize : kTestBufferSizes) {
    SCOPED_TRACE(bufferSize);
    CloseFile(file);
    ASSERT_TRUE(OpenFileForReading(file, path.c_str(), bufferSize));
    const size_t reach = Reach(bufferSize, content.size());
    LimitFileReads(file, reach);
    for (size_t i = 0; i < reach; ++i) {
      uint8_t byte;
      ASSERT_TRUE(ReadByte(file, byte));
      ASSERT_EQ(byte, content[i]) << i;
    }
    uint8_t byte;
    EXPECT_FALSE(ReadByte(file, byte));
    EXPECT_FALSE(file.readError);  // the end of the file, not a failure
    LimitFileReads(file, content.size());

    uint64_t position;
    ASSERT_TRUE(SeekFile(file, 10, SeekOrigin::Begin, position));
    Bytes run(600000);
    EXPECT_EQ(ReadFileBytes(file, run.data(), 600000), 600000u);
    EXPECT_TRUE(std::equal(run.begin(), run.end(), content.begin() + 10));
    EXPECT_EQ(FilePosition(file), 600010u);
  }
}

// Reads limited to a size end there however the file grows meanwhile: by byte, by run, by peek.
TEST_F(FileTest, ReadsEndAtTheLimitHoweverTheFileGrows) {
  const uint64_t limit = content.size() - 1000;
  LimitFileReads(file, limit);
  {
    std::ofstream grow(path, std::ios::binary | std::ios::app);
    grow << std::string(100000, 'x');
  }
  Bytes all(content.size() + 100000);
  EXPECT_EQ(ReadFileBytes(file, all.data(), static_cast<uint32_t>(all.size())), limit);
  EXPECT_TRUE(std::equal(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(limit), content.begin()));
  uint8_t byte;
  EXPECT_FALSE(ReadByte(file, byte));
  EXPECT_FALSE(file.readError);
  uint8_t peeked[8];
  EXPECT_EQ(PeekFileBytes(file, limit - 4, peeked, 8), 4u);
  EXPECT_EQ(PeekFileBytes(file, content.size() + 10, peeked, 8), 0u);
}

TEST_F(FileTest, SeeksInsideAndOutsideTheBufferAndPastTheEnd) {
  uint8_t byte;
  uint64_t position;
  ASSERT_TRUE(ReadByte(file, byte));
  struct Step { int64_t distance; SeekOrigin origin; uint64_t expected; };
  const Step steps[] = {
      // Each step reads one byte behind its seek.
      {100, SeekOrigin::Current, 101},                // inside the buffer
      {-51, SeekOrigin::Current, 51},                 // back inside the buffer
      {700000, SeekOrigin::Current, 700052},          // beyond it
      {-700002, SeekOrigin::Current, 51},             // back before it
      {5, SeekOrigin::Begin, 5},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(SeekFile(file, step.distance, step.origin, position));
    EXPECT_EQ(position, step.expected);
    ASSERT_TRUE(ReadByte(file, byte));
    EXPECT_EQ(byte, content[step.expected]);
  }
  EXPECT_FALSE(SeekFile(file, -100, SeekOrigin::Current, position));  // before the start
  EXPECT_EQ(FilePosition(file), 6u);
  ASSERT_TRUE(SeekFile(file, static_cast<int64_t>(content.size()) + 10, SeekOrigin::Begin, position));
  EXPECT_EQ(ReadFileBytes(file, &byte, 1), 0u);
  EXPECT_FALSE(file.readError);
}

TEST_F(FileTest, PeekLeavesThePositionAlone) {
  uint8_t bytes[4];
  uint8_t byte;
  ASSERT_TRUE(ReadByte(file, byte));
  EXPECT_EQ(PeekFileBytes(file, 1000, bytes, 4), 4u);
  EXPECT_EQ(bytes[0], content[1000]);
  EXPECT_EQ(PeekFileBytes(file, 600000, bytes, 4), 4u);  // outside the buffer
  EXPECT_EQ(bytes[3], content[600003]);
  EXPECT_EQ(PeekFileBytes(file, content.size() - 2, bytes, 4), 2u);
  EXPECT_EQ(FilePosition(file), 1u);
  ASSERT_TRUE(ReadByte(file, byte));
  EXPECT_EQ(byte, content[1]);
}

TEST(File, AReadErrorIsToldApartFromTheEnd) {
  if (!HasLinuxDevices()) GTEST_SKIP() << "no " << kUnreadablePath << " here";
  // Reading address 0 of the process's own memory fails with an I/O error.
  File file;
  ASSERT_TRUE(OpenFileForReading(file, kUnreadablePath));
  uint8_t byte;
  EXPECT_EQ(ReadFileBytes(file, &byte, 1), 0u);
  EXPECT_TRUE(file.readError);
  CloseFile(file);
}

TEST(File, OnlyRegularFilesOpenForReading) {
  TempDir dir;
  File file;
  EXPECT_FALSE(OpenFileForReading(file, dir.path().c_str()));
  EXPECT_FALSE(OpenFileForReading(file, kDevicePath));
  EXPECT_FALSE(OpenFileForReading(file, dir.File("missing").c_str()));
  EXPECT_FALSE(IsFileOpen(file));
}

#ifndef _WIN32
// FIFOs are the Linux layer's: Windows has no named pipes in the file system.
TEST(File, AFifoIsNeverWaitedFor) {
  TempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  File file;
  EXPECT_FALSE(OpenFileForReading(file, fifo.c_str()));  // not a regular file
  EXPECT_FALSE(OpenFileForWriting(file, fifo.c_str()));  // nobody reads it
  EXPECT_FALSE(IsFileOpen(file));
}

TEST(File, AFifoWithAReaderTakesWritesThatWaitForRoom) {
  TempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(fcntl(reader, F_SETFL, 0), 0);
  File out;
  ASSERT_TRUE(OpenFileForWriting(out, fifo.c_str()));
  // Far more than the pipe holds: the writes wait for the reader instead of failing.
  const Bytes content = Pattern(4 * 1024 * 1024);
  std::thread writer([&] {
    for (size_t at = 0; at < content.size(); at += 1000) {
      const auto count = static_cast<uint32_t>(std::min<size_t>(1000, content.size() - at));
      if (WriteFileBytes(out, content.data() + at, count) != count) break;
    }
    CloseFile(out);
  });
  Bytes received;
  uint8_t piece[65536];
  for (ssize_t n; (n = read(reader, piece, sizeof piece)) > 0;) {
    received.insert(received.end(), piece, piece + n);
  }
  writer.join();
  close(reader);
  EXPECT_TRUE(received == content);
}
#endif

#ifdef _WIN32
constexpr bool kReadersShare = false;  // Windows opens a file without sharing
#else
constexpr bool kReadersShare = true;
#endif

TEST(File, ReadersShareAFileAndAWriterHasItAlone) {
  TempDir dir;
  const std::string path = dir.File("locked");
  fixture::WriteBytes(path, Bytes(100, 1));
  auto open = [&](File& f, bool writing) {
    return writing ? OpenFileForWriting(f, path.c_str()) : OpenFileForReading(f, path.c_str());
  };
  struct Case { bool heldForWriting, openForWriting, opens; };
  const Case cases[] = {
      {false, false, kReadersShare},
      {false, true, false},
      {true, false, false},
      {true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "held for writing " << c.heldForWriting
                                    << ", opened for writing " << c.openForWriting);
    File held, second;
    ASSERT_TRUE(open(held, c.heldForWriting));
    EXPECT_EQ(open(second, c.openForWriting), c.opens);
    EXPECT_EQ(IsFileOpen(second), c.opens);
    CloseFile(second);
    CloseFile(held);
    ASSERT_TRUE(open(second, c.openForWriting));  // the close gave the lock back
    CloseFile(second);
  }
  EXPECT_EQ(fixture::ReadBytes(path), Bytes(100, 1));
}

#ifndef _WIN32
TEST(File, DevicesOpenForWritingMoreThanOnce) {
  for (const char* device : {"/dev/null", "/dev/full"}) {
    SCOPED_TRACE(device);
    File first, second;
    EXPECT_TRUE(OpenFileForWriting(first, device));
    EXPECT_TRUE(OpenFileForWriting(second, device));
    CloseFile(second);
    CloseFile(first);
  }
}

#endif

TEST(File, SizeKeepsAll64Bits) {
  TempDir dir;
  const std::string path = dir.File("sparse");
  { std::ofstream create(path); }
  fs::resize_file(path, (5ull << 30) + 7);
  File file;
  ASSERT_TRUE(OpenFileForReading(file, path.c_str()));
  uint64_t size;
  ASSERT_TRUE(GetFileSize(file, size));
  EXPECT_EQ(size, (5ull << 30) + 7);
  EXPECT_EQ(static_cast<uint32_t>(size), (1u << 30) + 7);
  CloseFile(file);
}

TEST(File, IdentityIsTheSameThroughHardAndSymbolicLinks) {
  TempDir dir;
  const std::string path = dir.File("a");
  fixture::WriteBytes(path, Bytes(10, 0));
  fs::create_hard_link(path, dir.File("hard"));
#ifndef _WIN32  // symbolic links need a privilege on Windows
  fs::create_symlink(path, dir.File("soft"));
#endif
  fixture::WriteBytes(dir.File("other"), Bytes(10, 0));
  auto identity = [](const std::string& p) {
    File f;
    EXPECT_TRUE(OpenFileForWriting(f, p.c_str()));
    FileIdentity id{};
    EXPECT_TRUE(GetFileIdentity(f, id));
    CloseFile(f);
    return std::make_pair(id.device, id.inode);
  };
  EXPECT_EQ(identity(path), identity(dir.File("hard")));
#ifndef _WIN32
  EXPECT_EQ(identity(path), identity(dir.File("soft")));
#endif
  EXPECT_NE(identity(path), identity(dir.File("other")));
}

#ifdef _WIN32
// While a file is held open for reading, it cannot be opened again, for writing or reading, under
// its own name or through a hard link; afterwards it can, and nothing was emptied.
TEST(File, AFileHeldForReadingCannotBeOpenedForWriting) {
  TempDir dir;
  const std::string path = dir.File("held");
  fixture::WriteBytes(path, Bytes(10, 7));
  fs::create_hard_link(path, dir.File("hard"));
  File held;
  ASSERT_TRUE(OpenFileForReading(held, path.c_str()));
  for (const std::string& name : {path, dir.File("hard")}) {
    SCOPED_TRACE(name);
    File other;
    EXPECT_FALSE(OpenFileForWriting(other, name.c_str()));
    EXPECT_FALSE(OpenFileForReading(other, name.c_str()));
    EXPECT_FALSE(IsFileOpen(other));
  }
  CloseFile(held);
  File out;
  ASSERT_TRUE(OpenFileForWriting(out, dir.File("hard").c_str()));
  EXPECT_TRUE(CloseFile(out));
  EXPECT_EQ(fixture::ReadBytes(path), Bytes(10, 7));
}
#endif

TEST(File, AFullDeviceFailsTheWriteThatFlushesAndTheClose) {
  if (!HasLinuxDevices()) GTEST_SKIP() << "no " << kFullDevicePath << " here";
  File out;
  ASSERT_TRUE(OpenFileForWriting(out, kFullDevicePath));
  // Small writes are buffered (1 MiB); writing the buffer out fails and fails the write that
  // needed the room.
  const Bytes piece(1024, 0);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(WriteFileBytes(out, piece.data(), 1024), 1024u) << i;
  EXPECT_LT(WriteFileBytes(out, piece.data(), 1024), 1024u);
  EXPECT_TRUE(out.writeError);
  EXPECT_EQ(WriteFileBytes(out, piece.data(), 1), 0u);  // and every write after it
  EXPECT_FALSE(CloseFile(out));

  File large;
  ASSERT_TRUE(OpenFileForWriting(large, kFullDevicePath));
  const Bytes block(512 * 1024, 0);
  EXPECT_EQ(WriteFileBytes(large, block.data(), 512 * 1024), 0u);  // straight out, at once
  EXPECT_FALSE(CloseFile(large));

  File small;
  ASSERT_TRUE(OpenFileForWriting(small, kFullDevicePath));
  EXPECT_EQ(WriteFileBytes(small, "x", 1), 1u);
  EXPECT_FALSE(CloseFile(small));  // the buffered byte cannot be written
}

TEST_F(FileTest, ALargeReadGoesStraightToTheCaller) {
  uint8_t byte;
  ASSERT_TRUE(ReadByte(file, byte));
  uint64_t position;
  ASSERT_TRUE(SeekFile(file, 300000, SeekOrigin::Begin, position));
  Bytes run(content.size());
  EXPECT_EQ(ReadFileBytes(file, run.data(), static_cast<uint32_t>(run.size())), content.size() - 300000);
  EXPECT_TRUE(std::equal(content.begin() + 300000, content.end(), run.begin()));
  EXPECT_EQ(FilePosition(file), content.size());
  EXPECT_FALSE(file.readError);
}

TEST_F(FileTest, BufferedBytesAreThoseAtThePosition) {
  uint8_t byte;
  ASSERT_TRUE(ReadByte(file, byte));  // the first buffer
  uint64_t position;
  ASSERT_TRUE(SeekFile(file, kReadBufferSize - 10, SeekOrigin::Begin, position));
  std::span<const uint8_t> bytes = BufferedBytes(file);
  ASSERT_EQ(bytes.size(), 10u);  // the rest of the first buffer
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), content.begin() + kReadBufferSize - 10));
  TakeBufferedBytes(file, 4);
  EXPECT_EQ(FilePosition(file), kReadBufferSize - 6u);
  EXPECT_EQ(BufferedBytes(file).size(), 6u);
  TakeBufferedBytes(file, 6);
  bytes = BufferedBytes(file);  // refilled where the position stands
  ASSERT_GT(bytes.size(), 0u);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), content.begin() + kReadBufferSize));
  EXPECT_EQ(FilePosition(file), kReadBufferSize);
  ASSERT_TRUE(SeekFile(file, static_cast<int64_t>(content.size()), SeekOrigin::Begin, position));
  EXPECT_TRUE(BufferedBytes(file).empty());
  EXPECT_FALSE(file.readError);
}

// A file read through the bytes its buffer hands out, taken in steps of every size: the file's
// bytes in order, whatever the buffer's size.
TEST_F(FileTest, BufferedBytesGoThroughTheWholeFile) {
  for (const uint32_t bufferSize : kTestBufferSizes) {
    SCOPED_TRACE(bufferSize);
    CloseFile(file);
    ASSERT_TRUE(OpenFileForReading(file, path.c_str(), bufferSize));
    const size_t reach = Reach(bufferSize, content.size());
    LimitFileReads(file, reach);
    Bytes read;
    uint32_t step = 0;
    for (std::span<const uint8_t> bytes = BufferedBytes(file); !bytes.empty();
         bytes = BufferedBytes(file)) {
      ASSERT_LE(bytes.size(), bufferSize);
      const auto taken = std::min<uint32_t>(static_cast<uint32_t>(bytes.size()), 1 + step++ % 700);
      read.insert(read.end(), bytes.begin(), bytes.begin() + taken);
      TakeBufferedBytes(file, taken);
    }
    EXPECT_EQ(read, Bytes(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(reach)));
    EXPECT_FALSE(file.readError);
  }
}

// Runs of every size, small ones buffered and large ones written at once, arrive in order.
TEST(File, WritesOfEverySizeArriveInOrder) {
  TempDir dir;
  const std::string path = dir.File("out.bin");
  const Bytes content = Pattern(5 * 1024 * 1024);
  File out;
  ASSERT_TRUE(OpenFileForWriting(out, path.c_str()));
  const size_t sizes[] = {1, 700000, 3, 524288, 524287, 1048576, 17, 2000000};
  size_t done = 0;
  for (size_t size : sizes) {
    ASSERT_EQ(WriteFileBytes(out, content.data() + done, static_cast<uint32_t>(size)), size);
    done += size;
  }
  ASSERT_TRUE(CloseFile(out));
  EXPECT_EQ(fixture::ReadBytes(path), Bytes(content.begin(), content.begin() + done));
}

#ifndef _WIN32  // the Windows file layer sets no room aside
TEST(File, RoomReservedAndNotUsedIsGivenBackAtTheClose) {
  TempDir dir;
  const std::string path = dir.File("out.bin");
  File out;
  ASSERT_TRUE(OpenFileForWriting(out, path.c_str()));
  ReserveFileSpace(out, 64 * 1024 * 1024);
  ASSERT_EQ(WriteFileBytes(out, "abc", 3), 3u);
  ASSERT_TRUE(CloseFile(out));
  EXPECT_EQ(fixture::ReadBytes(path), (Bytes{'a', 'b', 'c'}));
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_LE(status.st_blocks * 512, 64 * 1024);

  File device;  // a device has no room to set aside, and writes go on as before
  ASSERT_TRUE(OpenFileForWriting(device, "/dev/null"));
  ReserveFileSpace(device, 1 << 20);
  EXPECT_EQ(WriteFileBytes(device, "abc", 3), 3u);
  EXPECT_TRUE(CloseFile(device));
}
#endif

}  // namespace
