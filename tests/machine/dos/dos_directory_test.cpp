// A directory's table: its entries in short-name order with the short names
// their host names are given. The directory cache: a search sees what a
// directory holds, even when it changed twice within one tick of the clock
// that file stamps come from.
#include "machine/dos/dos_directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "machine/dos/dos_short_names.h"
#include "support/temp_tree.h"

namespace {

using Freshness = machine::DirectoryCache::Freshness;

// Gives the directory the modification time `when`, as a change within the
// same clock tick leaves it.
void stampAt(const std::string& path, const std::timespec& when) {
    const std::timespec times[2] = {when, when};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Names whose short names differ in every one of their twelve bytes, first
// and last included, and many that share a base: the table must be in
// bytewise order of the short names, each the one its host name is given.
TEST(DirectoryTable, EntriesAreInShortNameOrderWithTheirHostNamesShortNames) {
    kvis_test::TempTree tree;
    std::vector<std::string> names = {"abcdefgh.txa",
                                      "abcdefgh.txb",
                                      "abcdefgh.tya",
                                      "abcdefgh.uxa",
                                      "abcdefgh.t",
                                      "abcdefgh",
                                      "abcdefgi",
                                      "abcdefhh.txa",
                                      "bbcdefgh.txa",
                                      "a.b",
                                      "a",
                                      "~.x",
                                      "Zed",
                                      "z~1",
                                      "9"};
    for (int i = 0; i < 40; ++i) names.push_back("long name number " + std::to_string(i * 37) + ".text");
    for (const std::string& name : names) tree.file("d/" + name);
    tree.directory("d/sub folder");
    names.push_back("sub folder");

    auto table = machine::readDirectoryTable(machine::BeneathRoot::open(tree.path()), "d");
    ASSERT_TRUE(table);
    const std::vector<std::string> shortNames = machine::dos_names::assignShortNames(names);
    std::vector<std::pair<std::string, std::string>> expected;
    for (std::size_t i = 0; i < names.size(); ++i) expected.emplace_back(shortNames[i], names[i]);
    std::sort(expected.begin(), expected.end());
    std::vector<std::pair<std::string, std::string>> got;
    for (const machine::DirectoryEntry& e : table->entries) got.emplace_back(e.shortName, e.hostName);
    EXPECT_EQ(got, expected);
    const machine::DirectoryEntry* folder = table->findHostName("sub folder");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->attributes, machine::kAttrDirectory);
    EXPECT_EQ(table->find("ABCDEFGH.TXB")->attributes, machine::kAttrArchive);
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
