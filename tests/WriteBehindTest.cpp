#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "WriteBehind.h"

namespace kvadrix {
namespace {

std::string fileText(int fd) {
    std::string text;
    char chunk[1 << 16];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, std::size_t(got));
    return text;
}

// Pieces from one byte to more than all the buffers together, so that
// buffers fill, wait for the thread and are handed over part-full at the end;
// every third piece written from the caller's thread in between.
TEST(WriteBehind, EveryByteArrivesInOrder) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(nullptr, file);
    WriteBehind behind;
    ASSERT_TRUE(behind.start(fileno(file)));
    std::string expected;
    int count = 0;
    for (std::size_t size : {1, 7, 4096, 65536, 131071, 131073, 700000, 3, 262144, 99, 5, 300000}) {
        std::string piece;
        for (std::size_t i = 0; i < size; ++i) piece += char('a' + (expected.size() + i) % 23);
        bool direct = ++count % 3 == 0;
        ASSERT_TRUE(direct ? behind.writeDirectly(piece.data(), size) : behind.write(piece.data(), size));
        expected += piece;
    }
    EXPECT_TRUE(behind.finish());
    EXPECT_EQ(expected, fileText(fileno(file)));
    std::fclose(file);
}

// A full device: a write fails once the thread has met the error, and
// finish reports it, also when it was met only at the end; a write from the
// caller's thread fails at once, and so do the writes after it.
TEST(WriteBehind, AFailedWriteIsReported) {
    {
        int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        WriteBehind behind;
        ASSERT_TRUE(behind.start(fd));
        EXPECT_FALSE(behind.writeDirectly("FINI", 4));
        EXPECT_EQ(ENOSPC, errno);
        EXPECT_FALSE(behind.write("x", 1));
        EXPECT_FALSE(behind.finish());
        EXPECT_EQ(ENOSPC, errno);
        close(fd);
    }
    for (std::size_t size : {std::size_t(10), std::size_t(4) << 20}) {
        int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        WriteBehind behind;
        ASSERT_TRUE(behind.start(fd));
        std::string bytes(size, 'x');
        bool failed = false;
        for (int round = 0; round < 2 && !failed; ++round) failed = !behind.write(bytes.data(), bytes.size());
        EXPECT_EQ(size > 1000, failed) << size;
        EXPECT_FALSE(behind.finish()) << size;
        EXPECT_EQ(ENOSPC, errno) << size;
        close(fd);
    }
}

}  // namespace
}  // namespace kvadrix
