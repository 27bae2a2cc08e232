// The owners of open files: whatever path the owner leaves by, the file is closed exactly once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/file_descriptor.h"
#include "platform/file_handle.h"
#include "platform/files.h"
#include "support/ScratchDir.h"

namespace {

bool DescriptorIsOpen(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

TEST(FileHandle, ClosesWhenItsOwnerGoesAndMovesLeaveOneOwner) {
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cd(dir.path());
  int first = -1;
  {
    platform::FileHandle a = platform::OpenFile("a", "wb");
    ASSERT_TRUE(a);
    first = ::fileno(a.get());
    platform::FileHandle b(std::move(a));
    EXPECT_FALSE(a);  // NOLINT(bugprone-use-after-move): a moved-from handle is empty
    EXPECT_EQ(::fileno(b.get()), first);
    { platform::FileHandle gone(std::move(b)); }
    EXPECT_FALSE(DescriptorIsOpen(first));

    // Assigning over a handle closes the stream it held.
    platform::FileHandle c = platform::OpenFile("c", "wb");
    const int held = ::fileno(c.get());
    platform::FileHandle d = platform::OpenFile("d", "wb");
    first = ::fileno(d.get());
    c = std::move(d);
    EXPECT_FALSE(DescriptorIsOpen(held));
    EXPECT_TRUE(DescriptorIsOpen(first));
  }
  EXPECT_FALSE(DescriptorIsOpen(first));

  platform::FileHandle missing = platform::OpenFile("absent\\file", "rb");
  EXPECT_FALSE(missing);
  EXPECT_TRUE(missing.Close());  // nothing to close
}

TEST(FileHandle, CloseReportsBytesThatCouldNotBeWritten) {
  platform::FileHandle full(std::fopen("/dev/full", "wb"));
  if (!full) GTEST_SKIP() << "no /dev/full";
  const int fd = ::fileno(full.get());
  // The byte waits in the stream's buffer; only the close finds the disk full.
  ASSERT_EQ(std::fputc('x', full.get()), 'x');
  errno = 0;
  EXPECT_FALSE(full.Close());
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_FALSE(full);
  EXPECT_FALSE(DescriptorIsOpen(fd));
  EXPECT_TRUE(full.Close());  // closed once only
}

TEST(FileDescriptor, ClosesWhenItsOwnerGoesAndMovesLeaveOneOwner) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  {
    platform::FileDescriptor readEnd(fds[0]);
    platform::FileDescriptor writeEnd(fds[1]);
    platform::FileDescriptor moved(std::move(writeEnd));
    EXPECT_FALSE(writeEnd);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(moved.get(), fds[1]);
    EXPECT_TRUE(moved.Close());
    EXPECT_FALSE(DescriptorIsOpen(fds[1]));
    EXPECT_TRUE(moved.Close());
    // Assigning over an owner closes what it held.
    readEnd = platform::FileDescriptor(-1);
    EXPECT_FALSE(DescriptorIsOpen(fds[0]));
    ASSERT_EQ(::pipe(fds), 0);
    readEnd = platform::FileDescriptor(fds[0]);
    platform::FileDescriptor other(fds[1]);
  }
  EXPECT_FALSE(DescriptorIsOpen(fds[0]));
  EXPECT_FALSE(DescriptorIsOpen(fds[1]));
}

}  // namespace
