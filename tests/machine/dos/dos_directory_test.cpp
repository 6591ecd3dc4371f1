// The directory cache: a search sees what a directory holds, even when it
// changed twice within one tick of the clock that file stamps come from.
#include "machine/dos/dos_directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>

#include "support/temp_tree.h"

namespace {

using Freshness = machine::DirectoryCache::Freshness;

// Gives the directory the modification time `when`, as a change within the
// same clock tick leaves it.
void stampAt(const std::string& path, const std::timespec& when) {
    const std::timespec times[2] = {when, when};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(DirectoryCache, ASearchSeesAChangeWithinTheSameTickAndAnUnchangedDirectoryIsNotReadAgain) {
    kvis_test::TempTree tree;
    tree.file("d/first.txt");
    std::timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    stampAt(tree.path("d"), now);
    const machine::BeneathRoot root = machine::BeneathRoot::open(tree.path());
    machine::DirectoryCache cache;
    auto before = cache.table(root, "d", Freshness::Reread);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->entries.size(), 1u);

    tree.file("d/second.txt");
    stampAt(tree.path("d"), now);  // the same stamp as at the read
    auto searched = cache.table(root, "d", Freshness::Checked);
    ASSERT_TRUE(searched);
    EXPECT_EQ(searched->entries.size(), 2u) << "the change within the tick was missed";

    // A directory whose last change lies well before the read is trusted
    // while its stamp stays the same.
    const std::timespec long_ago{now.tv_sec - 60, 0};
    stampAt(tree.path("d"), long_ago);
    auto read = cache.table(root, "d", Freshness::Checked);
    ASSERT_TRUE(read);
    EXPECT_EQ(cache.table(root, "d", Freshness::Checked), read) << "read again although unchanged";
}

}  // namespace
