// Whole host files read without blocking and within a limit.
#include "machine/host/host_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/temp_tree.h"

namespace {

TEST(HostFile, ReadsARegularFileWithinItsLimit) {
    kvis_test::TempTree tree;
    tree.file("four", "abcd");
    tree.file("empty");
    auto four = machine::readRegularFile(tree.path("four"), 4);
    ASSERT_TRUE(four.ok()) << four.error();
    EXPECT_EQ(std::string(four->begin(), four->end()), "abcd");
    auto empty = machine::readRegularFile(tree.path("empty"), 4);
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->empty());
}

TEST(HostFile, RefusesWhatIsNotARegularFileWithoutWaiting) {
    kvis_test::TempTree tree;
    tree.file("five", "abcde");
    tree.directory("dir");
    ASSERT_EQ(mkfifo(tree.path("fifo").c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {tree.path("five"), "larger than 4 bytes"},
        {tree.path("dir"), "not a regular file"},
        {tree.path("fifo"), "not a regular file"},  // no writer: a blocking open would hang here
        {"/dev/zero", "not a regular file"},
        {"/dev/null", "not a regular file"},
        {tree.path("missing"), "No such file or directory"},
    };
    for (const auto& c : cases) {
        auto read = machine::readRegularFile(c.path, 4);
        ASSERT_FALSE(read.ok()) << c.path;
        EXPECT_EQ(read.error(), c.error) << c.path;
    }
}

}  // namespace
